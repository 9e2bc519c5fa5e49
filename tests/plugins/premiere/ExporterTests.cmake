# Tests of the Premiere exporter: a fake host with an export loop drives the
# plug-in logic natively; the Windows DLL is loaded under Wine by the same
# host built for Windows.
set(ZL_EXPORTER_TEST_SUPPORT
  ${CMAKE_CURRENT_SOURCE_DIR}/ExportHost.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/TestMedia.cpp)

if(NOT CMAKE_CROSSCOMPILING AND TARGET zlpremiere_exporter)
  # the importer tests' photographs
  set(ZL_EXPORTER_FRAMES ${ZL_PREMIERE_FRAMES})

  add_executable(zl_premiere_exporter
    ${ZL_EXPORTER_TEST_SUPPORT}
    ${CMAKE_CURRENT_SOURCE_DIR}/LogRecorder.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ExporterSession.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ExporterExportTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ExporterParamsTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ExporterJobTest.cpp)
  target_include_directories(zl_premiere_exporter PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(zl_premiere_exporter PRIVATE zlpremiere_exporter ${ZL_GTEST})
  gtest_discover_tests(zl_premiere_exporter TEST_PREFIX "premiere.exporter." DISCOVERY_TIMEOUT 60
    PROPERTIES FIXTURES_REQUIRED premiere_frames ENVIRONMENT ZL_PREMIERE_FRAMES=${ZL_EXPORTER_FRAMES})

  # readers we did not write, on the file the export test writes
  add_test(NAME premiere.exporter.avi_readers
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check-exported-avi.sh $<TARGET_FILE:zl_premiere_exporter>
      ${CMAKE_CURRENT_BINARY_DIR}/exported)
  set_tests_properties(premiere.exporter.avi_readers PROPERTIES
    FIXTURES_REQUIRED premiere_frames ENVIRONMENT ZL_PREMIERE_FRAMES=${ZL_EXPORTER_FRAMES})
elseif(WIN32 AND TARGET ExporterZephlane)
  zl_premiere_windows_host(zl_premiere_export_host premiere.exporter.windows_host ExporterZephlane
    ${ZL_EXPORTER_TEST_SUPPORT} ${CMAKE_CURRENT_SOURCE_DIR}/ExporterWindowsHost.cpp)
endif()

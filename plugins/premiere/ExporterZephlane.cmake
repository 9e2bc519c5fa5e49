# Premiere Pro exporter ExporterZephlane: the logic as a static library for
# the tests, and the Windows DLL.
set(ZL_PREMIERE_EXPORTER_SOURCES
  ${ZL_PREMIERE_SHARED_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/ExporterNames.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ExporterSuites.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ExporterEntry.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ExporterParams.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ZephlaneExporter.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ExporterVideo.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ExporterAudio.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ExporterLog.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/MediaCoreFile.cpp)

add_library(zlpremiere_exporter STATIC ${ZL_PREMIERE_EXPORTER_SOURCES})
target_include_directories(zlpremiere_exporter PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(zlpremiere_exporter PUBLIC zlplugin_common_sse2)
set_target_properties(zlpremiere_exporter PROPERTIES POSITION_INDEPENDENT_CODE ON)

if(WIN32)
  add_library(ExporterZephlane SHARED ${ZL_PREMIERE_EXPORTER_SOURCES})
  target_include_directories(ExporterZephlane PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(ExporterZephlane PRIVATE zlplugin_common_sse2)
  set_target_properties(ExporterZephlane PROPERTIES PREFIX "" SUFFIX ".prm"
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  zl_standalone_dll(ExporterZephlane)
  target_link_options(ExporterZephlane PRIVATE -Wl,--kill-at)
endif()

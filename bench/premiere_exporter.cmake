# Exporting through the Premiere exporter on the fake host against
# zephlane_compress plus a plain file write of the same frames, in one
# process.
if(TARGET zlpremiere_exporter)
  set(dir ${CMAKE_SOURCE_DIR}/tests/plugins/premiere)
  add_executable(zl_premiere_exporter_bench ${CMAKE_CURRENT_LIST_DIR}/premiere_exporter_bench.cpp
    ${dir}/ExportHost.cpp ${dir}/TestMedia.cpp)
  target_include_directories(zl_premiere_exporter_bench PRIVATE ${dir})
  target_link_libraries(zl_premiere_exporter_bench PRIVATE zlpremiere_exporter)
  set_target_properties(zl_premiere_exporter_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  add_test(NAME bench.premiere_exporter_smoke
    COMMAND zl_premiere_exporter_bench --size 320x180 --frames 4 --rounds 1)
endif()

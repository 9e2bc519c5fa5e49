# Decoding through the Premiere importer's asynchronous reader on the fake
# host against zephlane_decompress on the same frames, in one process.
if(TARGET zlpremiere_importer)
  set(dir ${CMAKE_SOURCE_DIR}/tests/plugins/premiere)
  add_executable(zl_premiere_importer_bench ${CMAKE_CURRENT_LIST_DIR}/premiere_importer_bench.cpp
    ${dir}/FakeHost.cpp ${dir}/TestMedia.cpp)
  target_include_directories(zl_premiere_importer_bench PRIVATE ${dir})
  target_link_libraries(zl_premiere_importer_bench PRIVATE zlpremiere_importer)
  set_target_properties(zl_premiere_importer_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()

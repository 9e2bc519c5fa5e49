# AVI writer against a plain write of the same compressed frames.
if(TARGET zlplugin_common_sse2)
  add_executable(zl_avi_writer_bench ${CMAKE_CURRENT_LIST_DIR}/avi_writer_bench.cpp)
  target_link_libraries(zl_avi_writer_bench PRIVATE zlplugin_common_sse2)
  set_target_properties(zl_avi_writer_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()

# Rendering through the VEGAS plug-in on the fake host against
# zephlane_compress plus a plain file write of the same frames, in one process.
if(TARGET zlvegas)
  set(dir ${CMAKE_SOURCE_DIR}/tests/plugins/vegas)
  add_executable(zl_vegas_render_bench ${CMAKE_CURRENT_LIST_DIR}/vegas_render_bench.cpp ${dir}/RenderHost.cpp
    ${dir}/VegasMedia.cpp)
  target_include_directories(zl_vegas_render_bench PRIVATE ${dir})
  target_link_libraries(zl_vegas_render_bench PRIVATE zlvegas)
  set_target_properties(zl_vegas_render_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()

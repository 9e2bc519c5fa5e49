# Encoding through the Resolve plug-in on the fake host against the core's
# zephlane_compress on the same frames, in one process.
if(TARGET zephlane_encoder_plugin)
  set(dir ${CMAKE_SOURCE_DIR}/tests/davinci/encoder)
  add_executable(zl_resolve_encoder_bench ${CMAKE_CURRENT_LIST_DIR}/resolve_encoder_bench.cpp
    ${dir}/FakeHost.cpp ${dir}/TestSupport.cpp)
  target_include_directories(zl_resolve_encoder_bench PRIVATE ${dir} ${CMAKE_SOURCE_DIR}/davinci/encoder)
  target_link_libraries(zl_resolve_encoder_bench PRIVATE zephlane_common${ZL_BITS} ${CMAKE_DL_LIBS})
  target_compile_definitions(zl_resolve_encoder_bench PRIVATE
    ZL_RESOLVE_PLUGIN="$<TARGET_FILE:zephlane_encoder_plugin>")
  add_dependencies(zl_resolve_encoder_bench zephlane_encoder_plugin)
  set_target_properties(zl_resolve_encoder_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()

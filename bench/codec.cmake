# Whole-codec round trips through the public C interface: compression ratio,
# compress and decompress speed against a plain memory copy.
foreach(v IN LISTS ZL_VARIANTS)
  add_executable(zl_codec_bench_${v} ${CMAKE_CURRENT_LIST_DIR}/codec_bench.cpp)
  target_link_libraries(zl_codec_bench_${v} PRIVATE zephlane_common${ZL_BITS}${ZL_SUFFIX_${v}} Threads::Threads)
  target_compile_definitions(zl_codec_bench_${v} PRIVATE ZL_BENCH_VARIANT="${v}")
  target_include_directories(zl_codec_bench_${v} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/core)
  set_target_properties(zl_codec_bench_${v} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endforeach()

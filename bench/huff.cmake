# Huffman coder speed, one program per SIMD build of the core.
foreach(v IN LISTS ZL_VARIANTS)
  add_executable(bench_huff_${v} ${CMAKE_CURRENT_LIST_DIR}/bench_huff.cpp)
  target_link_libraries(bench_huff_${v} PRIVATE zlcore_${v} benchmark::benchmark)
endforeach()

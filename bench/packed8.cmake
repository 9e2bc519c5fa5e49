# Packed 8-bit frontends: split and join of whole frames, one thread.
foreach(v IN LISTS ZL_VARIANTS)
  add_executable(bench_packed8_${v} ${CMAKE_CURRENT_LIST_DIR}/PackedFrontendBench.cpp)
  target_link_libraries(bench_packed8_${v} PRIVATE zlcore_${v} benchmark::benchmark)
endforeach()

# Wide RGB frontends: split and join of 1920x1080 48-bit and 64-bit frames, one thread.
foreach(v IN LISTS ZL_VARIANTS)
  add_executable(bench_wide_rgb_${v} ${CMAKE_CURRENT_LIST_DIR}/WideRgbBench.cpp)
  target_link_libraries(bench_wide_rgb_${v} PRIVATE zlcore_${v} benchmark::benchmark)
endforeach()

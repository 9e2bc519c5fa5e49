# Split and join speed of the planar GBR, packed 10-bit RGB, float and Bayer hosts.
foreach(v IN LISTS ZL_VARIANTS)
  add_executable(bench_host_layouts_${v} ${CMAKE_CURRENT_LIST_DIR}/bench_host_layouts.cpp)
  target_link_libraries(bench_host_layouts_${v} PRIVATE zlcore_${v} benchmark::benchmark)
endforeach()

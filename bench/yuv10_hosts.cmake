# Split and join speed of the YUY2/UYVY, P210, V210, V410 and planar 16-bit
# YUV hosts, and of the 10-bit chroma converters, on 1920x1080 frames.
foreach(v IN LISTS ZL_VARIANTS)
  add_executable(bench_yuv10_hosts_${v} ${CMAKE_CURRENT_LIST_DIR}/bench_yuv10_hosts.cpp)
  target_link_libraries(bench_yuv10_hosts_${v} PRIVATE zlcore_${v} benchmark::benchmark)
endforeach()

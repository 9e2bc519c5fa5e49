# Chroma resampling kernels and 8-bit converters on 1920x1080 chroma planes.
foreach(v IN LISTS ZL_VARIANTS)
  add_executable(bench_chroma_resample_${v} ${CMAKE_CURRENT_LIST_DIR}/bench_chroma_resample.cpp)
  target_include_directories(bench_chroma_resample_${v} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(bench_chroma_resample_${v} PRIVATE zlcore_${v} benchmark::benchmark)
endforeach()

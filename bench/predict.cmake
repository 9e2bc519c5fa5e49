# Prediction and reconstruction speed of one 1920x1080 plane.
foreach(v IN LISTS ZL_VARIANTS)
  add_executable(bench_predict_${v} ${CMAKE_CURRENT_LIST_DIR}/bench_predict.cpp)
  target_link_libraries(bench_predict_${v} PRIVATE zlcore_${v} benchmark::benchmark)
endforeach()

# The notification-area icon of the driver DLL as the Video Compression
# Manager drives it, on an X display of its own.
if(WIN32 AND CMAKE_CROSSCOMPILING)
  set(v sse2) # the icon does not depend on the SIMD level
  set(dll zephlane${ZL_SUFFIX_${v}})
  add_executable(zl_vfw_tray_notifier_${v} ${CMAKE_CURRENT_SOURCE_DIR}/tray/TrayTest.cpp
                                          ${CMAKE_CURRENT_SOURCE_DIR}/windows/DriverHarness.cpp)
  target_include_directories(zl_vfw_tray_notifier_${v} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/windows
                                                               ${CMAKE_SOURCE_DIR}/core/api)
  target_link_libraries(zl_vfw_tray_notifier_${v} PRIVATE gtest msvfw32 winmm shell32 advapi32
                                                          zephlane_common${ZL_BITS}${ZL_SUFFIX_${v}})
  target_link_options(zl_vfw_tray_notifier_${v} PRIVATE -static -static-libgcc -static-libstdc++)
  set_target_properties(zl_vfw_tray_notifier_${v} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  add_dependencies(zl_vfw_tray_notifier_${v} ${dll})
  add_test(NAME vfw_tray_driver_${v}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/run-display-test.sh $<TARGET_FILE:zl_vfw_tray_notifier_${v}>
                   --driver=${dll}.dll --gtest_brief=1)
endif()

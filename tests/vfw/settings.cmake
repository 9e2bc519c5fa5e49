# Settings, registry and session-log tests of the codec driver.
add_executable(zl_vfw_settings
  ${CMAKE_CURRENT_LIST_DIR}/SettingsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SessionLogTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DialogModelTest.cpp)
target_link_libraries(zl_vfw_settings PRIVATE zlvfw_sse2 ${ZL_GTEST})
if(CMAKE_CROSSCOMPILING)
  target_link_options(zl_vfw_settings PRIVATE -static -static-libgcc -static-libstdc++)
  set_target_properties(zl_vfw_settings PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  add_test(NAME zl_vfw_settings COMMAND zl_vfw_settings --gtest_brief=1)
else()
  gtest_discover_tests(zl_vfw_settings TEST_PREFIX "vfw.settings." DISCOVERY_TIMEOUT 60)
endif()

if(WIN32)
  # the Win32 store and log environment, run under Wine
  add_executable(zl_vfw_win32_settings
    ${CMAKE_CURRENT_LIST_DIR}/Win32SettingsTest.cpp)
  target_link_libraries(zl_vfw_win32_settings PRIVATE zlvfw_sse2 ${ZL_GTEST})
  target_link_options(zl_vfw_win32_settings PRIVATE -static -static-libgcc -static-libstdc++)
  set_target_properties(zl_vfw_win32_settings PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  add_test(NAME zl_vfw_win32_settings COMMAND zl_vfw_win32_settings --gtest_brief=1)
endif()

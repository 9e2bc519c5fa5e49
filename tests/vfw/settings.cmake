# Settings, registry and session-log tests of the codec driver.
add_executable(zl_vfw_settings
  ${CMAKE_CURRENT_LIST_DIR}/SettingsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SessionLogTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DialogModelTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigureTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrayTextTest.cpp)
target_link_libraries(zl_vfw_settings PRIVATE zlvfw_sse2 ${ZL_GTEST})
if(CMAKE_CROSSCOMPILING)
  target_link_options(zl_vfw_settings PRIVATE -static -static-libgcc -static-libstdc++)
  set_target_properties(zl_vfw_settings PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  # in a clean prefix whose wine server ends with the test
  add_test(NAME zl_vfw_settings COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run-wine-test.sh
                                        $<TARGET_FILE:zl_vfw_settings> --gtest_brief=1)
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
  add_test(NAME zl_vfw_win32_settings COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run-wine-test.sh
                                              $<TARGET_FILE:zl_vfw_win32_settings> --gtest_brief=1)
endif()

if(WIN32 AND CMAKE_CROSSCOMPILING)
  # the dialogs under a display of their own, through the driver DLL
  foreach(v IN LISTS ZL_VARIANTS)
    set(dll zephlane${ZL_SUFFIX_${v}})
    add_executable(zl_vfw_dialogs_${v} ${CMAKE_CURRENT_LIST_DIR}/display/DialogTest.cpp
                   ${CMAKE_CURRENT_LIST_DIR}/display/DisplayRobot.cpp)
    target_include_directories(zl_vfw_dialogs_${v} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/display)
    target_link_libraries(zl_vfw_dialogs_${v} PRIVATE gtest advapi32 user32 gdi32)
    target_link_options(zl_vfw_dialogs_${v} PRIVATE -static -static-libgcc -static-libstdc++)
    set_target_properties(zl_vfw_dialogs_${v} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    add_dependencies(zl_vfw_dialogs_${v} ${dll})
  endforeach()
  # the same program under a name that asks for saving on OK
  add_custom_command(TARGET zl_vfw_dialogs_sse2 POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:zl_vfw_dialogs_sse2>
                             ${CMAKE_BINARY_DIR}/bin/msi-afterburner-dialogs.exe)
  add_test(NAME vfw_dialogs_save_on_ok
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run-display-test.sh --shots=${CMAKE_BINARY_DIR}/vfw-shots
                   ${CMAKE_BINARY_DIR}/bin/msi-afterburner-dialogs.exe --driver=zephlane.dll
                   --gtest_filter=Dialogs.SaveOnOk* --gtest_brief=1)
  add_test(NAME vfw_dialog_resources
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check-dialog-resources.sh ${CMAKE_RC_COMPILER}
                   $<TARGET_FILE:zephlane> ${CMAKE_CURRENT_LIST_DIR}/dialogs.expected.rc)
  # the dialogs of one build are enough: both builds share every line of them
  add_test(NAME vfw_dialogs
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run-display-test.sh --shots=${CMAKE_BINARY_DIR}/vfw-shots
                   "--reg-expect=HKCU\\Software\\Zephlane=Version,NumDecodeThreads,AutoDecodeThreads,DecompSettings_YUV400,DecompSettings_YUV420,DecompSettings_YUV422,DecompSettings_YUV444,SuggestRGB,NotificationSettings,EnableCodecLog,IgnoreClientConfig"
                   $<TARGET_FILE:zl_vfw_dialogs_sse2> --driver=zephlane.dll --gtest_brief=1)
endif()

if(WIN32 AND CMAKE_CROSSCOMPILING)
  # the tray notifier under a display of its own
  add_executable(zl_vfw_tray ${CMAKE_CURRENT_LIST_DIR}/display/TrayTest.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/display/DisplayRobot.cpp)
  target_include_directories(zl_vfw_tray PRIVATE ${CMAKE_CURRENT_LIST_DIR}/display)
  target_link_libraries(zl_vfw_tray PRIVATE zlvfw_sse2 gtest gdi32)
  target_link_options(zl_vfw_tray PRIVATE -static -static-libgcc -static-libstdc++)
  set_target_properties(zl_vfw_tray PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  add_dependencies(zl_vfw_tray zephlane)
  add_test(NAME vfw_tray
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run-display-test.sh --shots=${CMAKE_BINARY_DIR}/vfw-shots
                   $<TARGET_FILE:zl_vfw_tray> --gtest_brief=1)
endif()

# Settings, registry and session log of the codec driver: plain classes that
# also build natively for the tests.
set(ZL_VFW_SETTINGS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GlobalCodecSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RegistryStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SessionLogFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DialogModels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrayText.cpp)
set(ZL_VFW_SETTINGS_WIN32_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Win32Registry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Win32LogEnvironment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsDialogs.cpp)
# only in the driver DLL: the Configure exports and the resources
set(ZL_VFW_SETTINGS_DLL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ConfigureExports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zephlane.rc)

# Install rules of the core: component "zephlane".
include(CMakePackageConfigHelpers)

install(TARGETS ${ZL_SHARED_LIBS} EXPORT zephlaneTargets COMPONENT zephlane
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/core/api/zephlane.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT zephlane)

set(ZL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zephlane)
install(EXPORT zephlaneTargets NAMESPACE zephlane:: DESTINATION ${ZL_CMAKE_DIR} COMPONENT zephlane)
set(ZL_DEFAULT_LIB zephlane_common${ZL_BITS})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/zephlaneConfig.cmake.in
  ${CMAKE_BINARY_DIR}/zephlaneConfig.cmake INSTALL_DESTINATION ${ZL_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/zephlaneConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/zephlaneConfig.cmake ${CMAKE_BINARY_DIR}/zephlaneConfigVersion.cmake
  DESTINATION ${ZL_CMAKE_DIR} COMPONENT zephlane)

# pkg-config files, relocatable: the prefix is found from the file's place
foreach(v IN LISTS ZL_VARIANTS)
  set(ZL_PC_LIB zephlane_common${ZL_BITS}${ZL_SUFFIX_${v}})
  if(v STREQUAL "sse2")
    set(ZL_PC_NAME zephlane)
    set(ZL_PC_BUILD "SSE2")
  else()
    set(ZL_PC_NAME zephlane-avx2)
    set(ZL_PC_BUILD "AVX2 with BMI2")
  endif()
  file(RELATIVE_PATH ZL_PC_UP ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
  string(REGEX REPLACE "/$" "" ZL_PC_UP "${ZL_PC_UP}")
  configure_file(${CMAKE_SOURCE_DIR}/cmake/zephlane.pc.in ${CMAKE_BINARY_DIR}/${ZL_PC_NAME}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/${ZL_PC_NAME}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT zephlane)
endforeach()

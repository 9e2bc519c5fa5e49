# VLC decoder module driven by VLC's own 3.0 core against the core's C
# interface, on the same frames in one process.
if(ZL_VLC_NATIVE30)
  add_executable(bench_vlc ${CMAKE_CURRENT_LIST_DIR}/bench_vlc.cpp ${CMAKE_SOURCE_DIR}/tests/players/vlc/Streams.cpp)
  target_include_directories(bench_vlc PRIVATE ${CMAKE_SOURCE_DIR}/tests/players/vlc ${CMAKE_SOURCE_DIR}/core/api)
  target_compile_definitions(bench_vlc PRIVATE ZL_VLC_MODULE_DIR="${CMAKE_BINARY_DIR}/vlc/30")
  target_link_libraries(bench_vlc PRIVATE PkgConfig::VLCPLUGIN zephlane_common${ZL_BITS} benchmark::benchmark)
  add_dependencies(bench_vlc zephlane_vlc30)
endif()

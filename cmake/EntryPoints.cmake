# zl_entry_points(target NAME...): an ELF shared object exports only these
# names (version-script globs allowed); everything else, template instances
# and unique symbols of inline functions included, stays local. A DLL
# exports only what is marked for export or listed in its .def file, so on
# Windows nothing is added.
function(zl_entry_points target)
  if(WIN32)
    return()
  endif()
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports.map)
  list(JOIN ARGN ";\n    " names)
  file(CONFIGURE OUTPUT ${map} CONTENT "{\n  global:\n    ${names};\n  local:\n    *;\n};\n")
  target_link_options(${target} PRIVATE -Wl,--version-script=${map})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()

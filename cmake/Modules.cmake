# One folder, one module, one OBJECT library. OBJECT libraries keep every object file in the
# final link, so classes that register themselves from static initialisers are never dropped.
#
# How a module declares what it depends on (one call in its folder's CMakeLists.txt):
#
#   zelv_module(NAME zelv_engine_script DIR engine/script
#               DEPS zelv_engine_files                       # modules below it in the layer order
#               TIES zelv_engine_scene                       # named exceptions: a module above it
#               PUBLIC_PACKAGES PkgConfig::LUA51             # outside libraries its headers expose
#               PACKAGES PkgConfig::ZLIB                     # outside libraries only its .cpp use
#               EXCLUDE ProgramEntry.cpp)
#
# A module may include the headers of its DEPS and of everything they depend on, and of its TIES
# (and what they depend on); nothing else. tests/structure checks every include line against
# this graph, which zelv_finish_modules writes to generated/module_graph.txt. A new .cpp in a module's
# folder needs no edit here; a folder without sources makes no library (and is skipped where
# other modules name it).
#
# Executables link whole modules with zelv_link_modules(target [module...]): the named modules
# and everything they reach through DEPS and TIES, each one directly (object files do not pass
# through a link between OBJECT libraries, only include folders and outside libraries do). With
# no module named, a target links every module.
function(zelv_module)
  cmake_parse_arguments(M "" "NAME;DIR" "DEPS;TIES;PACKAGES;PUBLIC_PACKAGES;EXCLUDE" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY ZELV_DECLARED_MODULES ${M_NAME})
  set_property(GLOBAL PROPERTY ZELV_DIR_${M_NAME} "${M_DIR}")
  file(GLOB _src CONFIGURE_DEPENDS
       "${PROJECT_SOURCE_DIR}/${M_DIR}/*.cpp" "${PROJECT_SOURCE_DIR}/${M_DIR}/*.c")
  foreach(_ex ${M_EXCLUDE})
    list(FILTER _src EXCLUDE REGEX "/${_ex}$")
  endforeach()
  set(_deps "")
  foreach(_d ${M_DEPS})
    if(TARGET ${_d})
      list(APPEND _deps ${_d})
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY ZELV_DEPS_${M_NAME} ${_deps})
  set_property(GLOBAL PROPERTY ZELV_TIES_${M_NAME} ${M_TIES})
  set_property(GLOBAL PROPERTY ZELV_PACKAGES_${M_NAME} ${M_PACKAGES})
  set_property(GLOBAL PROPERTY ZELV_PUBLIC_PACKAGES_${M_NAME} ${M_PUBLIC_PACKAGES})
  if(NOT _src)
    return()
  endif()
  add_library(${M_NAME} OBJECT ${_src})
  target_include_directories(${M_NAME} PUBLIC "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/generated")
  target_link_libraries(${M_NAME} PUBLIC ${_deps} ${M_PUBLIC_PACKAGES} Threads::Threads ${CMAKE_DL_LIBS})
  target_link_libraries(${M_NAME} PRIVATE ${M_PACKAGES})
  set_property(GLOBAL APPEND PROPERTY ZELV_MODULES ${M_NAME})
endfunction()

# The modules that exist among the given ones and everything they reach, in out_var.
function(zelv_module_closure out_var)
  get_property(_built GLOBAL PROPERTY ZELV_MODULES)
  set(_todo ${ARGN})
  set(_seen "")
  while(_todo)
    list(POP_FRONT _todo _m)
    if(_m IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_m})
    get_property(_d GLOBAL PROPERTY ZELV_DEPS_${_m})
    get_property(_t GLOBAL PROPERTY ZELV_TIES_${_m})
    list(APPEND _todo ${_d} ${_t})
  endwhile()
  set(_out "")
  foreach(_m ${_seen})
    if(_m IN_LIST _built)
      list(APPEND _out ${_m})
    endif()
  endforeach()
  set(${out_var} ${_out} PARENT_SCOPE)
endfunction()

function(zelv_link_modules target)
  if(ARGN)
    zelv_module_closure(_mods ${ARGN})
  else()
    get_property(_mods GLOBAL PROPERTY ZELV_MODULES)
  endif()
  target_link_libraries(${target} PRIVATE ${_mods})
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/generated")
endfunction()

# The module graph for the include check has one line per declared module,
#   module <dir> | deps <dir>... | ties <dir>... | packages <name>... | public <name>...
# with outside libraries by their pkg-config names (PkgConfig::SDL2 -> SDL2).
# Called once every module is declared: a module compiles with the include folders of its TIES
# (which may be declared after it), and the graph is written for the include check.
function(zelv_finish_modules file)
  get_property(_all GLOBAL PROPERTY ZELV_DECLARED_MODULES)
  get_property(_built GLOBAL PROPERTY ZELV_MODULES)
  foreach(_m ${_built})
    get_property(_t GLOBAL PROPERTY ZELV_TIES_${_m})
    foreach(_x ${_t})
      if(TARGET ${_x} AND NOT _x STREQUAL _m)
        target_include_directories(${_m} PRIVATE "$<TARGET_PROPERTY:${_x},INTERFACE_INCLUDE_DIRECTORIES>")
      endif()
    endforeach()
  endforeach()
  set(_text "")
  foreach(_m ${_all})
    get_property(_dir GLOBAL PROPERTY ZELV_DIR_${_m})
    set(_line "module ${_dir} | deps")
    get_property(_d GLOBAL PROPERTY ZELV_DEPS_${_m})
    foreach(_x ${_d})
      get_property(_xd GLOBAL PROPERTY ZELV_DIR_${_x})
      string(APPEND _line " ${_xd}")
    endforeach()
    string(APPEND _line " | ties")
    get_property(_t GLOBAL PROPERTY ZELV_TIES_${_m})
    foreach(_x ${_t})
      get_property(_xd GLOBAL PROPERTY ZELV_DIR_${_x})
      string(APPEND _line " ${_xd}")
    endforeach()
    foreach(_kind PACKAGES PUBLIC_PACKAGES)
      if(_kind STREQUAL "PACKAGES")
        string(APPEND _line " | packages")
      else()
        string(APPEND _line " | public")
      endif()
      get_property(_p GLOBAL PROPERTY ZELV_${_kind}_${_m})
      foreach(_x ${_p})
        string(REPLACE "PkgConfig::" "" _x "${_x}")
        string(APPEND _line " ${_x}")
      endforeach()
    endforeach()
    string(APPEND _text "${_line}\n")
  endforeach()
  file(CONFIGURE OUTPUT "${file}" CONTENT "${_text}" @ONLY)
endfunction()

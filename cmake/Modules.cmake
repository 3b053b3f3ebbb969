# One folder, one OBJECT library. OBJECT libraries keep every object file in the final link,
# so classes that register themselves from static initialisers are never dropped.
#
#   zelv_module(NAME engine_core DIR engine/core DEPS zelv_platform_os PkgConfig::TINYXML
#               EXCLUDE ProgramEntry.cpp)
#
# Every module is recorded in the global property ZELV_MODULES; zelv_link_modules(target)
# links all of them (and their dependencies) into an executable.
function(zelv_module)
  cmake_parse_arguments(M "" "NAME;DIR" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS
       "${PROJECT_SOURCE_DIR}/${M_DIR}/*.cpp" "${PROJECT_SOURCE_DIR}/${M_DIR}/*.c")
  foreach(_ex ${M_EXCLUDE})
    list(FILTER _src EXCLUDE REGEX "/${_ex}$")
  endforeach()
  if(NOT _src)
    return()
  endif()
  add_library(${M_NAME} OBJECT ${_src})
  target_include_directories(${M_NAME} PUBLIC "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/generated")
  target_link_libraries(${M_NAME} PUBLIC ${M_DEPS} Threads::Threads ${CMAKE_DL_LIBS})
  set_property(GLOBAL APPEND PROPERTY ZELV_MODULES ${M_NAME})
endfunction()

# Links every module that exists, in build order.
function(zelv_link_modules target)
  get_property(_mods GLOBAL PROPERTY ZELV_MODULES)
  target_link_libraries(${target} PRIVATE ${_mods})
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/generated")
endfunction()

# The common set of outside libraries that every module may use.
set(ZELV_ALL_DEPS
    PkgConfig::LUA51 PkgConfig::TINYXML PkgConfig::FREETYPE PkgConfig::ZLIB PkgConfig::PNG
    PkgConfig::JPEG PkgConfig::OGG PkgConfig::THEORA PkgConfig::VORBISFILE PkgConfig::OPENJP2
    PkgConfig::SDL2 PkgConfig::EPOXY PkgConfig::FONTCONFIG PkgConfig::UNIBREAK)

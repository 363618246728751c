# korvanth_clang_build(<name> SOURCE_DIR <folder> BINARY_DIR <folder> TARGET <target>
#                      PROGRAM <file> [CMAKE_ARGS arg...])
#
# Builds <target> of the CMake project in SOURCE_DIR with clang (Debug) in
# BINARY_DIR, as a step of this build: the fuzz targets need libFuzzer, which
# comes with clang, whatever compiler builds the rest. PROGRAM is the file the
# target makes (what the tests run). The step runs on every build and leaves
# the decisions to the sub-build's own ninja, which knows every source and
# header it compiled (a build with nothing to do there costs one ninja run).
# It takes two jobs of its own beside this build's jobs, so it never starves
# them. A compiler launcher (ccache) of this build is used there too.
include(ExternalProject)

function(korvanth_clang_build name)
  cmake_parse_arguments(KC "" "SOURCE_DIR;BINARY_DIR;TARGET;PROGRAM" "CMAKE_ARGS" ${ARGN})
  if(NOT KC_SOURCE_DIR OR NOT KC_BINARY_DIR OR NOT KC_TARGET OR NOT KC_PROGRAM OR KC_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "korvanth_clang_build(${name}) needs SOURCE_DIR, BINARY_DIR, TARGET and PROGRAM")
  endif()
  find_program(KORVANTH_CLANG clang REQUIRED)
  find_program(KORVANTH_CLANGXX clang++ REQUIRED)
  # Through the initial cache: a project that has no C sources would warn
  # about an unused C compiler given on its command line.
  set(_cache -DCMAKE_C_COMPILER:FILEPATH=${KORVANTH_CLANG} -DCMAKE_CXX_COMPILER:FILEPATH=${KORVANTH_CLANGXX})
  foreach(_language C CXX)
    if(CMAKE_${_language}_COMPILER_LAUNCHER)
      list(APPEND _cache -DCMAKE_${_language}_COMPILER_LAUNCHER:STRING=${CMAKE_${_language}_COMPILER_LAUNCHER})
    endif()
  endforeach()
  ExternalProject_Add(${name}
    SOURCE_DIR ${KC_SOURCE_DIR}
    BINARY_DIR ${KC_BINARY_DIR}
    PREFIX ${KC_BINARY_DIR}-steps
    CMAKE_CACHE_ARGS ${_cache}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Debug ${KC_CMAKE_ARGS}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target ${KC_TARGET} -j 2
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${KC_PROGRAM}
    INSTALL_COMMAND "")
endfunction()

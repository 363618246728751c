# korvanth_module(<target> [PART_OF library] [DEPS dep...] [TEST_DEPS dep...]
#                 [TEST_ENV VAR=value] [TEST_TIMEOUT seconds])
#
# Declares the library of the module in the current folder. Its sources are the
# .cpp files of the folder itself (not of sub-folders); a module with none yet
# is an interface library. Headers are included from the repository root, e.g.
# #include "client/base/Settings.h".
#
# PART_OF puts the folder's sources into a library that several folders share
# (made by the first of them); its DEPS become that library's. The folders are
# then the library's internal structure (the engine's core, effects and
# geometry are one korvanth_engine), and <target> names only the folder's
# tests.
#
# Tests are the .cpp files of the folder's "tests" sub-folder, built into one
# executable <target>_tests whose cases ctest runs one per process. A tests
# folder holding main.cpp supplies its own main (e.g. to register engine
# classes first); otherwise GoogleTest's main is linked.
function(korvanth_module target)
  cmake_parse_arguments(KM "" "TEST_TIMEOUT;TEST_ENV;PART_OF" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  set(_library ${target})
  if(KM_PART_OF)
    set(_library ${KM_PART_OF})
    if(NOT TARGET ${_library})
      add_library(${_library} STATIC)
      target_include_directories(${_library} PUBLIC ${PROJECT_SOURCE_DIR})
    endif()
    target_sources(${_library} PRIVATE ${_sources})
    target_link_libraries(${_library} PUBLIC ${KM_DEPS})
  elseif(_sources)
    add_library(${target} STATIC ${_sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${KM_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${KM_DEPS})
  endif()

  if(NOT KORVANTH_BUILD_TESTS)
    return()
  endif()
  file(GLOB _tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
  if(NOT _tests)
    return()
  endif()
  add_executable(${target}_tests ${_tests})
  target_link_libraries(${target}_tests PRIVATE ${_library} ${KM_TEST_DEPS} GTest::gtest GTest::gmock Threads::Threads)
  if(NOT EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/tests/main.cpp")
    target_link_libraries(${target}_tests PRIVATE GTest::gtest_main)
  endif()
  target_compile_definitions(${target}_tests PRIVATE
    KORVANTH_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    KORVANTH_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KORVANTH_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(_timeout 120)
  if(KM_TEST_TIMEOUT)
    set(_timeout ${KM_TEST_TIMEOUT})
  endif()
  # Every case carries its module's target name as label: ctest -L <target>.
  set(_properties TIMEOUT ${_timeout} LABELS ${target})
  if(KM_TEST_ENV)
    list(APPEND _properties ENVIRONMENT "${KM_TEST_ENV}")
  endif()
  gtest_discover_tests(${target}_tests
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${_properties})
endfunction()

# korvanth_module(<target> [PART_OF library] [DEPS dep...] [TEST_DEPS dep...]
#                 [TEST_SUPPORT_DEPS dep...] [TEST_ENV VAR=value] [TEST_TIMEOUT seconds])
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
# Test helpers other modules' tests use live in the "tests/support" sub-folder:
# they are built into <target>_test_support (an interface library while the
# folder holds headers only), which links the module's library and
# TEST_SUPPORT_DEPS. Tests of other modules name it in their TEST_DEPS and
# include its headers by path, e.g. "platform/paths/tests/support/TempFolder.h".
# Helpers one module's tests use alone stay in its "tests" folder.
#
# Tests are the .cpp files of the folder's "tests" sub-folder, built into one
# executable <target>_tests (linking the module's own test support) whose
# cases ctest runs one per process. A tests folder holding main.cpp supplies
# its own main (e.g. to register engine classes first); otherwise GoogleTest's
# main is linked.
function(korvanth_module target)
  cmake_parse_arguments(KM "" "TEST_TIMEOUT;TEST_ENV;PART_OF" "DEPS;TEST_DEPS;TEST_SUPPORT_DEPS" ${ARGN})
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

  # Benchmarks use test helpers too (a temporary folder, for example).
  if(NOT KORVANTH_BUILD_TESTS AND NOT KORVANTH_BUILD_BENCH)
    return()
  endif()
  if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/tests/support")
    file(GLOB _support CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.cpp")
    if(_support)
      add_library(${target}_test_support STATIC ${_support})
      target_link_libraries(${target}_test_support PUBLIC
        ${_library} ${KM_TEST_SUPPORT_DEPS} GTest::gtest GTest::gmock Threads::Threads)
      target_compile_definitions(${target}_test_support PRIVATE
        KORVANTH_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        KORVANTH_BINARY_DIR="${PROJECT_BINARY_DIR}")
    else()
      add_library(${target}_test_support INTERFACE)
      target_link_libraries(${target}_test_support INTERFACE
        ${_library} ${KM_TEST_SUPPORT_DEPS} GTest::gtest GTest::gmock Threads::Threads)
    endif()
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
  if(TARGET ${target}_test_support)
    target_link_libraries(${target}_tests PRIVATE ${target}_test_support)
  endif()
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

# korvanth_script_test(NAME <name> (SCRIPT <file> | COMMAND <program>) [ARGS arg...]
#                      [LABELS label...] [TIMEOUT seconds] [ENVIRONMENT VAR=value...]
#                      [ENVIRONMENT_MODIFICATION op...] [PASS_REGULAR_EXPRESSION regex]
#                      [SKIP_RETURN_CODE code] [WORKING_DIRECTORY folder])
#
# A test that runs a shell script (SCRIPT, run by bash; a relative path is
# taken from the current source folder) or a program (COMMAND: a target name
# or a path) with ARGS, which may hold generator expressions such as
# $<TARGET_FILE:tool>. It runs in the current build folder unless
# WORKING_DIRECTORY says otherwise; TIMEOUT defaults to 120 seconds. Nothing
# is declared unless tests are built.
function(korvanth_script_test)
  if(NOT KORVANTH_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(KT ""
    "NAME;SCRIPT;COMMAND;TIMEOUT;PASS_REGULAR_EXPRESSION;SKIP_RETURN_CODE;WORKING_DIRECTORY"
    "ARGS;LABELS;ENVIRONMENT;ENVIRONMENT_MODIFICATION" ${ARGN})
  if(NOT KT_NAME OR (NOT KT_SCRIPT AND NOT KT_COMMAND) OR (KT_SCRIPT AND KT_COMMAND))
    message(FATAL_ERROR "korvanth_script_test needs a NAME and either SCRIPT or COMMAND")
  endif()
  if(KT_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "korvanth_script_test(${KT_NAME}): unknown arguments ${KT_UNPARSED_ARGUMENTS}")
  endif()
  if(KT_SCRIPT)
    cmake_path(ABSOLUTE_PATH KT_SCRIPT BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set(_command bash ${KT_SCRIPT})
  else()
    set(_command ${KT_COMMAND})
  endif()
  if(NOT KT_WORKING_DIRECTORY)
    set(KT_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  add_test(NAME ${KT_NAME} COMMAND ${_command} ${KT_ARGS} WORKING_DIRECTORY ${KT_WORKING_DIRECTORY})

  if(NOT KT_TIMEOUT)
    set(KT_TIMEOUT 120)
  endif()
  set_tests_properties(${KT_NAME} PROPERTIES TIMEOUT ${KT_TIMEOUT})
  # One property at a time: a value may be a list (several labels).
  foreach(_property LABELS ENVIRONMENT ENVIRONMENT_MODIFICATION PASS_REGULAR_EXPRESSION SKIP_RETURN_CODE)
    if(KT_${_property})
      set_tests_properties(${KT_NAME} PROPERTIES ${_property} "${KT_${_property}}")
    endif()
  endforeach()
endfunction()

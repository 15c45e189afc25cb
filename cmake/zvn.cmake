# Shared helpers of the build.

# The sanitizer build's settings for every test: leaks are reported (Qt's own are
# suppressed by name); any finding fails the test.
set(ZVN_SANITIZER_ENV "")
if(ZVN_SANITIZE)
  set(ZVN_SANITIZER_ENV
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endif()

# zvn_stage_program(target): the program is built straight into the stage folder.
function(zvn_stage_program target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZVN_STAGE_DIR})
endfunction()

# The small program-folder files, copied at configure time.
function(zvn_stage_files)
  file(GLOB files ${CMAKE_SOURCE_DIR}/resources/stage/*)
  foreach(f ${files})
    get_filename_component(n ${f} NAME)
    configure_file(${f} ${ZVN_STAGE_DIR}/${n} COPYONLY)
  endforeach()
endfunction()

# zvn_add_test(NAME n SOURCES ... LIBS ... [SERIAL] [LABELS ...] [GROUPS suite ...])
# One GoogleTest program, run by CTest with an offscreen window system. Its main
# (tests/testutil) gives it a HOME and segment names of its own; it reads the
# generated sample data through copies (testutil/testdata.h), never the stage.
# With GROUPS, CTest runs each named test suite as a test of its own (n.suite,
# "/" becoming "_"), so they can run side by side and a failed one runs alone
# again, and a last test n.rest runs every suite the list does not name.
#
# Under tests/ the name follows the folder: tests/a/b/ gives a_b_tests, or
# a_b_<sub>_tests where the folder has several programs ("-" dropped), so
# ctest -R '^a_' finds the tests of a library.
function(zvn_add_test)
  cmake_parse_arguments(T "SERIAL" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;GROUPS" ${ARGN})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT folder MATCHES "^\\.\\.")
    string(REPLACE "/" "_" prefix "${folder}")
    string(REPLACE "-" "" prefix "${prefix}")
    if(NOT T_NAME MATCHES "^${prefix}_([a-z0-9]+_)?tests$")
      message(FATAL_ERROR "test program ${T_NAME} in tests/${folder}: name it ${prefix}_tests or ${prefix}_<sub>_tests")
    endif()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} zvn_testutil GTest::gtest Qt5::Core)
  # A test that looks into a form includes the header its library generated.
  set_target_properties(${T_NAME} PROPERTIES AUTOUIC OFF)
  set(tests "")
  if(T_GROUPS)
    set(named "")
    foreach(g ${T_GROUPS})
      string(REPLACE "/" "_" n ${g})
      add_test(NAME ${T_NAME}.${n} COMMAND ${T_NAME} --gtest_filter=${g}.*)
      list(APPEND tests ${T_NAME}.${n})
      list(APPEND named ${g}.*)
    endforeach()
    list(JOIN named ":" named)
    add_test(NAME ${T_NAME}.rest COMMAND ${T_NAME} --gtest_filter=-${named})
    list(APPEND tests ${T_NAME}.rest)
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set(tests ${T_NAME})
  endif()
  set(home ${CMAKE_BINARY_DIR}/testhome/${T_NAME})
  file(MAKE_DIRECTORY ${home})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(env "QT_QPA_PLATFORM=offscreen;HOME=${home};ZVN_STAGE_DIR=${ZVN_STAGE_DIR};ZVN_SAMPLE_DATA=${ZVN_SAMPLE_DIR};ZVN_SOURCE_DIR=${CMAKE_SOURCE_DIR};ZVN_BINARY_DIR=${CMAKE_BINARY_DIR}")
  list(APPEND env ${ZVN_SANITIZER_ENV})
  set_tests_properties(${tests} PROPERTIES
    ENVIRONMENT "${env}"
    TIMEOUT ${T_TIMEOUT})
  if(T_SERIAL)
    set_tests_properties(${tests} PROPERTIES RESOURCE_LOCK zvn_single_instance)
  endif()
  if(T_LABELS)
    set_tests_properties(${tests} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# zvn_add_bench(NAME n SOURCES ... LIBS ...): a Google Benchmark program (not run by CTest).
function(zvn_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT benchmark_FOUND)
    return()
  endif()
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark Qt5::Core)
  target_include_directories(${B_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/bench)
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# zvn_library(name [PUBLIC deps...] [PRIVATE deps...] [EXCLUDE regex...]): one library
# of every source under the folder (sub-folders included), so several engineers can
# add files without editing this. PUBLIC names what the library's headers need (a
# header that includes another library's header or a Qt module's); everything else
# the sources use is PRIVATE, so a link made for one library reaches no further.
function(zvn_library name)
  cmake_parse_arguments(L "" "" "PUBLIC;PRIVATE;EXCLUDE" ${ARGN})
  if(L_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zvn_library(${name}): unknown arguments ${L_UNPARSED_ARGUMENTS}")
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  foreach(ex ${L_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${ex}")
  endforeach()
  set(has_code FALSE)
  foreach(s ${sources})
    if(s MATCHES "\\.(cpp|c)$")
      set(has_code TRUE)
    endif()
  endforeach()
  if(NOT has_code)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  # The forms' generated headers (ui_*.h) too, for the tests that look into a form.
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/include)
  target_link_libraries(${name} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})
endfunction()

# Shared build rules: warnings as errors on our own code, sanitizers, and test registration.

if(TOOLKIT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(WIN32)
  # Windows code uses the ANSI calls throughout.
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
endif()

# Warnings on and fatal for a target of ours.
function(toolkit_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Werror)
endfunction()

# A static library of ours: toolkit_library(name SOURCES ... [DEPS ...])
function(toolkit_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  toolkit_warnings(${name})
endfunction()

# Windows tests in the suite's Wine prefix share its desktop, focus and registry: they hold the lock
# wine_desktop and run one at a time, while tests in a prefix and on an X screen of their own
# (tests/support/wine-screen.sh) run beside them. Other locks are added with APPEND.
function(toolkit_shares_wine_desktop test)
  if(WIN32)
    set_property(TEST ${test} APPEND PROPERTY RESOURCE_LOCK wine_desktop)
  endif()
endfunction()

# A GoogleTest program registered with CTest: toolkit_test(name SOURCES ... [DEPS ...] [OWN_SCREEN]).
# Under the win64 preset CTest runs it through scripts/wine-run (the toolchain's emulator), in the
# suite's Wine prefix and on its X screen; OWN_SCREEN runs it in a prefix and on a screen of its own
# (tests/support/wine-screen.sh, 96 DPI), so it may run beside the tests that share them.
# Tests run from the build's bin/ folder so they find the programs they drive.
function(toolkit_test name)
  cmake_parse_arguments(ARG "OWN_SCREEN" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  toolkit_warnings(${name})
  if(ARG_OWN_SCREEN AND WIN32)
    add_test(NAME ${name}
      COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/wine-screen.sh 96 1280x1024 $<TARGET_FILE:${name}>
      WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  else()
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
    toolkit_shares_wine_desktop(${name})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "TOOLKIT_SOURCE_DIR=${PROJECT_SOURCE_DIR};TOOLKIT_BIN_DIR=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
endfunction()

if(TOOLKIT_FUZZ)
  # Coverage for libFuzzer in every library a fuzz target links.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# A libFuzzer target, registered with CTest for a short run (TOOLKIT_FUZZ_SECONDS; scripts/fuzz
# runs them longer), and beside it a plain program that
# runs the same entry point once on every input kept in regressions/<name>/ (every build that
# builds for this machine; the test <name>_regressions):
# toolkit_fuzzer(name SOURCES ... [DEPS ...] [DEFINITIONS ...] [SECONDS n])
set(TOOLKIT_FUZZ_SECONDS 10 CACHE STRING "Seconds each fuzz target runs in the test suite")
function(toolkit_fuzzer name)
  cmake_parse_arguments(ARG "" "SECONDS" "SOURCES;DEPS;DEFINITIONS" ${ARGN})
  set(regressions ${CMAKE_CURRENT_SOURCE_DIR}/regressions/${name})
  add_executable(${name}_regressions ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/regression_main.cpp)
  target_link_libraries(${name}_regressions PRIVATE ${ARG_DEPS})
  target_include_directories(${name}_regressions PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name}_regressions PRIVATE ${ARG_DEFINITIONS})
  toolkit_warnings(${name}_regressions)
  add_test(NAME ${name}_regressions COMMAND ${name}_regressions ${regressions})
  set_tests_properties(${name}_regressions PROPERTIES TIMEOUT 300 LABELS regression)
  if(NOT TOOLKIT_FUZZ)
    return()
  endif()
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS ${TOOLKIT_FUZZ_SECONDS})
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  toolkit_warnings(${name})
  set(corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME ${name} COMMAND ${name} -max_total_time=${ARG_SECONDS} -rss_limit_mb=2048 ${corpus})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 LABELS fuzz)
endfunction()

# A Google Benchmark program (native builds only): toolkit_benchmark(name SOURCES ... [DEPS ...])
function(toolkit_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  toolkit_warnings(${name})
endfunction()

# Project-wide compile settings and the helpers every library and test uses.

add_compile_options(-Wall -Wextra
  # __FILE__ relative to the tree: assertion reports name files without the build machine's paths.
  "-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=")
# Stack traces resolve the program's own symbols through dladdr.
add_link_options(-rdynamic)

if(TESSERY_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# tessery_add_test(<name> LABEL <label> SOURCES <files...> [LIBS <targets...>] [ENVIRONMENT <VAR=value...>])
# One GoogleTest executable; every test case in it becomes a CTest test carrying the label.
function(tessery_add_test name)
  cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  if(NOT T_LABEL)
    message(FATAL_ERROR "tessery_add_test(${name}): a LABEL is required")
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Helpers only tests see (log capture and the like).
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/libs/Core/Testing")
  # Tests never wait on a dialog: assertion reports answer "Fail" unless a test says otherwise.
  # The environment goes through env(1) as the test's launcher: gtest_discover_tests cannot pass a
  # list-valued ENVIRONMENT property, and the launcher also applies it while listing the tests.
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR
    /usr/bin/env "TESSERY_ASSERT_ANSWER=fail" ${T_ENVIRONMENT})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${T_LABEL}")
endfunction()

# tessery_add_benchmark(<name> SOURCES <files...> [LIBS <targets...>])
function(tessery_add_benchmark name)
  if(NOT TESSERY_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

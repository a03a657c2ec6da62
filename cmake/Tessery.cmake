# Project-wide compile settings and the helpers every library and test uses.

# Same results on every machine (co-op steps in lock-step): SSE2 maths, no fused multiply-add, never
# fast-math. 64-bit file offsets: 32-bit readdir and stat fail with EOVERFLOW on 64-bit inode numbers.
# The i386 toolchain file gives the same flags with -m32.
add_compile_options(-msse2 -mfpmath=sse -ffp-contract=off -D_FILE_OFFSET_BITS=64)

add_compile_options(-Wall -Wextra
  # __FILE__ and the debug information's paths relative to the tree: assertion reports name files
  # without the build machine's paths, and an object compiled in one clone serves every other one
  # from the compiler cache (tools/build.sh sets its base folder to the tree).
  "-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=")
# The build stays warning-free: CI turns every warning into an error.
if(TESSERY_WERROR)
  add_compile_options(-Werror)
endif()
# Stack traces resolve the program's own symbols through dladdr.
add_link_options(-rdynamic)
# lld links the many test programs several times faster than the default linker (which stays where
# lld is missing).
find_program(TESSERY_LLD ld.lld)
if(TESSERY_LLD)
  add_link_options(-fuse-ld=lld)
endif()
# The code under test (libraries, the program, the tools) and the test programs' own code (fixtures
# and assertions, the targets tessery_test_code marks) compile apart. The code takes the build
# type's flags and, sanitized, the sanitizers; test code takes TESSERY_TEST_COMPILE_OPTIONS alone.
# A test source then compiles alike in the native and the sanitized builds, and the compiler cache
# compiles it once for both (tools/build.sh leaves the build folder out of the cache's key).
string(TOUPPER "${CMAKE_BUILD_TYPE}" _tessery_config)
set(_tessery_code_options "")
if(_tessery_config)
  foreach(_lang C CXX)
    separate_arguments(_flags UNIX_COMMAND "${CMAKE_${_lang}_FLAGS_${_tessery_config}}")
    foreach(_flag IN LISTS _flags)
      list(APPEND _tessery_code_options "$<$<COMPILE_LANGUAGE:${_lang}>:${_flag}>")
    endforeach()
    set(CMAKE_${_lang}_FLAGS_${_tessery_config} "")
  endforeach()
endif()
if(TESSERY_SANITIZE)
  list(APPEND _tessery_code_options -fsanitize=address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
  # Test programs link the sanitizers' runtime: the code under test needs it.
  add_link_options(-fsanitize=address,undefined)
endif()
# ThreadSanitizer, for a build of its own configured by hand (it cannot share a process with ASan):
# e.g. cmake -S . -B /tmp/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSERY_SANITIZE_THREAD=ON
# -DTESSERY_TEST_LABELS=steady. Mesa, SDL and OpenAL stay uninstrumented; see docs/building.md.
option(TESSERY_SANITIZE_THREAD "ThreadSanitizer on the code under test" OFF)
if(TESSERY_SANITIZE_THREAD)
  if(TESSERY_SANITIZE)
    message(FATAL_ERROR "TESSERY_SANITIZE_THREAD and TESSERY_SANITIZE cannot be on together")
  endif()
  list(APPEND _tessery_code_options -fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
foreach(_option IN LISTS _tessery_code_options)
  add_compile_options("$<$<NOT:$<BOOL:$<TARGET_PROPERTY:TESSERY_TEST_CODE>>>:${_option}>")
endforeach()
# Debug information is line tables only (file and line in every stack and sanitizer report, which
# is all anything here reads of it): full debug information made the objects three to four times
# larger and a cold build's compiles about a third slower. TESSERY_FULL_DEBUG_INFO=ON keeps the
# build type's full information (variables and types) for a session in a debugger.
option(TESSERY_FULL_DEBUG_INFO "Full debug information (variables, types) rather than line tables" OFF)
if(NOT TESSERY_FULL_DEBUG_INFO AND CMAKE_BUILD_TYPE MATCHES "^(Debug|RelWithDebInfo)$")
  add_compile_options(-g1)
endif()
# Test code keeps line tables only whatever the setting, and is neither optimised nor instrumented:
# -O1 made the game's test batches about a third slower to compile than -O0, and instrumented
# compiles of test code cost about a fifth of a cold sanitized build. The code under test keeps the
# build type's level and the sanitizers (engine header code inlined into a test is checked where
# the libraries use it), and its warnings that need the optimiser, such as maybe-uninitialized,
# come from the libraries' optimised compiles.
set(TESSERY_TEST_COMPILE_OPTIONS "")
if(CMAKE_BUILD_TYPE MATCHES "^(Debug|RelWithDebInfo)$")
  set(TESSERY_TEST_COMPILE_OPTIONS -g1)
endif()
list(APPEND TESSERY_TEST_COMPILE_OPTIONS -O0)

# tessery_test_code(<target>...): the targets are test code (test programs, their helper libraries).
function(tessery_test_code)
  foreach(_target IN LISTS ARGN)
    set_property(TARGET ${_target} PROPERTY TESSERY_TEST_CODE ON)
    target_compile_options(${_target} PRIVATE ${TESSERY_TEST_COMPILE_OPTIONS})
  endforeach()
endfunction()

# Where i386 programs run only under an emulator (tools/i386_mode.sh; TESSERY_EMULATE=1 forces it
# on any machine), tests name it so that the programs they start run under it too.
set(TESSERY_EMULATOR "" CACHE FILEPATH "Runs every test program under this emulator (qemu-i386-static)")
option(TESSERY_I386_EMULATED "i386 programs run under an emulator on this machine" OFF)

# Every test's guard: a hang fails within it rather than holding CI. No test may need longer; one
# that would is made cheaper or split, never given a longer guard.
set(TESSERY_TEST_TIMEOUT 600)
# The shards a whole test binary is split into where test programs run under an emulator.
set(_tessery_emulated_shards 4)

set(_tessery_test_env "TESSERY_ASSERT_ANSWER=fail")
if(TESSERY_EMULATOR)
  list(APPEND _tessery_test_env "TESSERY_TEST_EMULATOR=${TESSERY_EMULATOR}")
endif()
if(TESSERY_EMULATOR OR TESSERY_I386_EMULATED)
  list(APPEND _tessery_test_env "TESSERY_TEST_I386_EMULATED=1")
endif()
set(_tessery_gallium_driver llvmpipe)
if(TESSERY_EMULATOR OR TESSERY_I386_EMULATED)
  set(_tessery_gallium_driver softpipe)
endif()
set(_tessery_emulated OFF)
if(TESSERY_SANITIZE AND (TESSERY_EMULATOR OR TESSERY_I386_EMULATED))
  # LeakSanitizer needs ptrace, which qemu-user lacks: an instrumented program would hang at exit.
  message(STATUS "Leak detection is off: i386 programs run under an emulator here")
  set(_tessery_emulated ON)
endif()

# The tests a build holds, named by labels: each preset in CMakePresets.json sets its list, the one
# place that says what its run covers. Every test also carries the label of its kind, given by
# tessery_add_test: "unit" (starts no program and draws nothing), "gl" (draws with OpenGL in its
# own process) or "program" (starts the game: its environment names TESSERY_PROGRAM). A test is
# built and registered when one of its labels is listed (an empty list: every test); the others are
# left out of the build, so a preset compiles only what it runs.
set(TESSERY_TEST_LABELS "" CACHE STRING "Build and register only the tests with one of these labels (empty: all)")

# tessery_test_selected(<out> <label...>): whether a test with these labels is in this build's set.
function(tessery_test_selected out)
  set(_selected FALSE)
  if(NOT TESSERY_TEST_LABELS)
    set(_selected TRUE)
  endif()
  foreach(_label IN LISTS ARGN)
    if(_label IN_LIST TESSERY_TEST_LABELS)
      set(_selected TRUE)
    endif()
  endforeach()
  set(${out} ${_selected} PARENT_SCOPE)
endfunction()

# tessery_add_test(<name> LABEL <label...> SOURCES <files...> [LIBS <targets...>]
#                  [ENVIRONMENT <VAR=value...>] [EACH_IN_OWN_PROCESS] [SHARDS <n>] [NO_LEAK_CHECK] [GL]
#                  [FIXTURES_SETUP <fixture>] [FIXTURES_REQUIRED <fixture>])
# One GoogleTest executable, run as one CTest test carrying the label: starting a process per test
# case costs much under an emulator and buys nothing where the cases share no process state.
# EACH_IN_OWN_PROCESS makes every test case a CTest test of its own. SHARDS splits a binary whose
# cases together run long on two cores into n tests, <name>_<i>_of_<n>, each running every n-th case
# (GoogleTest's own sharding), so that no one test nears the guard and the parts go side by side;
# tessery_tests_of() names them for the properties set after. NO_LEAK_CHECK is for code over a
# library that leaks by itself. GL is for tests on the OpenGL device without a display.
# FIXTURES_SETUP and FIXTURES_REQUIRED give every test of the binary that fixture (CTest's properties
# of those names): the only way to give them to cases found when CTest runs.
function(tessery_add_test name)
  # LABEL takes one or more labels: a binary that also holds the tests of a later mend carries both.
  cmake_parse_arguments(T "EACH_IN_OWN_PROCESS;NO_LEAK_CHECK;GL" "SHARDS;FIXTURES_SETUP;FIXTURES_REQUIRED"
    "LABEL;SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  set(_fixtures "")
  if(T_FIXTURES_SETUP)
    list(APPEND _fixtures FIXTURES_SETUP ${T_FIXTURES_SETUP})
  endif()
  if(T_FIXTURES_REQUIRED)
    list(APPEND _fixtures FIXTURES_REQUIRED ${T_FIXTURES_REQUIRED})
  endif()
  if(T_GL)
    # Mesa's software renderers, chosen for the test and the programs it starts: llvmpipe draws
    # many times faster, but its generated code crashed under qemu on two cores, so under an
    # emulator softpipe (no JIT) draws instead. Mesa leaks by itself, and under ASan it outgrows a
    # 32-bit address space when one process makes a context for every test, so sanitized each test
    # gets a process of its own, and under the emulator even one context needs ASan's quarantine off.
    list(APPEND T_ENVIRONMENT SDL_VIDEODRIVER=offscreen GALLIUM_DRIVER=${_tessery_gallium_driver})
    set(T_NO_LEAK_CHECK ON)
    if(TESSERY_SANITIZE)
      set(T_EACH_IN_OWN_PROCESS ON)
    endif()
  endif()
  if(NOT T_LABEL)
    message(FATAL_ERROR "tessery_add_test(${name}): a LABEL is required")
  endif()
  set(_kind unit)
  if(T_GL)
    set(_kind gl)
  endif()
  if(T_ENVIRONMENT MATCHES "(^|;)TESSERY_PROGRAM=")
    set(_kind program)
  endif()
  list(APPEND T_LABEL ${_kind})
  # llvmpipe's rasterizer threads free a scene's fence while still signalling it now and then
  # (docs/llvmpipe-fence-race.md): whatever draws in a test draws on the calling thread instead. The
  # game holds the fences itself where it draws with threads; a test that wants them sets its own
  # LP_NUM_THREADS, which comes later on the command line and wins.
  if(_kind STREQUAL "gl" OR _kind STREQUAL "program")
    list(PREPEND T_ENVIRONMENT LP_NUM_THREADS=0)
  endif()
  tessery_test_selected(_selected ${T_LABEL})
  # Test_Support (libs/Core/Testing): helpers only tests see (log capture, scratch folders, waiting
  # on a condition and the like).
  if(NOT _selected)
    # Outside this build's set: the target exists (callers add to it) but is neither built nor run.
    add_executable(${name} EXCLUDE_FROM_ALL ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} Test_Support GTest::gtest GTest::gmock GTest::gtest_main)
    tessery_test_code(${name})
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} Test_Support GTest::gtest GTest::gmock GTest::gtest_main)
  tessery_test_code(${name})
  # Tests never wait on a dialog: assertion reports answer "Fail" unless a test says otherwise.
  # The environment goes through env(1) as the test's launcher: gtest_discover_tests cannot pass a
  # list-valued ENVIRONMENT property, and the launcher also applies it while listing the tests.
  set(_asan "")
  if(_tessery_emulated OR T_NO_LEAK_CHECK)
    list(APPEND _asan "detect_leaks=0")
  endif()
  # Under the emulator a whole test binary in one process fills the 32-bit address space with
  # freed blocks held in ASan's quarantine unless it is kept small.
  if(_tessery_emulated AND T_GL)
    list(APPEND _asan "quarantine_size_mb=0")
  elseif(_tessery_emulated AND NOT T_EACH_IN_OWN_PROCESS)
    list(APPEND _asan "quarantine_size_mb=16")
  endif()
  set(_env ${_tessery_test_env})
  if(TESSERY_SANITIZE AND _asan)
    list(JOIN _asan ":" _asan)
    list(APPEND _env "ASAN_OPTIONS=${_asan}")
  endif()
  if(TESSERY_SANITIZE_THREAD)
    list(APPEND _env "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/TSan_Suppressions.txt")
  endif()
  set(_launcher /usr/bin/env ${_env} ${T_ENVIRONMENT} ${TESSERY_EMULATOR})
  # Run side by side, the longest kinds start first (where ctest has no times of earlier runs): a
  # program run begun last would hold the whole run up alone.
  set(_cost 1)
  if(_kind STREQUAL "program" AND T_LABEL MATCHES "(^|;)coop")
    # A co-op pair plays in real time, waiting on its partner and the clock: begun first, its
    # waits overlap the other tests' work.
    set(_cost 1000)
  elseif(_kind STREQUAL "program")
    set(_cost 100)
  elseif(_kind STREQUAL "gl")
    set(_cost 10)
  endif()
  if(T_EACH_IN_OWN_PROCESS)
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${_launcher})
    # PROPERTIES takes key-value pairs: a list of labels keeps its separators only escaped through
    # the three list expansions GoogleTest's discovery puts it through on the way to the test file.
    string(REPLACE ";" "\\\\\\\\\\\\\\;" _labels "${T_LABEL}")
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120
      PROPERTIES LABELS "${_labels}" TIMEOUT ${TESSERY_TEST_TIMEOUT} COST ${_cost} ${_fixtures})
    return()
  endif()
  # Under an emulator a whole binary can outlast the guard: its cases are split into shards too.
  set(_shards 1)
  if(T_SHARDS)
    set(_shards ${T_SHARDS})
  endif()
  if((TESSERY_EMULATOR OR TESSERY_I386_EMULATED) AND _shards LESS _tessery_emulated_shards)
    set(_shards ${_tessery_emulated_shards})
  endif()
  if(_shards GREATER 1)
    set(_names "")
    foreach(_shard RANGE 1 ${_shards})
      math(EXPR _index "${_shard} - 1")
      set(_shard_name "${name}_${_shard}_of_${_shards}")
      add_test(NAME ${_shard_name} COMMAND /usr/bin/env GTEST_TOTAL_SHARDS=${_shards}
        GTEST_SHARD_INDEX=${_index} ${_launcher} $<TARGET_FILE:${name}> --gtest_brief=1)
      set_tests_properties(${_shard_name} PROPERTIES LABELS "${T_LABEL}" TIMEOUT ${TESSERY_TEST_TIMEOUT}
        COST ${_cost} ${_fixtures})
      list(APPEND _names ${_shard_name})
    endforeach()
    set_property(TARGET ${name} PROPERTY TESSERY_TESTS ${_names})
  else()
    add_test(NAME ${name} COMMAND ${_launcher} $<TARGET_FILE:${name}> --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABEL}" TIMEOUT ${TESSERY_TEST_TIMEOUT} COST ${_cost}
      ${_fixtures})
    set_property(TARGET ${name} PROPERTY TESSERY_TESTS ${name})
  endif()
endfunction()

# tessery_tests_of(<out> <name>): the CTest tests tessery_add_test registered for the binary <name>
# (the binary's own name, or its shards); empty where it is not in this build's set, or where each
# case is a test of its own (those are found only when CTest runs).
function(tessery_tests_of out name)
  set(_names "")
  if(TARGET ${name})
    get_target_property(_names ${name} TESSERY_TESTS)
    if(NOT _names)
      set(_names "")
    endif()
  endif()
  set(${out} ${_names} PARENT_SCOPE)
endfunction()

# tessery_add_benchmark(<name> SOURCES <files...> [LIBS <targets...>])
# Where benchmarks are built, each is also a test (labels "bench" and "unit") that runs every case
# once: a build runs what it builds, and a benchmark that no longer runs is seen.
function(tessery_add_benchmark name)
  if(NOT TESSERY_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  tessery_test_selected(_selected bench unit)
  if(_selected)
    add_executable(${name} ${B_SOURCES})
  else()
    add_executable(${name} EXCLUDE_FROM_ALL ${B_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  if(_selected)
    # One pass of every case, on the tests' headless OpenGL (some cases draw).
    add_test(NAME ${name} COMMAND /usr/bin/env ${_tessery_test_env} SDL_VIDEODRIVER=offscreen
      GALLIUM_DRIVER=${_tessery_gallium_driver} LP_NUM_THREADS=0 ${TESSERY_EMULATOR} $<TARGET_FILE:${name}> --benchmark_min_time=0)
    set_tests_properties(${name} PROPERTIES LABELS "bench;unit" TIMEOUT ${TESSERY_TEST_TIMEOUT})
  endif()
endfunction()

# Batched compiles: every library's and program's sources in one folder compile as one unit, a few
# at a time. Most of a compile is spent reading the same headers again; a batch reads them once,
# which cuts a cold build to about a third. Each batch includes its sources by paths relative to the
# tree's root (found through an include directory of the batch alone), so a batch's text is the same
# in every clone and the compiler cache serves it across clones. Batches follow folders, so a new
# source changes only its folder's batches. Sources that share a batch share one translation unit:
# file-local names (static functions, anonymous namespaces) must not repeat within a folder. A
# source with compile settings of its own is compiled alone, and so is each source
# cmake/Compiled_Alone.cmake names. tessery_batch_all_targets() at the end of the top-level
# CMakeLists batches every target once all of them and their sources' settings are known.
option(TESSERY_UNITY_BUILD "Compile the libraries' and programs' sources in batches" ON)
set(TESSERY_UNITY_BATCH_SIZE 20 CACHE STRING "Sources per batched compile")
include("${CMAKE_CURRENT_LIST_DIR}/Compiled_Alone.cmake")

# tessery_batch_sources(<target>): the target's sources in batches (from any folder).
function(tessery_batch_sources target)
  if(NOT TESSERY_UNITY_BUILD)
    return()
  endif()
  # Once only: a target batched again would take its batches for sources.
  get_target_property(_done ${target} TESSERY_BATCHED)
  if(_done)
    return()
  endif()
  set_property(TARGET ${target} PROPERTY TESSERY_BATCHED TRUE)
  get_target_property(_sources ${target} SOURCES)
  get_target_property(_source_dir ${target} SOURCE_DIR)
  get_target_property(_binary_dir ${target} BINARY_DIR)
  if(NOT _sources)
    return()
  endif()
  set(_folders "")
  foreach(_source IN LISTS _sources)
    if(NOT _source MATCHES "\\.cpp$" OR _source MATCHES "\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH _source BASE_DIRECTORY "${_source_dir}" NORMALIZE)
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${_source}" NORMALIZE _in_tree)
    get_source_file_property(_definitions "${_source}" TARGET_DIRECTORY ${target} COMPILE_DEFINITIONS)
    get_source_file_property(_options "${_source}" TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
    if(NOT _in_tree OR _definitions OR _options)
      continue()
    endif()
    cmake_path(RELATIVE_PATH _source BASE_DIRECTORY "${CMAKE_SOURCE_DIR}" OUTPUT_VARIABLE _relative)
    if(_relative IN_LIST TESSERY_COMPILED_ALONE)
      continue()
    endif()
    cmake_path(GET _relative PARENT_PATH _folder)
    string(MAKE_C_IDENTIFIER "${_folder}" _key)
    if(NOT _key IN_LIST _folders)
      list(APPEND _folders ${_key})
      set(_in_${_key} "")
    endif()
    list(APPEND _in_${_key} "${_relative}")
  endforeach()
  set(_batch_dir "${_binary_dir}/Batches/${target}")
  set(_batches "")
  set(_batched "")
  foreach(_key IN LISTS _folders)
    set(_members ${_in_${_key}})
    list(LENGTH _members _count)
    if(_count LESS 2)
      continue()
    endif()
    list(SORT _members)
    # Batches of about equal size, none over the limit.
    math(EXPR _batch_count "(${_count} + ${TESSERY_UNITY_BATCH_SIZE} - 1) / ${TESSERY_UNITY_BATCH_SIZE}")
    math(EXPR _last "${_batch_count} - 1")
    foreach(_batch RANGE ${_last})
      math(EXPR _first "${_batch} * ${_count} / ${_batch_count}")
      math(EXPR _end "(${_batch} + 1) * ${_count} / ${_batch_count}")
      math(EXPR _length "${_end} - ${_first}")
      list(SUBLIST _members ${_first} ${_length} _part)
      set(_text "// Generated by the build: compiles these sources as one unit.\n")
      foreach(_member IN LISTS _part)
        string(APPEND _text "#include \"${_member}\"\n")
        list(APPEND _batched "${CMAKE_SOURCE_DIR}/${_member}")
      endforeach()
      set(_file "${_batch_dir}/${_key}_${_batch}.cpp")
      file(CONFIGURE OUTPUT "${_file}" CONTENT "${_text}" @ONLY)
      list(APPEND _batches "${_file}")
    endforeach()
  endforeach()
  if(_batches)
    # GCC takes a batch's sources for headers, where a class deriving from a file-local one is
    # suspect; in a source of its own it is not.
    set_source_files_properties(${_batches} TARGET_DIRECTORY ${target} PROPERTIES
      INCLUDE_DIRECTORIES "${CMAKE_SOURCE_DIR}" COMPILE_OPTIONS -Wno-subobject-linkage)
    # The batched sources leave this target only: another target may compile one of them alone.
    set(_kept "")
    foreach(_source IN LISTS _sources)
      if(_source MATCHES "\\$<")
        list(APPEND _kept "${_source}")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH _source BASE_DIRECTORY "${_source_dir}" NORMALIZE OUTPUT_VARIABLE _path)
      if(NOT _path IN_LIST _batched)
        list(APPEND _kept "${_source}")
      endif()
    endforeach()
    set_property(TARGET ${target} PROPERTY SOURCES ${_kept} ${_batches})
  endif()
endfunction()

# tessery_batch_all_targets(): every library and program the tree defines, in batches.
function(tessery_batch_all_targets)
  set(_folders "${CMAKE_SOURCE_DIR}")
  while(_folders)
    list(POP_FRONT _folders _folder)
    get_property(_subfolders DIRECTORY "${_folder}" PROPERTY SUBDIRECTORIES)
    list(APPEND _folders ${_subfolders})
    get_property(_targets DIRECTORY "${_folder}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_target IN LISTS _targets)
      get_target_property(_type ${_target} TYPE)
      if(_type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        tessery_batch_sources(${_target})
      endif()
    endforeach()
  endwhile()
endfunction()

# The libraries this build makes from source (ENet, Lua): every object read their headers from the
# build's own copies and never from a copy installed on the machine (tools/check_header_sources.py
# reads Ninja's dependency records), with the check's own tests; and our patch to ENet applies
# exactly or not at all (tools/tests/enet_patch_test.py); and the set-up's and the new-root check's
# reading of the machine's apt sources (tools/tests/apt_sources_test.py). With them, the new-root
# check itself over stand-ins (tools/tests/fresh_root_test.py) and the build's naming of a tree whose
# commit cannot be read (tools/tests/build_commit_test.py).
tessery_test_selected(_dependency_checks_selected fresh guard keep named unit)
if(_dependency_checks_selected AND CMAKE_GENERATOR MATCHES "Ninja")
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME Build_Header_Sources_Check
    COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tools/check_header_sources.py"
      --build "${CMAKE_BINARY_DIR}" --ninja "${CMAKE_MAKE_PROGRAM}"
      --ours "${CMAKE_SOURCE_DIR}/libs/Platform/Online/enet"
      --own "ENet=${_enet_src}/include" --own "Lua=${_lua_src}" --own "Lua=${_lua_gen}")
  set_tests_properties(Build_Header_Sources_Check PROPERTIES LABELS "fresh;unit" TIMEOUT 120)
endif()
# The scripts' own tests run Python over stand-ins and sources: how the program is built changes
# nothing in them, so they run with the native program's tests (the README's command) and not again
# in the sanitized and 32-bit builds, where they cost minutes of CI on two cores.
tessery_test_selected(_script_checks_selected fresh guard keep named program)
if(_script_checks_selected)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME Check_Header_Sources_Tests
    COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tools/tests/check_header_sources_test.py")
  add_test(NAME ENet_Patch_Tests
    COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tools/tests/enet_patch_test.py"
      --cmake "${CMAKE_COMMAND}" --generator "${CMAKE_GENERATOR}" --enet "${TESSERY_ENET_DIR}")
  add_test(NAME Apt_Sources_Tests COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tools/tests/apt_sources_test.py")
  set_tests_properties(ENet_Patch_Tests Apt_Sources_Tests PROPERTIES LABELS "fresh;unit" TIMEOUT 120)
  set_tests_properties(Check_Header_Sources_Tests PROPERTIES LABELS "fresh;keep;unit" TIMEOUT 120)
  # About fifty runs of the script, each starting a score of stand-ins: in three shards side by side.
  set(_fresh_root_tests "")
  foreach(_shard 1 2 3)
    add_test(NAME Fresh_Root_Tests_${_shard}_of_3
      COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tools/tests/fresh_root_test.py" --shard ${_shard}/3)
    list(APPEND _fresh_root_tests Fresh_Root_Tests_${_shard}_of_3)
  endforeach()
  add_test(NAME Build_Commit_Script_Tests
    COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tools/tests/build_commit_test.py" --cmake "${CMAKE_COMMAND}")
  set_tests_properties(Build_Commit_Script_Tests PROPERTIES LABELS "keep;unit" TIMEOUT 120)
  set_tests_properties(${_fresh_root_tests} PROPERTIES LABELS "guard;keep;named;unit" TIMEOUT 600)
endif()

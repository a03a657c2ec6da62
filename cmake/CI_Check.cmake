# What this build holds as CI runs it (tools/tests/ci_build_test.py): every test guarded within
# 600 s, and every program it builds run by the build or its tests.
tessery_test_selected(_ci_check_selected ci2 unit)
if(_ci_check_selected)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME CI_Build_Tests COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tools/tests/ci_build_test.py"
    --build "${CMAKE_BINARY_DIR}" --ctest "${CMAKE_CTEST_COMMAND}" --ninja "${CMAKE_MAKE_PROGRAM}")
  set_tests_properties(CI_Build_Tests PROPERTIES LABELS "ci2;unit" TIMEOUT 300)
endif()

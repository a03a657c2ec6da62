# The layer check: no include of the game code runs from a lower layer to a higher one unless
# tools/layer_exceptions.txt lists it (ranks in tools/layers.txt), and the layout table of
# docs/layout.md names every folder of the game code in its rank and library; and the check's own tests.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME Game_Layer_Check
  COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tools/check_layers.py" --root "${CMAKE_SOURCE_DIR}/Game/Code"
    --layers "${CMAKE_SOURCE_DIR}/tools/layers.txt" --exceptions "${CMAKE_SOURCE_DIR}/tools/layer_exceptions.txt"
    --readme "${CMAKE_SOURCE_DIR}/docs/layout.md")
add_test(NAME Layer_Check_Tests COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tools/tests/check_layers_test.py")
set_tests_properties(Game_Layer_Check PROPERTIES LABELS house TIMEOUT 120)
set_tests_properties(Layer_Check_Tests PROPERTIES LABELS "house;house2" TIMEOUT 120)
# The layer link checks (cmake/Layer_Link_Check.cmake) on a scratch project of two layers.
add_test(NAME Layer_Link_Check_Tests COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tools/tests/layer_link_check_test.py"
  --cmake "${CMAKE_COMMAND}" --generator "${CMAKE_GENERATOR}")
set_tests_properties(Layer_Link_Check_Tests PROPERTIES LABELS "house2;unit" TIMEOUT 300)
# How the game's CMake reads tools/layers.txt (cmake/Game_Layers.cmake), on scratch trees.
add_test(NAME Game_Layers_Cmake_Tests COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tools/tests/game_layers_cmake_test.py"
  --cmake "${CMAKE_COMMAND}")
set_tests_properties(Game_Layers_Cmake_Tests PROPERTIES LABELS "house2;unit" TIMEOUT 120)
# The README's and docs/' commands, variables, options and links against the tree (the packer is
# asked for its --help).
add_test(NAME Docs_Commands_Tests COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tools/tests/docs_commands_test.py"
  --pack "$<TARGET_FILE:tessery_pack>")
set_tests_properties(Docs_Commands_Tests PROPERTIES LABELS "house2;unit" TIMEOUT 120)

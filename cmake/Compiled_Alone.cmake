# Sources compiled alone rather than in their folder's batch (cmake/Tessery.cmake): each repeats a
# file-local name of another source in its folder. The list shrinks as such names are made the
# file's own or moved into one shared place.
set(TESSERY_COMPILED_ALONE
  Game/Code/Game/Entities/Actors/Tests/Actor_Enemy_Path_Test.cpp
  Game/Code/Game/Entities/Actors/Tests/Entity_Generator_Test.cpp
  Game/Code/Game/Entities/Bosses/Tests/Boss_Golem_Test.cpp
  Game/Code/Game/Entities/Bosses/Tests/Boss_Golem_Weapon_Test.cpp
  Game/Code/Game/Entities/Bosses/Tests/Bosses2/Boss_Dragon_Test.cpp
  Game/Code/Game/Entities/Bosses/Tests/Bosses2/Boss_Shaman_Test.cpp
  Game/Code/Game/Entities/Bosses/Tests/Bosses2/Chaos_Parts_Test.cpp
  Game/Code/Game/Entities/Bosses/Tests/Bosses4/Chaos_Wheel_Script_Test.cpp
  Game/Code/Game/Entities/Level_Obj_Defs/Tests/Pickups/Challenge_Test.cpp
  Game/Code/Game/Entities/Level_Obj_Defs/Tests/Pickups/Checkpoint_Test.cpp
  Game/Code/Game/Entities/Level_Obj_Defs/Tests/Pickups/Collectable_Test.cpp
  Game/Code/Game/Entities/Level_Obj_Defs/Tests/Pickups/Debris_Test.cpp
  Game/Code/Game/Entities/Level_Obj_Defs/Tests/Pickups/Rock_Test.cpp
  Game/Code/Game/Entities/Tests/Enemies/Enemy_Effects_Test.cpp
  Game/Code/Game/Entities/Tests/Enemies/Enemy_Rewards_Test.cpp
  Game/Code/Game/Entities/Tests/Enemies/Enemy_Scene_Test.cpp
  Game/Code/Game/Entities/Tests/Level_Object_Base_Test.cpp
  Game/Code/Network/Lockstep/Tests/Network_Synchronizer_Test.cpp
  Game/Code/Network/Lockstep/Tests/Online_Matching_Test.cpp
  Game/Code/Views/Tests/Shader_Effect_Script_Test.cpp
  Game/Data/Tests/Settings_Gamma_Frame_Test.cpp
)
# A source that writes the build's date and time into the program (__DATE__, __TIME__) never comes
# from the compiler cache: compiled alone, it misses by itself rather than with a batch of ten.
list(APPEND TESSERY_COMPILED_ALONE libs/Ombrelite/Impl/Engine/Sys_Info.cpp)

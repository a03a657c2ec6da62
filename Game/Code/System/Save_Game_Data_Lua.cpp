// The game variables script and the SERIALIZED_GLOBAL functions of the saved world state.
#include "System/Save_Game_Data_Impl.h"

// Scripting is not part of the build yet: no script-declared globals.
void Save_Game_Data_Impl::Run_Game_Variables_Script() {}

void Save_Game_Data_Impl::Register_Lua_Functions(JQZ_Ombrelite_Jul_2007::Script_Instance*) {}

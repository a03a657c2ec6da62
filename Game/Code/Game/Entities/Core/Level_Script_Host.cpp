// Level_Script_Host: the level a script function acts for, from the instance that runs it.
#include "Game/Entities/Core/Level_Script_Host.h"

#include "Scripting/Script_Instance.h"

Level_Services* Script_Level(JQZ_Ombrelite_Jul_2007::Script_Instance* instance)
{
    const auto* host = dynamic_cast<const Level_Script_Host*>(instance);
    return host != nullptr ? host->Get_Script_Level() : nullptr;
}

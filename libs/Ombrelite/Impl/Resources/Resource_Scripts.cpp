// The resource sets' script requests, until the scripting service is part of the build.
#include "Resource_Scripts.h"

#include "Core/Log.h"

namespace JQZ_Ombrelite_Jul_2007 {

void Request_Resource_Script(Stream&, JQZ_ORVO::u32 file_id)
{
    JQZ_LOG_ERROR("Cannot request script %d: no scripting service.", static_cast<int>(file_id));
}

bool Resource_Scripts_Pending() { return false; }

} // namespace JQZ_Ombrelite_Jul_2007

// The resource sets' script requests, through the scripting service.
#include "Resource_Scripts.h"

#include "Core/Log.h"
#include "Scripting/Scripting.h"

namespace JQZ_Ombrelite_Jul_2007 {

// Forwards script requests to the scripting service and reports whether it still has loads
// pending.
void Request_Resource_Script(Stream& stream, JQZ_ORVO::u32 file_id)
{
    Scripting* scripting = Scripting::Instance();
    if (!scripting) {
        JQZ_LOG_ERROR("Cannot request script %d: no scripting service.", static_cast<int>(file_id));
        return;
    }
    scripting->Request_Script(&stream, file_id);
}

bool Resource_Scripts_Pending()
{
    Scripting* scripting = Scripting::Instance();
    // Without a service nothing counts as pending, so a caller that waits on this is not held up.
    return scripting && scripting->Has_Pending_Loads();
}

} // namespace JQZ_Ombrelite_Jul_2007

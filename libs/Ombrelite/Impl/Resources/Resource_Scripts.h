// The resource sets' way to the scripting service: script requests and their pending state.
#pragma once

#include "Base/Types.h"

namespace JQZ_Ombrelite_Jul_2007 {

class Stream;

/// Asks the scripting service to read the script with the file id from stream.
void Request_Resource_Script(Stream& stream, JQZ_ORVO::u32 file_id);
/// True while the scripting service has reads that have not completed.
bool Resource_Scripts_Pending();

} // namespace JQZ_Ombrelite_Jul_2007

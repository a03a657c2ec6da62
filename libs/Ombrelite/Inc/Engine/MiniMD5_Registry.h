// MiniMD5_Registry: the singleton that would turn minimd5 ids back into names; it keeps none.
#pragma once

#include "Containers/Global_Singleton.h"
#include "Containers/Owner_Ptr.h"
#include "Core/MiniMD5.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// Names of minimd5 ids, for debug output.
class MiniMD5_Registry : public JQZ_ORVO::Global_Singleton<MiniMD5_Registry> {
public:
    ~MiniMD5_Registry() override = default;
    /// The name of id, or fallback when it is not known (this system knows none).
    virtual const char* Get_Name(JQZ_Core_Dec_2005::MiniMD5_Id id, const char* fallback) = 0;
};

/// Creates the registry into out; it becomes the singleton.
void Create_MiniMD5_Registry(JQZ_ORVO::Owner_Ptr<MiniMD5_Registry>& out);

/// The name of id for a log line: the registry's, with the id in hex (written into hex) as its
/// fallback; the hex alone when there is no registry.
const char* Name_For_Log(JQZ_Core_Dec_2005::MiniMD5_Id id, char (&hex)[16]);

} // namespace JQZ_Ombrelite_Jul_2007

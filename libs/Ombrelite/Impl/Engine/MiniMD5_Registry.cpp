// The minimd5 registry of this system: names are not kept, so every id gives the fallback.
#include "Engine/MiniMD5_Registry.h"

#include <cstdio>

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

class MiniMD5_Registry_Impl final : public MiniMD5_Registry {
public:
    const char* Get_Name(JQZ_Core_Dec_2005::MiniMD5_Id, const char* fallback) override { return fallback; }
};

} // namespace

void Create_MiniMD5_Registry(JQZ_ORVO::Owner_Ptr<MiniMD5_Registry>& out)
{
    out.Reset(new MiniMD5_Registry_Impl);
}

const char* Name_For_Log(JQZ_Core_Dec_2005::MiniMD5_Id id, char (&hex)[16])
{
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(id));
    MiniMD5_Registry* registry = MiniMD5_Registry::Instance();
    return registry != nullptr ? registry->Get_Name(id, hex) : hex;
}

} // namespace JQZ_Ombrelite_Jul_2007

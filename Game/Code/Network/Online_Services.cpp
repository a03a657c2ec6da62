// Online services: no session is ever opened until the lobby screens exist, so matching reports
// no online game.
#include "Network/Online_Services.h"

namespace {

class Online_Matching_Local final : public Online_Matching_Steam {
public:
    JQZ_ORVO::u32 Get_Current_Player_Cnt() const override { return 0; }
    void Update(float) override {}
};

} // namespace

void Create_Online_Matching_Steam(JQZ_ORVO::Owner_Ptr<Online_Matching_Steam>& out)
{
    out.Reset(new Online_Matching_Local);
}

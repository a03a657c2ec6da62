// Online services: the rankings and achievements stand-ins, and the game's online matching.
#include "Network/Online_Services.h"

namespace {

class Online_Rankings_Steam final : public Online_Rankings {
public:
    void Update(float) override {}
};

class Achievements_Steam final : public Achievements {};

} // namespace

void Create_Online_Rankings(JQZ_ORVO::Owner_Ptr<Online_Rankings>& out) { out.Reset(new Online_Rankings_Steam); }
void Create_Achievements(JQZ_ORVO::Owner_Ptr<Achievements>& out) { out.Reset(new Achievements_Steam); }
void Create_Online_Matching_Steam(JQZ_ORVO::Owner_Ptr<Online_Matching_Steam>& out)
{
    out.Reset(new Online_Matching_Steam);
}

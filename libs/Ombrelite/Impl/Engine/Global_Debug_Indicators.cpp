// The debug indicators of this system: every request is accepted and nothing is drawn.
#include "Engine/Global_Debug_Indicators.h"

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

class Global_Debug_Indicators_Impl final : public Global_Debug_Indicators {
public:
    void Begin() override {}
    void End() override {}
    void Draw_Arrow(const JQZ_ORVO::Vec3&, const JQZ_ORVO::Vec3&, float, const JQZ_ORVO::Vec3&, float) override {}
    void Draw_Sphere(const JQZ_ORVO::Vec3&, float, const JQZ_ORVO::Vec3&) override {}
};

} // namespace

void Create_Global_Debug_Indicators(JQZ_ORVO::Owner_Ptr<Global_Debug_Indicators>& out)
{
    out.Reset(new Global_Debug_Indicators_Impl);
}

} // namespace JQZ_Ombrelite_Jul_2007

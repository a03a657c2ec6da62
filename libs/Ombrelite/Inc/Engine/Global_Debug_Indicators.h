// Global_Debug_Indicators: the singleton through which game code asks for debug arrows and spheres.
#pragma once

#include "Containers/Global_Singleton.h"
#include "Containers/Owner_Ptr.h"
#include "K_Olva/Vec3.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// Debug shapes requested during a logic step; this system draws none of them.
class Global_Debug_Indicators : public JQZ_ORVO::Global_Singleton<Global_Debug_Indicators> {
public:
    ~Global_Debug_Indicators() override = default;
    /// Starts a logic step's indicators.
    virtual void Begin() = 0;
    /// Ends a logic step's indicators.
    virtual void End() = 0;
    /// An arrow from origin along direction with the head size, colour and a weight (1.0 from callers).
    virtual void Draw_Arrow(const JQZ_ORVO::Vec3& origin, const JQZ_ORVO::Vec3& direction, float size,
                            const JQZ_ORVO::Vec3& colour, float weight) = 0;
    /// A sphere at centre with radius and colour.
    virtual void Draw_Sphere(const JQZ_ORVO::Vec3& centre, float radius, const JQZ_ORVO::Vec3& colour) = 0;
};

/// Creates the indicators (which draw nothing) into out; they become the singleton.
void Create_Global_Debug_Indicators(JQZ_ORVO::Owner_Ptr<Global_Debug_Indicators>& out);

} // namespace JQZ_Ombrelite_Jul_2007

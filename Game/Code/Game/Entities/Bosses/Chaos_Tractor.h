// Chaos_Tractor: what the arena's turntable and the chaos boss ask of the beam that carries
// fallen players back onto a platform.
#pragma once

#include "Base/Types.h"
#include "K_Olva/Vec2.h"

class Chaos_Tractor {
public:
    virtual ~Chaos_Tractor() = default;

    virtual void Reset() = 0;
    /// Where players fly to before a landing point is chosen, and how near they must come.
    virtual void Set_Centre(const JQZ_ORVO::Vec2& centre, float radius) = 0;
    /// Switching off drops every carried player at once.
    virtual void Set_Active(bool active) = 0;
    /// Whether player index is held by the beam.
    virtual bool Is_Active(JQZ_ORVO::u32 player) const = 0;
    /// Takes a player not yet held; it hangs where it is for wait seconds, then flies.
    virtual void Capture(JQZ_ORVO::u32 player, float wait) = 0;
    /// Moves every held player towards the nearest of count landing points.
    virtual void Update(float dt, const JQZ_ORVO::Vec2* landing, JQZ_ORVO::u32 count) = 0;
};

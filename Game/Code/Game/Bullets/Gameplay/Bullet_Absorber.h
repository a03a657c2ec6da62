// Bullet_Absorber: what the bullet manager asks of the player's shield that catches bullets.
#pragma once

#include "Base/Types.h"
#include "K_Olva/Vec2.h"

/// A catcher of bullets (the player's shield special). Main thread only.
class Bullet_Absorber {
public:
    virtual ~Bullet_Absorber() = default;
    /// A caught bullet has arrived.
    virtual void Absorb_One() = 0;
    /// False once the shield catches no more; the manager then forgets it.
    virtual bool Is_Active() const = 0;
    /// The bullets caught by one check.
    virtual void Add_To_Total(JQZ_ORVO::u32 count) = 0;
    virtual JQZ_ORVO::Vec2 Get_Position() const = 0;
    virtual float Get_Radius() const = 0;
};

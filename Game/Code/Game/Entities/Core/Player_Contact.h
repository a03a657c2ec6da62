// Player_Contact: what the world's bullets and enemies do to a player character; the player kind
// implements it.
#pragma once

#include "Base/Types.h"
#include "K_Olva/Vec2.h"

class Collision_Object;
struct Player_Hit_Result;

class Player_Contact {
public:
    /// Position plus the eased centre offset.
    virtual JQZ_ORVO::Vec2 Get_Center_Pos() const = 0;
    /// Examines every entity overlapping hit_box and applies the running attack's hits.
    virtual void Hit_Pass(Player_Hit_Result& result, Collision_Object& hit_box, JQZ_ORVO::u32 initial_kind) = 0;
    /// A bullet of the character's own polarity was absorbed at point.
    virtual void Show_Absorb_At(const JQZ_ORVO::Vec2& point) = 0;
    /// Balls of flow (or health) that fly from position to the character.
    virtual void Spawn_Attracted_Balls(JQZ_ORVO::u32 count, const JQZ_ORVO::Vec2& position, bool health) = 0;

protected:
    ~Player_Contact() = default;
};

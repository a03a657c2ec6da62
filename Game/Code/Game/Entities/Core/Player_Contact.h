// Player_Contact: what the world's bullets and enemies do to a player character; the player kind
// implements it.
#pragma once

#include "Base/Types.h"
#include "K_Olva/Vec2.h"

class Collision_Object;
class Entity_Base;

/// What a hit pass found (filled by the character's Hit_Pass).
struct Player_Hit_Result {
    enum Kind : JQZ_ORVO::u32 { kind_wall = 0, kind_blocked = 1, kind_damaged = 2, kind_nothing = 3 };
    JQZ_ORVO::u8 m_registered = 0;
    JQZ_ORVO::u8 m_hit_pause = 0;
    JQZ_ORVO::u8 m_strong = 0;
    JQZ_ORVO::u32 m_kind = kind_nothing;
    JQZ_ORVO::Vec2 m_hit_pos = {0.0f, 0.0f};

    void Clear(JQZ_ORVO::u32 kind)
    {
        m_registered = m_hit_pause = m_strong = 0;
        m_kind = kind;
        m_hit_pos = {0.0f, 0.0f};
    }
};

class Player_Contact {
public:
    /// The character as an entity (position, health, alignment, ids).
    virtual Entity_Base& Get_Contact_Entity() = 0;
    virtual const Entity_Base& Get_Contact_Entity() const = 0;
    /// Position plus the eased centre offset.
    virtual JQZ_ORVO::Vec2 Get_Center_Pos() const = 0;
    /// Examines every entity overlapping hit_box and applies the running attack's hits.
    virtual void Hit_Pass(Player_Hit_Result& result, Collision_Object& hit_box, JQZ_ORVO::u32 initial_kind) = 0;
    /// A bullet of the character's own polarity was absorbed at point.
    virtual void Show_Absorb_At(const JQZ_ORVO::Vec2& point) = 0;
    /// Balls of flow (or health) that fly from position to the character.
    virtual void Spawn_Attracted_Balls(JQZ_ORVO::u32 count, const JQZ_ORVO::Vec2& position, bool health) = 0;
    /// The character holds any of the ability bits.
    virtual bool Has_Ability(JQZ_ORVO::u32 bit) const = 0;
    /// The character fights with the special weapon (its good hits look their own).
    virtual bool Has_Turbo_Weapon() const = 0;

protected:
    ~Player_Contact() = default;
};

/// The entity of a player character, null for none.
inline Entity_Base* Contact_Entity(Player_Contact* player) { return player != nullptr ? &player->Get_Contact_Entity() : nullptr; }

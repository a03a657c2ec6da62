// Bullet_Player_Hits: bullets and beams against the players: absorbed by a player of their own
// polarity, hurting one of the other; a beam of the player side hitting what its box overlaps.
#pragma once

#include "BV/AA_Box_2D.h"
#include "Base/Types.h"

class Bullet_Entity;
class Bullet_Manager;
class Particle_Manager;
class Player_Contact;

/// The players one barrage's bullets test in one step.
class Bullet_Player_Hits {
public:
    /// Every live player, and those near the barrage's bullet box.
    Bullet_Player_Hits(Bullet_Manager& manager, const JQZ_ORVO::AA_Box_2D& bullet_box);

    /// One moved, alive, started bullet against the players (the step's part 4).
    void Test(Bullet_Entity& bullet);

    JQZ_ORVO::u32 Get_Near_Count() const { return m_near_cnt; }

private:
    Particle_Manager* Particles() const;
    void Beam_Of_Player(Bullet_Entity& bullet);
    /// True when the bullet (or beam) hit player; the beam may have been shortened.
    bool Hit_Test(Bullet_Entity& bullet, Player_Contact& player, JQZ_ORVO::Vec2& hit_point);
    void Hit(Bullet_Entity& bullet, Player_Contact& player, const JQZ_ORVO::Vec2& hit_point);

    Bullet_Manager& m_manager;
    Player_Contact* m_live[2] = {};
    JQZ_ORVO::u32 m_live_cnt = 0;
    Player_Contact* m_near[2] = {};
    JQZ_ORVO::u32 m_near_cnt = 0;
};

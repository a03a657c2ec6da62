// Player_Gfx: the player's own effects (sword trail, cloth, flow aura, bullet hit flash) made in the
// gameplay level and hung on the figure's bones by name.
#pragma once

#include "Game/Gfx_Effects/Bullet_Hit_Flash.h"
#include "Game/Gfx_Effects/Flow_Aura.h"
#include "Game/Gfx_Effects/Player_Cloth.h"
#include "Game/Gfx_Effects/Sword_Trail.h"

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "K_Olva/Vec2.h"

class Flow_Group_Visualizer;
class Protoscene_Helper;
struct Level_Services;

/// What the player's state asks of its effects this frame.
struct Player_Gfx_Look {
    /// 0 hides the sword trail (no blade is swung).
    float trail_intensity = 0.0f;
    /// The blade feeds the smite strip instead of its flow's.
    bool smite = false;
    /// The aura's spark size factor (1 in normal play) and its mode (Flow_Aura::Mode).
    float aura_size = 1.0f;
    JQZ_ORVO::u32 aura_mode = 0;
};

class Player_Gfx {
public:
    /// The bone whose joint and y axis are the blade's hilt and direction.
    static constexpr const char* sword_bone = "sword";

    /// Makes the effects in level's gameplay level as it is now (without one they keep their state
    /// but draw nothing).
    explicit Player_Gfx(const Level_Services* level);
    ~Player_Gfx();
    Player_Gfx(const Player_Gfx&) = delete;
    Player_Gfx& operator=(const Player_Gfx&) = delete;

    /// Gives the pickup balls their trails' mesh in the same level.
    void Create_Ball_Trails(Flow_Group_Visualizer& balls);
    /// One frame of the player at position with flow (-1, 0, 1) on its figure (null: none yet).
    void Update(float dt, JQZ_ORVO::s32 flow, const Protoscene_Helper* proto, const JQZ_ORVO::Vec2& position,
                const Player_Gfx_Look& look);
    /// One more sample of the sword trail, a 1/60 s step of it, from the figure's blade as it is
    /// now (a swing begun or a first hit landed between frames); nothing without a figure.
    void Advance_Sword_Trail(JQZ_ORVO::s32 flow, const Protoscene_Helper* proto, const JQZ_ORVO::Vec2& position,
                             const Player_Gfx_Look& look);
    /// Makes the sword trail the turbo one or the plain one again; its samples start afresh.
    void Set_Turbo(bool turbo);
    /// The cloth takes the figure's colour pair (multiply, add).
    void Set_Tint(const float multiply[4], const float add[4]);
    /// Shows or hides the cloth and the aura with the figure.
    void Set_Visible(bool visible);
    Bullet_Hit_Flash& Get_Hit_Flash() { return *m_hit_flash; }
    const Bullet_Hit_Flash& Get_Hit_Flash() const { return *m_hit_flash; }
    const Sword_Trail& Get_Sword_Trail() const { return *m_sword_trail; }
    const Player_Cloth& Get_Cloth() const { return *m_cloth; }
    const Flow_Aura& Get_Aura() const { return *m_aura; }

private:
    void Update_Sword_Trail(float dt, JQZ_ORVO::s32 flow, const Protoscene_Helper& proto, const JQZ_ORVO::Vec2& position,
                            const Player_Gfx_Look& look);

    /// The level whose render world the effects' meshes go into.
    const Level_Services* m_level;
    JQZ_ORVO::Owner_Ptr<Sword_Trail> m_sword_trail;
    JQZ_ORVO::Owner_Ptr<Player_Cloth> m_cloth;
    JQZ_ORVO::Owner_Ptr<Flow_Aura> m_aura;
    JQZ_ORVO::Owner_Ptr<Bullet_Hit_Flash> m_hit_flash;
    JQZ_ORVO::s32 m_flow = 0;
    bool m_colour_set = false;
    bool m_missing_sword_told = false;
};

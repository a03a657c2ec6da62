// Player_Bullet_Absorber: the shield special's catcher of bullets; what it absorbs, out of 30, is
// the charge of the burst that follows.
#pragma once

#include "Game/Bullets/Gameplay/Bullet_Absorber.h"

#include "Containers/Ref_Counted.h"
#include "Particles/Particle_System.h"

class Entity_State_Visitor;
class Protoscene_Helper;
struct Level_Services;

/// One per character, owned by it. Start hands it to the bullet manager, which catches the bullets
/// in reach while it is active and calls Absorb_One as each reaches the shield.
class Player_Bullet_Absorber : public Bullet_Absorber {
public:
    /// Bullets that make a full burst.
    static constexpr JQZ_ORVO::u32 full_count = 30;
    static constexpr float catch_radius = 12.0f;

    /// The shield's scene comes from level's scene source (none without a level).
    explicit Player_Bullet_Absorber(const Level_Services* level);
    ~Player_Bullet_Absorber() override;
    Player_Bullet_Absorber(const Player_Bullet_Absorber&) = delete;
    Player_Bullet_Absorber& operator=(const Player_Bullet_Absorber&) = delete;

    void Start(const Level_Services* level, const JQZ_ORVO::Vec2& position);
    void Update(const JQZ_ORVO::Vec2& position, float dt);
    void Stop();

    // Bullet_Absorber.
    void Absorb_One() override;
    bool Is_Active() const override { return m_active != 0; }
    void Add_To_Total(JQZ_ORVO::u32 count) override { m_absorbed_cnt_total += count; }
    JQZ_ORVO::Vec2 Get_Position() const override { return m_position; }
    float Get_Radius() const override { return catch_radius; }

    float Get_Progress() const { return m_progress; }
    bool Is_Done() const { return m_done != 0; }
    float Get_Time() const { return m_time; }
    JQZ_ORVO::u32 Get_Absorbed() const { return m_absorbed_cnt; }
    JQZ_ORVO::u32 Get_Caught() const { return m_absorbed_cnt_total; }
    /// Offers the absorber's deterministic members (the owner's visitor).
    void Visit_State(Entity_State_Visitor& visitor) const;

private:
    void Place_Shield(float scale, float tint);

    JQZ_ORVO::u8 m_active = 1;
    JQZ_ORVO::Vec2 m_position = {0.0f, 0.0f};
    JQZ_ORVO::u32 m_absorbed_cnt_total = 0;
    JQZ_ORVO::u32 m_absorbed_cnt = 0;
    /// The level of the last start, whose bullet manager catches for the shield.
    const Level_Services* m_level = nullptr;
    float m_progress = 0.0f;
    float m_time = 0.0f;
    JQZ_ORVO::u8 m_done = 0;
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance> m_absorb_pfx;
    JQZ_ORVO::Ref_Ptr<Protoscene_Helper> m_shield;
};

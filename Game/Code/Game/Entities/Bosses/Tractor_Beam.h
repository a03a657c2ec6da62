// Tractor_Beam: carries captured players through the air to the nearest of a set of landing points.
// Its owner captures the players, sets the centre and capture radius, and hands it the landing
// points every frame.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "Game/Entities/Bosses/Chaos_Tractor.h"
#include "K_Olva/Vec2.h"

namespace JQZ_Ombrelite_Jul_2007 {
class Particle_Effect_Instance;
}

struct Level_Services;

class Tractor_Beam final : public Chaos_Tractor {
public:
    static constexpr JQZ_ORVO::u32 max_players = 2;
    enum State : JQZ_ORVO::s32 { state_idle = 0, state_carried = 1, state_starting = 2, state_waiting = 3 };

    struct Record {
        JQZ_ORVO::u32 reserved = 0;
        JQZ_ORVO::Vec2 ball = {0.0f, 0.0f};
        JQZ_ORVO::Vec2 direction = {0.0f, 0.0f};
        JQZ_ORVO::s32 platform = -1;
        JQZ_ORVO::s32 state = state_idle;
        JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance> effect;
        bool wait_first = false;
        float wait_time = 0.0f;
        float wait_duration = 0.0f;
    };

    Tractor_Beam() = default;
    ~Tractor_Beam() override;
    Tractor_Beam(const Tractor_Beam&) = delete;
    Tractor_Beam& operator=(const Tractor_Beam&) = delete;

    void Reset() override;
    void Set_Centre(const JQZ_ORVO::Vec2& centre, float radius) override;
    /// Deactivating drops every carried player at once, solid again.
    void Set_Active(bool active) override;
    bool Is_Active() const { return m_active; }
    /// Whether player index is held by the beam.
    bool Is_Active(JQZ_ORVO::u32 player) const override;
    /// Takes a player not yet held; it hangs where it is for wait seconds, then flies.
    void Capture(JQZ_ORVO::u32 player, float wait) override;
    /// Moves every held player; landing holds count points.
    void Update(float dt, const JQZ_ORVO::Vec2* landing, JQZ_ORVO::u32 count) override;

    const Record& Get_Record(JQZ_ORVO::u32 player) const { return m_records[player]; }
    /// The level whose players the beam carries (null: none).
    void Set_Level(const Level_Services* level) { m_level = level; }

    float m_radius = 0.0f;
    JQZ_ORVO::Vec2 m_centre = {0.0f, 0.0f};

private:
    void Release(JQZ_ORVO::u32 player, bool blink);

    Record m_records[max_players];
    bool m_active = false;
    const Level_Services* m_level = nullptr;
};

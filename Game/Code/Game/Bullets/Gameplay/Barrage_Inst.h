// Barrage_Inst: one running barrage: its wave, its repeats, its timed events and its end.
#pragma once

#include "Game/Bullets/Gameplay/Bullet_Entity.h"
#include "Game/Bullets/Resources/Barrage_Def.h"

#include "BV/AA_Box_2D.h"
#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "K_Olva/Vec2.h"

class Bullet_Absorber;
class Bullet_Manager;

/// The request that starts a barrage.
struct Barrage_Spawn {
    JQZ_ORVO::s32 m_key = -1;             ///< family for barrage_death; -1 = the barrage's own id
    JQZ_ORVO::u32 m_owner_id = 0xFFFFFFFFu;
    JQZ_ORVO::Vec2 m_position{0.0f, 0.0f};
    float m_direction = 0.0f;             ///< degrees
    JQZ_ORVO::u32 m_def_id = 0;
    JQZ_ORVO::s32 m_variant = 0;
    bool m_root = true;
    JQZ_ORVO::s32 m_align_request = 4;    ///< 4 = the definition's own
    JQZ_ORVO::s32 m_owner_side = 0;
    /// A definition nested in a spawn event (not in the registry); null = look m_def_id up.
    JQZ_ORVO::Ref_Ptr<Barrage_Def> m_def;
};

/// One running barrage, owned and recycled by the Bullet_Manager. Main thread only.
class Barrage_Inst {
public:
    static constexpr JQZ_ORVO::u32 max_bullets = Barrage_Def::max_bullets;

    explicit Barrage_Inst(Bullet_Manager& manager) : m_manager(manager) {}
    Barrage_Inst(const Barrage_Inst&) = delete;
    Barrage_Inst& operator=(const Barrage_Inst&) = delete;

    /// Starts the barrage and fires its first wave; false (nothing started) without a definition.
    bool Init(JQZ_ORVO::u32 id, const Barrage_Spawn& record);
    /// Repeats and the barrage's timed events; spawns go to the manager's list.
    void Step(float dt);
    /// The bullets' step, then the end test.
    void Update(float dt);
    void Mark_For_Death(JQZ_ORVO::u32 kill_type, bool kill_bullets);
    void Kill() { Mark_For_Death(Bullet_Status::killed, true); }
    void Update_Bullet_Targets(const JQZ_ORVO::Vec2& position, float angle);
    JQZ_ORVO::u32 Count_For(Bullet_Absorber& absorber);
    bool Has_Live_Bullets() const;
    /// The box around the live bullets (the first always counts), grown by margin / 2 on every side.
    JQZ_ORVO::AA_Box_2D Get_Bullet_Box(float margin) const;
    void Release_Bullets();
    /// Kills every waiting-free, uncaught live bullet (mode 0) or every caught one (mode 1).
    void Kill_Bullets_Of_Mode(JQZ_ORVO::s32 mode);

    JQZ_ORVO::u32 Get_Id() const { return m_id; }
    /// The family id: the key, or the own id when the key is -1.
    JQZ_ORVO::u32 Get_Family() const { return m_key == -1 ? m_id : static_cast<JQZ_ORVO::u32>(m_key); }
    bool Is_Alive() const { return m_alive; }
    bool Is_Root() const { return m_root; }
    bool Is_Marked() const { return m_marked; }
    const Barrage_Def* Get_Def() const { return m_def.Get(); }
    float Get_Initial_Dir() const { return m_initial_dir; }
    JQZ_ORVO::s32 Get_Alignment() const { return m_alignment; }
    JQZ_ORVO::u32 Get_Bullet_Count() const { return m_bullet_count; }
    const Bullet_Ref& Get_Bullet(JQZ_ORVO::u32 i) const { return m_bullets[i]; }

private:
    void Spawn_Wave();
    void Apply_Event(const Barrage_Def_Event& event, Bullet_Entity& bullet);
    void Spawn_Nested(const Barrage_Def& nested, const JQZ_ORVO::Vec2& position, float direction_rad, JQZ_ORVO::s32 key);
    bool More_Repeats() const;
    /// The beam ends where level geometry crosses it.
    void Shorten_Beam_At_Level(Bullet_Entity& bullet);
    /// An enemy-side beam against what it overlaps: breakables and the spider boss's weak point.
    void Beam_Hits_Objects(Bullet_Entity& bullet);

    Bullet_Manager& m_manager;
    JQZ_ORVO::Ref_Ptr<Barrage_Def> m_def;
    Bullet_Template m_template;
    bool m_initialised = false;
    bool m_marked = false;
    JQZ_ORVO::s32 m_owner_side = 0;
    JQZ_ORVO::s32 m_alignment = 0;
    bool m_alive = false;
    bool m_root = false;
    bool m_spawner = false;
    float m_event_timer = 0.0f;
    JQZ_ORVO::s32 m_next_event = -1;
    JQZ_ORVO::u32 m_id = 0;
    JQZ_ORVO::s32 m_repeat_counter = 1;
    float m_repeat_timer = 0.0f;
    float m_repeat_dir = 0.0f;
    JQZ_ORVO::u32 m_owner_id = 0;
    JQZ_ORVO::Vec2 m_origin{0.0f, 0.0f};
    float m_initial_dir = 0.0f;
    Bullet_Ref m_bullets[max_bullets] = {};
    JQZ_ORVO::u32 m_bullet_count = 0;
    JQZ_ORVO::s32 m_key = -1;
    JQZ_ORVO::s32 m_variant = 0;
};

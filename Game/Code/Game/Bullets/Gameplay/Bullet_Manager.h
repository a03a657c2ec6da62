// Bullet_Manager: the level's barrages and bullets, their pools, and the bullet graphics.
#pragma once

#include "Game/Bullets/Gameplay/Barrage_Inst.h"
#include "Game/Bullets/Gameplay/Bullet_Entity.h"
#include "Game/Bullets/Gameplay/Bullet_Gfx_Manager.h"
#include "Game/Bullets/Gameplay/Bullet_Pool.h"
#include "Game/Collision/Cast_Helper.h"
#include "Game/World/Viewport_Checker.h"

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Events/Event_Handler.h"
#include "Events/Event_Ids.h"
#include "K_Olva/Vec2.h"

#include <memory>
#include <vector>

class Bullet_Absorber;
class Collision_Manager;
class Entity_Base;
class Player_Contact;
class Player_Roster;
struct Level_Services;

/// Event 23: ends a barrage family; a kill word other than 0 kills its bullets too.
struct Barrage_Death_Event {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::barrage_death;
    JQZ_ORVO::u32 m_barrage_id;
    JQZ_ORVO::u32 m_kill_bullets;
};
static_assert(sizeof(Barrage_Death_Event) == 8, "barrage_death carries 8 bytes");

/// One per level, made by the game manager. Update runs once per gameplay step, Render once per
/// drawn frame. Main thread only.
class Bullet_Manager : private Game_Event_Handler<Barrage_Death_Event> {
public:
    static constexpr JQZ_ORVO::u32 max_bullets = 4096;
    using Entity_Pool = Bullet_Pool<Bullet_Entity, max_bullets>;
    using Data_Pool = Bullet_Pool<Bullet_Frequent_Data, max_bullets>;
    static constexpr JQZ_ORVO::u32 max_barrages = 1024;
    /// What Spawn_Barrage returns when no barrage was started.
    static constexpr JQZ_ORVO::u32 no_barrage = 0xFFFFFFFFu;
    enum Kill_Mode : JQZ_ORVO::s32 { kill_live_bullets = 0, kill_caught_bullets = 1, kill_barrages = 2 };

    /// collision is the level's world (null: no level collisions); gfx_flag comes from the renderer.
    explicit Bullet_Manager(Collision_Manager* collision = nullptr, JQZ_ORVO::u32 gfx_flag = 0);
    virtual ~Bullet_Manager();
    Bullet_Manager(const Bullet_Manager&) = delete;
    Bullet_Manager& operator=(const Bullet_Manager&) = delete;

    /// Starts a barrage of definition def_id at position, direction in degrees; its id, or
    /// no_barrage when it could not start.
    JQZ_ORVO::u32 Spawn_Barrage(const JQZ_ORVO::Vec2& position, float direction, JQZ_ORVO::u32 def_id,
                                JQZ_ORVO::s32 variant, bool root, const Entity_Base* owner,
                                JQZ_ORVO::s32 align_request);
    JQZ_ORVO::u32 Add_Barrage(const Barrage_Spawn& record);
    /// The active barrage of that id, or null (ids are never reused, so a stale id finds nothing).
    Barrage_Inst* Find_Barrage(JQZ_ORVO::u32 id) const;
    /// Kills by mode the bullets of every barrage below BEAM_PLAYER; the number of active barrages.
    JQZ_ORVO::u32 Kill_Bullets(JQZ_ORVO::s32 mode);
    /// A fresh bullet, or {null, null} with an error line when the pools are full.
    Bullet_Ref Spawn_Bullet();
    /// Sets up a spawned bullet from a barrage's template.
    void Init_Bullet(Bullet_Entity& bullet, const Bullet_Template& tmpl);
    void Release_Bullet(const Bullet_Ref& bullet);
    /// Makes absorber the shield that catches bullets and runs the catch at once.
    void Set_Counter_Target(Bullet_Absorber* absorber);
    Bullet_Absorber* Get_Counter_Target() const { return m_absorber; }
    /// One gameplay step; it also lists where the step left the bullets to draw.
    virtual void Update(float dt);
    /// Once per drawn frame: draws the bullets the last step listed (however many frames show
    /// one step) and keeps box as the visible box of the next steps.
    virtual void Render(float dt, const View_Box& box);
    /// The box the steps list bullets in (everything until the first frame or call).
    void Set_View_Box(const View_Box& box) { m_view_box = box; }
    /// Lists a bullet of this step at its place when it lies in the visible box; a full list
    /// logs a warning once per step.
    void Queue_Render(const Bullet_Frequent_Data& d, float scale)
    {
        // Every bullet of every step comes here: the common case stays in the caller.
        if (m_render_count >= Bullet_Gfx_Manager::max_entries) {
            Warn_Render_Full();
            return;
        }
        const View_Box& box = m_view_box;
        if (d.m_position.x >= box.min_x && d.m_position.x < box.max_x && d.m_position.y >= box.min_y &&
            d.m_position.y < box.max_y)
            m_render[m_render_count++] = {Get_Info(d).m_gfx_index, d.m_position.x, d.m_position.y, d.m_angle, scale};
    }
    /// The bullet's type row, without a call (the step reads it for every bullet it draws).
    const Bullet_Info& Get_Info(const Bullet_Frequent_Data& d) const { return m_info_rows[d.m_info_row]; }
    /// The bullets the last step listed.
    JQZ_ORVO::u32 Get_Step_Render_Count() const { return m_render_count; }
    const Bullet_Render_Entry& Get_Step_Render(JQZ_ORVO::u32 i) const { return m_render[i]; }
    /// A bullet that hurts no players, outside the level, against the spider boss's body: the
    /// boss takes the bullet's damage; true when it was hit.
    bool Hit_Spider_Boss(const Bullet_Entity& bullet);
    /// The level's enemy of item id item (type 54), or null.
    Entity_Base* Find_Enemy(JQZ_ORVO::u32 item) const;
    /// The level's entity of item id item, of any type, or null.
    Entity_Base* Find_Item(JQZ_ORVO::u32 item) const;
    /// Appends a barrage to start at the end of this step.
    void Queue_Spawn(const Barrage_Spawn& record);
    /// The live players' positions into out (at most 2); their count.
    virtual JQZ_ORVO::u32 Get_Player_Positions(JQZ_ORVO::Vec2 out[2]) const;
    /// The players bullets hit: those of players, else the running game's.
    void Set_Players(Player_Roster* players) { m_players = players; }
    /// The level the bullets fly in (its players when none are set).
    void Set_Level(Level_Services* level) { m_level = level; }
    Level_Services* Get_Level() const { return m_level; }
    const Level_Services* Get_Level_Services() const { return m_level; }
    /// Player i (0 or 1), or null.
    Player_Contact* Get_Player(JQZ_ORVO::u32 i) const;

    void Set_Level_Collision(bool on) { m_level_collision = on; }
    bool Is_Level_Collision_On() const { return m_level_collision; }
    Collision_Manager* Get_Collision() const { return m_collision; }
    Cast_Helper& Get_Level_Cast() { return m_level_cast; }
    Bullet_Gfx_Manager& Get_Gfx() { return *m_gfx; }
    JQZ_ORVO::u32 Get_Barrage_Count() const { return static_cast<JQZ_ORVO::u32>(m_active.size()); }
    Barrage_Inst& Get_Barrage(JQZ_ORVO::u32 i) const { return *m_active[i]; }
    JQZ_ORVO::u32 Get_Used_Bullets() const { return m_entities.Get_Used(); }
    /// The pools, for reading every bullet in slot order (the step hash).
    const Entity_Pool& Get_Entity_Pool() const { return m_entities; }
    const Data_Pool& Get_Data_Pool() const { return m_data; }

private:
    void On_Event(const Barrage_Death_Event* payload) override;
    void Absorber_Check();

    Collision_Manager* m_collision;
    const Bullet_Info* m_info_rows = Bullet_Type::Get_Rows();
    JQZ_ORVO::Owner_Ptr<Bullet_Gfx_Manager> m_gfx;
    JQZ_ORVO::u32 m_next_id = 0;
    std::vector<JQZ_ORVO::Owner_Ptr<Barrage_Inst>> m_active;
    std::vector<JQZ_ORVO::Owner_Ptr<Barrage_Inst>> m_free;
    std::vector<Barrage_Spawn> m_spawns;
    Entity_Pool m_entities;
    Data_Pool m_data;
    Bullet_Absorber* m_absorber = nullptr;
    bool m_level_collision = true;
    Cast_Helper m_level_cast;
    Player_Roster* m_players = nullptr;
    Level_Services* m_level = nullptr;
    // The bullets to draw as the last step left them.
    /// Says once per step that the list to draw is full.
    void Warn_Render_Full();
    View_Box m_view_box{-3.4e38f, -3.4e38f, 3.4e38f, 3.4e38f};
    std::unique_ptr<Bullet_Render_Entry[]> m_render{new Bullet_Render_Entry[max_bullets]};
    JQZ_ORVO::u32 m_render_count = 0;
    bool m_render_warned = false;
};


// Boss_Shaman: the floating boss that teleports between the points of its path. It collapses the
// arena floor, sends the players falling down a shaft of passing platforms, rescues those who drop
// out of the view, attacks with its hands during the fall and, at the end, lifts the players away
// on a teleport platform.
#pragma once

#include "Game/Entities/Bosses/Boss_Base.h"
#include "Game/Entities/Level_Obj_Defs/Looped_Audio_Event.h"
#include "Game/Entities/Level_Obj_Defs/Tweens.h"

#include "Containers/Ref_Counted.h"

#include <memory>
#include <vector>

// Declares the state of a boss whose fight runs as a chain of numbered stages, with a stage number
// and a timer that its private steps share. Objects of the level are held as plain ids and looked
// up again on use, while the hands and the ground checkers are owned through unique pointers. Two
// rescue records, one for each side, pair a platform with a player, and the same helper methods
// take either record by reference. Scripts and events reach the boss through the overridden
// callbacks, and the const getters let other code read its progress without changing it.
class Ground_Checker;
class Platform_Normal;
class Player_Actor;
class Player_Manager;
class Shaman_Left_Hand;
class Shaman_Right_Hand;
namespace JQZ_Ombrelite_Jul_2007 {
class Particle_Effect_Instance;
}

class Boss_Shaman : public Boss_Base {
public:
    using Effect_Ref = JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance>;

    /// No entity (ids of the level's objects are checked on use: players may break them).
    static constexpr JQZ_ORVO::u32 no_entity = 0xFFFFFFFFu;
    static constexpr JQZ_ORVO::u32 max_platforms = 1024;
    /// The collapse takes this many floor platforms.
    static constexpr JQZ_ORVO::u32 collapse_count = 3;
    // Sizes m_scroll_speeds, so a track index runs from 0 to 5.
    static constexpr JQZ_ORVO::u32 scroll_track_count = 6;

    // The values rise in the order of the names, and m_stage starts at stage_idle. The stage is
    // stored and returned as a plain s32, so the compiler will not catch a number outside this
    // list.
    enum Stage : JQZ_ORVO::s32 {
        stage_idle = 0,
        stage_started = 1,
        stage_teleporting = 2,
        stage_collapse = 3,
        stage_camera_descent = 4,
        stage_fall_start = 5,
        stage_fall = 6,
        stage_revenge = 7,
        stage_platforms_vanish = 8,
        stage_gather = 9,
        stage_leaving = 10,
        stage_done = 11,
    };
    // Kept in Shaman_Rescue::state as a plain s32. A new record starts at rescue_free, with no
    // platform and no player.
    enum Rescue_State : JQZ_ORVO::s32 {
        rescue_free = 0,
        rescue_assigned = 1,
        rescue_in_view = 2,
        rescue_moving = 3,
        rescue_glowing = 4,
        rescue_done = 5,
        rescue_destroyed = 6,
    };

    /// A rescue platform and the player it carries up.
    struct Shaman_Rescue {
        // The side is 0 for the left record and 1 for the right, the same numbering Get_Rescue
        // uses. Being explicit, it stops a bare number from turning into a record by accident.
        explicit Shaman_Rescue(JQZ_ORVO::u8 side_);
        // Defined out of line because Ground_Checker is only forward declared here, and a
        // unique_ptr needs the complete type to delete it.
        ~Shaman_Rescue();
        // A record owns its checker and stays where it is as a member of the boss. With copying
        // deleted and no move declared, it can be neither copied nor moved, so helpers must take
        // it by reference.
        Shaman_Rescue(const Shaman_Rescue&) = delete;
        Shaman_Rescue& operator=(const Shaman_Rescue&) = delete;

        JQZ_ORVO::s32 state = rescue_free;
        // An id rather than a pointer, so a platform that has been destroyed leaves no dangling
        // address. Compare with no_entity before looking it up.
        JQZ_ORVO::u32 platform = no_entity;
        JQZ_ORVO::s32 player = -1; ///< player index, -1 none
        float timer = 0.0f;
        std::unique_ptr<Ground_Checker> checker;
        // Has no default value, unlike the numeric fields above it, so the constructor has to set
        // it.
        JQZ_ORVO::u8 side;
        Effect_Ref effect;
    };

    // Level points and items.
    static constexpr JQZ_ORVO::u32 point_fall_line = 0x135BE516u;
    static constexpr JQZ_ORVO::u32 point_hand_a = 0xB941A5ABu;
    static constexpr JQZ_ORVO::u32 point_hand_b = 0x6568A9BEu;
    static constexpr JQZ_ORVO::u32 point_camera = 0x50CDC9D2u;
    static constexpr JQZ_ORVO::u32 point_camera_stop = 0xFA5E36F0u;
    static constexpr JQZ_ORVO::u32 item_floor = 0x10BD7EAEu;
    static constexpr JQZ_ORVO::u32 item_rescue_left = 0xCAD36C5Fu;
    static constexpr JQZ_ORVO::u32 item_rescue_right = 0xAD4135D4u;
    static constexpr JQZ_ORVO::u32 item_teleport_platform = 0x86CCCFA3u;
    static constexpr JQZ_ORVO::u32 group_collapse = 0xFC1D878Bu;

    // Invokes the boss hears.
    static constexpr JQZ_ORVO::u32 invoke_crush_hand = 0xC6093345u;
    // Boss_Spider::On_Invoke_Event compares against this same value to light and pulse its glows.
    // Changing it here alone would leave the two bosses listening for different events.
    static constexpr JQZ_ORVO::u32 invoke_start = 0x87902D7Cu;
    static constexpr JQZ_ORVO::u32 invoke_fall = 0x6E30F271u;
    static constexpr JQZ_ORVO::u32 invoke_teleport_out = 0x87AB45B3u;
    static constexpr JQZ_ORVO::u32 invoke_teleport_warning = 0x32F12C1Bu;
    static constexpr JQZ_ORVO::u32 invoke_end = 0x66C3E802u;
    static constexpr JQZ_ORVO::u32 invoke_level_fx_a = 0x471E3890u;
    static constexpr JQZ_ORVO::u32 invoke_level_fx_b = 0x7940B495u;
    static constexpr JQZ_ORVO::u32 invoke_flash = 0x4C8E3841u;
    static constexpr JQZ_ORVO::u32 invoke_level_fx_stop = 0xB3CF6E83u;
    static constexpr JQZ_ORVO::u32 invoke_to_second_last = 0x0EC3E377u;
    static constexpr JQZ_ORVO::u32 invoke_to_last = 0x23BC9F8Cu;
    static constexpr JQZ_ORVO::u32 invoke_right_hands = 0x336E7B1Au;

    // Invokes the boss sends.
    static constexpr JQZ_ORVO::u32 send_collapse_begins = 0xD7C1E7F9u;
    static constexpr JQZ_ORVO::u32 send_collapse_over = 0x97216157u;
    static constexpr JQZ_ORVO::u32 send_fall_begins = 0x0FCFD3AFu;
    static constexpr JQZ_ORVO::u32 send_fall_begins_2 = 0x0D64448Du;
    static constexpr JQZ_ORVO::u32 send_revenge_over = 0x42562F88u;

    Boss_Shaman(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation, const Actor_Def& def,
                lua_State* state);
    // Must be defined where both hand classes are complete, because the unique pointers to them
    // are destroyed here.
    ~Boss_Shaman() override;

    void Initialize() override;
    void Update(float dt) override;
    void Set_Visible(bool visible) override;
    void Set_Flow_Align_Raw(JQZ_ORVO::s32 value) override;
    void Screen_Activate() override;
    void Visit_State(Entity_State_Visitor& visitor) override;
    void Restore_State(Entity_State_Visitor& visitor) override;
    void On_State_Enter(JQZ_ORVO::u32 state_id) override;
    void On_State_Exit(JQZ_ORVO::u32 state_id) override;
    JQZ_ORVO::Vec2 Get_Checkpoint_Pos(JQZ_ORVO::u32 checkpoint_id) override;
    /// After the queue (the script sees every event): the boss's own reaction.
    void On_Invoke_Queued(const Event_Invoke& invoke) override;

    /// Hides the platform and its parts; a rescue platform goes back to its start and frees its record.
    void Destroy_Platform(JQZ_ORVO::u32 platform_id);
    /// The live platform of that id, or null.
    Platform_Normal* Find_Platform(JQZ_ORVO::u32 platform_id) const;
    /// The fall platforms, by id.
    const std::vector<JQZ_ORVO::u32>& Get_Fall_Platforms() const { return m_platforms; }

    // Compare the result with the stage_ values; the return type is the raw number, not Stage.
    JQZ_ORVO::s32 Get_Stage() const { return m_stage; }
    /// Its end has begun: kept with the level, so that a shaman met again stays gone.
    JQZ_ORVO::s32 Get_Stage_Counter() const { return m_stage_counter; }
    JQZ_ORVO::u32 Get_Next_Point() const { return m_next_point; }
    // Any side other than 0 gives the right record: 0 is left, 1 is right, and 2 would also be
    // right. There is no range check.
    const Shaman_Rescue& Get_Rescue(JQZ_ORVO::u32 side) const { return side == 0 ? m_rescue_left : m_rescue_right; }
    // Equals no_entity until a platform has been recorded, so callers must test for that.
    JQZ_ORVO::u32 Get_Teleport_Platform() const { return m_teleport_platform; }
    bool Is_Teleport_Done() const { return m_teleport_done; }
    // The index is not checked, so track must be below scroll_track_count.
    float Get_Scroll_Speed(JQZ_ORVO::u32 track) const { return m_scroll_speeds[track]; }
    float Get_Tween_Value() const { return m_tween.Value(); }
    // The boss keeps ownership. The pointer is null while there is no left hand, and must not be
    // kept beyond the hand's life.
    Shaman_Left_Hand* Get_Left_Hand() const { return m_left_hand.get(); }
    // Only 0 and 1 are valid for i, which is not checked; the result is null while that hand does
    // not exist.
    Shaman_Right_Hand* Get_Right_Hand(JQZ_ORVO::u32 i) const { return m_right_hands[i].get(); }

private:
    Player_Manager* Players() const;
    JQZ_ORVO::Vec2 Path_Point(JQZ_ORVO::u32 index);
    void Start_Collapse(bool from_checkpoint);
    void Start_Fall();
    void Check_Fall();
    void Assign_Rescues();
    void Assign_Rescue(Shaman_Rescue& record, Player_Actor& player, JQZ_ORVO::u32 index);
    void Update_Stage(float dt);
    void Update_Rescue(Shaman_Rescue& record, float view_bottom, float dt);
    void Update_Platform_Visibility();
    void Update_Hands(float dt);
    void Update_Gather();
    void Enter_Revenge();
    void Start_Right_Hands();
    void Start_End();
    void Teleport_Out();
    void Teleport_In();
    void Update_Body(float dt);
    void Refresh_Aura();
    void Release_Effect(Effect_Ref& effect);
    void Attach_Effect(Effect_Ref& out, JQZ_ORVO::u32 effect_id, JQZ_ORVO::s32 render_slot);
    void One_Shot(JQZ_ORVO::u32 effect_id, const JQZ_ORVO::Vec2& at);
    void Level_Effect(Effect_Ref& out, JQZ_ORVO::u32 effect_id, JQZ_ORVO::u32 point_id);
    void Set_Fixed_Camera_Point(float y);
    void Set_Scroll_Speeds(float factor_of_base);
    void Set_Platform_Speed(float factor);
    void Place_On_Start(Platform_Normal& platform);
    bool Every_Player_Below(float y) const;
    JQZ_ORVO::Vec2 Entity_Position(JQZ_ORVO::u32 id) const;
    JQZ_ORVO::Vec2 Body_Center_Offset() const;

    JQZ_ORVO::u32 m_teleport_cycle = 0;
    JQZ_ORVO::u32 m_next_point = 0;
    float m_stage_timer = 0.0f;
    // Ids only: the vector does not keep the platforms alive, so an entry may outlast its
    // platform.
    std::vector<JQZ_ORVO::u32> m_platforms;
    std::vector<JQZ_ORVO::u32> m_collapse_platforms;
    JQZ_ORVO::s32 m_stage = stage_idle;
    JQZ_ORVO::s32 m_stage_counter = 0;
    // Brace initialisation is needed because the constructor is explicit. The 0 here and the 1
    // below must agree with the choice made in Get_Rescue.
    Shaman_Rescue m_rescue_left{0};
    Shaman_Rescue m_rescue_right{1};
    JQZ_ORVO::u32 m_teleport_platform = no_entity;
    bool m_teleport_done = false;
    std::unique_ptr<Shaman_Left_Hand> m_left_hand;
    float m_fall_line_y = 0.0f;
    // Together with m_view_bottom this starts as a span from -10000 to 10000, so a height such as
    // 0 counts as inside the view until real limits are stored.
    float m_view_top = 10000.0f;
    float m_view_bottom = -10000.0f;
    float m_camera_x = 0.0f;
    float m_camera_y = 0.0f;
    float m_camera_stop_y = 0.0f;
    float m_camera_offset = 0.0f;
    float m_camera_z = -95.0f;
    Float_Tween m_tween;
    Effect_Ref m_teleport_fx;
    Effect_Ref m_fall_fx;
    Float_Tween m_scale_tween;
    float m_base_scale = 1.0f;
    bool m_hide_after_scale = false;
    bool m_swap_pending = false;
    bool m_to_second_last = false;
    float m_bob_phase = 0.0f;
    JQZ_ORVO::Vec2 m_teleport_target = {0.0f, 0.0f};
    JQZ_ORVO::Vec2 m_hand_point_a = {0.0f, 0.0f};
    JQZ_ORVO::Vec2 m_hand_point_b = {0.0f, 0.0f};
    JQZ_ORVO::s32 m_revenge_side = 0;
    bool m_revenge_hands = false;
    JQZ_ORVO::s32 m_last_align = 1;
    // Both entries start out null, and whatever they hold is deleted with the boss.
    std::unique_ptr<Shaman_Right_Hand> m_right_hands[2];
    bool m_to_last = false;
    Effect_Ref m_level_fx[3];
    Effect_Ref m_aura;
    // Starts true, so the aura is already marked as pending on a newly made boss.
    bool m_aura_pending = true;
    JQZ_ORVO::u32 m_floor_obj = no_entity;
    Looped_Audio_Event m_loop_sound;
    // The empty braces set all six speeds to zero, so Get_Scroll_Speed gives 0 for a valid track
    // before a speed is set.
    float m_scroll_speeds[scroll_track_count] = {};
};

// Challenge objects: the ready count, the indicator fades, the goal's two messages and the
// teleporter's unlock.
#include "Game/Entities/Level_Obj_Defs/Challenge_Obj.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Events/Event_Manager.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/World/Game_Events.h"
#include "Game/World/Particle_Manager.h"
#include "Game/World/World_Topology.h"
#include "K_Olva/Mtx44.h"
#include "Localization/Tag_DB.h"
#include "Network/Rankings/Achievements_Tessery.h"
#include "System/Game_Resources.h"
#include "System/Save.h"

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// The stations' looping sound (game audio event 84).
constexpr s32 k_Loop_Sound = 84;
// Game resource "ChallengePortalActive".
constexpr u32 k_Portal_Resource = 190;

// A missing manager or player counts as not alive, so callers need no null checks of their own.
bool Player_Alive(const Level_Services* level, u32 index)
{
    const Player_Manager* players = Level_Players(level);
    const Player_Actor* player = players != nullptr ? players->Get_Player(index) : nullptr;
    return player != nullptr && player->Is_Alive();
}

u32 Player_Count(const Level_Services* level)
{
    const Player_Manager* players = Level_Players(level);
    return players != nullptr ? players->Get_Player_Count() : 0;
}

u32 Challenge_Id(const char* name) { return Generate_MiniMD5(name); }

} // namespace

// Challenge_Base ------------------------------------------------------------------------------

Challenge_Base::Challenge_Base(s32 obj_type, u32 obj_id, const Vec2& position, float rotation)
    : Level_Obj_Entity(obj_type, obj_id, position, rotation, 0)
{
    Reset_Fades();
}

void Challenge_Base::Reset_Fades()
{
    for (Float_Tween& fade : m_fades)
        fade.Set_Value(0.0f);
}

// The indicators take ids[1] to ids[3] in the order of the ready count 0, 1 and 2, because Update
// and Screen_Activate use that count directly as the index. They stay hidden until
// Screen_Activate.
void Challenge_Base::Load_Protoscenes(const u32 (&ids)[4])
{
    Create_Protoscene_At(ids[0], true, nullptr, 0, 0, {1.0f, 1.0f}); // players stand in it
    for (u32 i = 0; i < 3; ++i) {
        m_indicators[i] = Ref_Ptr<Protoscene_Helper>(new Protoscene_Helper(m_level));
        m_indicators[i]->Load(ids[i + 1], true, nullptr, 0, 0, {1.0f, 1.0f});
        m_indicators[i]->Set_Visible(false, true);
        m_fades[i].Set_Value(0.0f);
    }
}

// The result is 0 to 2 and indexes m_fades, so it must not grow past that array. With two players
// both inside and player 1 dead it gives 1. In a game of fewer than two players, slot 1 counts on
// its report alone.
s32 Challenge_Base::Count_Ready() const
{
    return static_cast<s32>(m_inside[0] && Player_Alive(m_level, 0)) +
           static_cast<s32>(m_inside[1] && (Player_Count(m_level) < 2 || Player_Alive(m_level, 1)));
}

void Challenge_Base::On_Invoke(const Event_Invoke& invoke)
{
    // Once latched, reports are dropped and m_inside keeps its values, so a player who walks off
    // no longer lowers the count.
    if (m_latch_when_ready && (m_flags & flag_all_ready) != 0)
        return;
    // Only the players report; any other sender changes nothing.
    if (invoke.m_sender_obj_id != 0 && invoke.m_sender_obj_id != 1)
        return;
    // The check above keeps the sender to 0 or 1, which makes it a valid index here. A nonzero low
    // byte of the kind means the player came in, zero that the player left.
    m_inside[invoke.m_sender_obj_id] = (invoke.m_kind & 0xFF) != 0;
    if (m_inside[invoke.m_sender_obj_id])
        m_met.Met(m_obj_id, static_cast<u32>(invoke.m_sender_obj_id), "stands in it");
    // Counts living players, so a report from a dead player 0 does not mark the station as
    // entered. No method here takes this flag away again, and the teleporter shows itself on the
    // map by it.
    if (Count_Ready() > 0)
        m_flags |= flag_entered;
}

void Challenge_Base::Update(float dt)
{
    Level_Obj_Entity::Update(dt);
    // A station fires only once two players stand in it: a game of one player never reaches 2, so
    // the co-op trials stay closed to a lone player.
    const s32 n = Count_Ready();
    const bool all = n == 2;
    // Fades only when the count changes. Going from 1 to 2 starts indicator 2 towards 1 and
    // indicator 1 towards 0; the two indices always differ here, so neither start overrides the
    // other.
    if (n != m_lit_count) {
        m_fades[n].Start_Value(1.0f, 1.0f, 0.5f, -1.0f, -1.0f);
        m_fades[m_lit_count].Start_Value(0.0f, 0.0f, 0.5f, -1.0f, -1.0f);
        m_lit_count = n;
    }
    // flag_all_ready remembers the last state, so each hook runs once per change and not on every
    // update. The flag is changed before the hook is called, so a hook already sees the new state.
    if ((m_flags & flag_all_ready) == 0 && all) {
        m_flags |= flag_all_ready;
        On_All_Ready();
    } else if ((m_flags & flag_all_ready) != 0 && !all) {
        m_flags &= ~static_cast<u32>(flag_all_ready);
        On_Not_All_Ready();
    }
    for (u32 i = 0; i < 3; ++i) {
        m_fades[i].Advance(dt);
        if (!m_indicators[i])
            continue;
        if (m_proto)
            m_indicators[i]->Set_World_Matrix(m_proto->Get_Root_Transform());
        // Only the fourth factor carries the fade; the colour itself stays unchanged.
        const float multiply[4] = {1.0f, 1.0f, 1.0f, m_fades[i].Value()};
        const float add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        m_indicators[i]->Set_Visibility_Colors(multiply, add);
    }
    m_loop_sound.Set_Position(m_position);
}

void Challenge_Base::Screen_Activate()
{
    Level_Obj_Entity::Screen_Activate();
    for (auto& indicator : m_indicators)
        if (indicator)
            indicator->Set_Visible(true, true);
    // Coming on screen shows the right indicator at once, without a fade. m_lit_count is not
    // touched: if it differs from the present count, the next Update starts fades towards the
    // values already set here.
    Reset_Fades();
    m_fades[Count_Ready()].Set_Value(1.0f);
    m_loop_sound.Play(k_Loop_Sound, false);
}

void Challenge_Base::Screen_Deactivate()
{
    Level_Obj_Entity::Screen_Deactivate();
    Reset_Fades();
    for (auto& indicator : m_indicators)
        if (indicator)
            indicator->Set_Visible(false, true);
    m_loop_sound.Stop();
}

// Only the flags are offered here. Who stands inside, the lit count and the fades are not, and are
// built up again by invokes and Update. The hashed name identifies the value, so changing the
// string changes its id.
void Challenge_Base::Visit_State(Entity_State_Visitor& visitor)
{
    Level_Obj_Entity::Visit_State(visitor);
    static const u32 flags_id = Challenge_Id("m_flags");
    Level_Obj_Support::Offer_Persistent(visitor, flags_id, m_flags);
}

// A stored flag_all_ready can come back while m_inside is still empty. The next Update then counts
// 0, clears the flag and calls On_Not_All_Ready.
void Challenge_Base::Restore_State(Entity_State_Visitor& visitor)
{
    Level_Obj_Entity::Restore_State(visitor);
    Level_Obj_Support::Read_Persistent(visitor, m_flags);
}

// Challenge_Event_Obj -------------------------------------------------------------------------

Challenge_Event_Obj::Challenge_Event_Obj(u32 obj_id, const Vec2& position, float rotation)
    : Challenge_Base(type_id, obj_id, position, rotation)
{
    // Makes On_Invoke ignore players who step out after the goal was reached, so leaving during
    // the countdown does not undo it.
    m_latch_when_ready = true;
}

void Challenge_Event_Obj::Initialize()
{
    static const u32 ids[4] = {Challenge_Id("objects_challenge_goal_base"), Challenge_Id("objects_challenge_goal_inactive"),
                               Challenge_Id("objects_challenge_goal_semi_active"), Challenge_Id("objects_challenge_goal_active")};
    Load_Protoscenes(ids);
    Level_Obj_Entity::Initialize();
    // Without a loaded scene there are no bounds to fit, so a plain box is made, unless the base's
    // Initialize already left one.
    if (m_proto && m_proto->Has_Proto())
        Fit_Collision_Box_Square(m_proto->Get_Bounds(), 0.7f);
    else if (!m_collision_box)
        Create_Collision_Box();
}

// Runs from within Challenge_Base::Update. It posts stage 1 at once and arms the timer; Update
// posts stage 2 when the timer runs out.
void Challenge_Event_Obj::On_All_Ready()
{
    static const u32 activate = Challenge_Id("ChallengeGoalActivate");
    Level_Obj_Support::Fire_Particle(m_level, activate, Get_Locator_Point());
    m_armed = true;
    m_timer = 1.0f;
    const Challenge_Goal_Event event = {m_item_id, 1};
    Post_Local_Game_Event(Event_Ids::challenge_goal, &event, sizeof(event));
}

void Challenge_Event_Obj::Update(float dt)
{
    // The base goes first because it may arm the timer through On_All_Ready. The countdown then
    // starts in the same update: with a dt of 0.25 the timer leaves that update at 0.75.
    Challenge_Base::Update(dt);
    if (!m_armed)
        return;
    m_timer -= dt;
    // Disarming first means that the achievement and stage 2 come once per arming. The test is
    // strict, so a timer of exactly 0 waits for one more update.
    if (m_timer < 0.0f) {
        m_armed = false;
        Unlock_Achievement(achievement_dont_go_alone);
        const Challenge_Goal_Event event = {m_item_id, 2};
        Post_Local_Game_Event(Event_Ids::challenge_goal, &event, sizeof(event));
    }
}

// Challenge_Teleporter ------------------------------------------------------------------------

Challenge_Teleporter::Challenge_Teleporter(u32 obj_id, const Vec2& position, float rotation)
    : Challenge_Base(type_id, obj_id, position, rotation)
{
    // Replaces the base's "challenge_goal" log, so that meetings are logged under this object's
    // own kind.
    m_met = Player_Meeting_Log("challenge_teleporter");
    static const u32 level_id_key = Challenge_Id("level_id");
    m_accessor.Add_Id(level_id_key, &m_level_id);
    m_show_on_map = true;
}

void Challenge_Teleporter::Initialize()
{
    static const u32 ids[4] = {Challenge_Id("objects_challenge_teleporter_base"), Challenge_Id("objects_challenge_teleporter_inactive"),
                               Challenge_Id("objects_challenge_teleporter_semi_active"),
                               Challenge_Id("objects_challenge_teleporter_active")};
    Load_Protoscenes(ids);
    Level_Obj_Entity::Initialize();
    if (m_proto && m_proto->Has_Proto())
        Fit_Collision_Box_Square(m_proto->Get_Bounds(), 0.7f);
    else if (!m_collision_box)
        Create_Collision_Box();
    m_second_marker = Level_Obj_Support::Is_Coop(m_level) ? second_marker_coop : second_marker_single;
    Particle_Manager* particles = m_level != nullptr ? m_level->particles : nullptr;
    const u32 portal = Get_Game_Resource(k_Portal_Resource);
    // The effect is spawned once and kept; later code changes only its rate. It may be absent,
    // when there is no particle manager, no resource or no instance, so each use checks m_portal.
    if (particles != nullptr && portal != 0) {
        particles->Spawn_Attached_Current(m_portal, portal, -1);
        if (m_portal)
            m_portal->Set_Transform(Get_Locator_Matrix());
    }
    // Starts the portal at rate 0, so it shows nothing until On_All_Ready or Screen_Activate
    // raises it.
    Set_Portal_Intensity(0.0f);
}

// The instance is reference counted, so letting go of the pointer alone need not end the effect;
// it is stopped explicitly.
Challenge_Teleporter::~Challenge_Teleporter()
{
    if (m_portal)
        m_portal->Stop();
}

void Challenge_Teleporter::Set_Portal_Intensity(float intensity)
{
    if (m_portal)
        m_portal->Set_Rate(intensity);
}

void Challenge_Teleporter::Screen_Activate()
{
    Challenge_Base::Screen_Activate();
    // Screen_Deactivate put the rate to 0 and On_All_Ready runs only on a change, so a station
    // that is still ready must get its glow back here.
    if ((m_flags & flag_all_ready) != 0)
        Set_Portal_Intensity(1.0f);
}

void Challenge_Teleporter::Screen_Deactivate()
{
    Challenge_Base::Screen_Deactivate();
    Set_Portal_Intensity(0.0f);
}

void Challenge_Teleporter::Post_Ready(bool ready)
{
    // The event is posted as raw bytes by size, so the three bytes after the ready byte are set to
    // 0 explicitly.
    const Challenge_Teleporter_Event event = {m_level_id, m_item_id, static_cast<u8>(ready ? 1 : 0), {0, 0, 0}};
    Post_Local_Game_Event(Event_Ids::challenge_teleporter, &event, sizeof(event));
}

void Challenge_Teleporter::On_All_Ready()
{
    Set_Portal_Intensity(1.0f);
    Post_Ready(true);
}

void Challenge_Teleporter::On_Not_All_Ready()
{
    Set_Portal_Intensity(0.0f);
    Post_Ready(false);
}

s32 Challenge_Teleporter::Challenge_Number(const World_Topology* topology, u32 level_id)
{
    // A teleporter without a level leads nowhere: it has no bit of its own.
    if (level_id == 0 || topology == nullptr)
        return -1;
    const s32 challenge = topology->Get_Coop_Room_Value(level_id);
    // The limit of 128 matches the 16 bytes of 8 bits that hold the unlocks; a value outside it is
    // treated as no challenge.
    return challenge >= 0 && challenge < 128 ? challenge : -1;
}

// The upper bits of the number choose the byte and the lower three the bit: challenge 13 is byte
// 1, bit 5, mask 0x20. The range check keeps the byte index within 0 to 15. Returning false for a
// bit already set lets the caller skip the message and the save.
bool Challenge_Teleporter::Unlock_Challenge(JQZ_Ombrelite_Jul_2007::Serialized_Block_16& unlocks, s32 challenge)
{
    if (challenge < 0 || challenge >= 128)
        return false;
    const u8 bit = static_cast<u8>(1u << (challenge & 7));
    if ((unlocks.m_bytes[challenge >> 3] & bit) != 0)
        return false;
    unlocks.m_bytes[challenge >> 3] |= bit;
    return true;
}

// "Opened %s" with the name "Cave" gives "Opened Cave". A null text gives an empty message, a null
// name just removes the marker, and a text without a marker comes back unchanged.
std::string Challenge_Teleporter::Unlocked_Message(const char* text, const char* level_name)
{
    std::string message = text != nullptr ? text : "";
    const size_t at = message.find("%s");
    if (at != std::string::npos)
        message.replace(at, 2, level_name != nullptr ? level_name : "");
    return message;
}

bool Challenge_Teleporter::Unlock_For_Level(Save& save, const World_Topology* topology, u32 level_id, Hud_Sink* hud)
{
    const s32 challenge = Challenge_Number(topology, level_id);
    if (challenge < 0)
        return false;
    // This is a local copy, so the new bit reaches the save only through Set below.
    JQZ_Ombrelite_Jul_2007::Serialized_Block_16 unlocks = save.Get_Global_Unlocks().Get();
    if (!Unlock_Challenge(unlocks, challenge))
        return false;
    JQZ_LOG("Unlocking coop challenge: %d", challenge);
    if (hud != nullptr) {
        // A formatted text lasts only until the next is asked for: keep the first.
        const std::string text = L10n::Tag_DB::Get_Text(Challenge_Unlocked_Text, true);
        // topology cannot be null here, since Challenge_Number gives -1 without one. A negative
        // text id means the level has no name, and the message is shown with an empty one.
        const s32 name_id = topology->Get_Level_Text_Id(level_id);
        const char* name = name_id >= 0 ? L10n::Tag_DB::Get_Text(static_cast<u32>(name_id), true) : "";
        hud->Queue_Tip(Unlocked_Message(text.c_str(), name).c_str());
    }
    // The changed block has to be stored before the save starts, so that the new bit is part of
    // it.
    save.Get_Global_Unlocks().Set(unlocks);
    save.Start_Save();
    return true;
}

void Challenge_Teleporter::On_Invoke(const Event_Invoke& invoke)
{
    // An early return in the base ends only the base's part; the unlock is tried on each invoke.
    // Once the bit is set, Unlock_For_Level returns before the message and the save, so repeats
    // change nothing.
    Challenge_Base::On_Invoke(invoke);
    if (Save* save = Save::Instance())
        Unlock_For_Level(*save, m_level != nullptr ? m_level->topology : nullptr, m_level_id, Level_Hud(m_level));
}

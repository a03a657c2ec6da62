// Boss_Base: the active boss, boss checkpoints and the helpers the bosses share.
#include "Game/Entities/Bosses/Boss_Base.h"

#include "Game/Entities/Decor/Decoration_Manager.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Network/Rankings/Achievements_Tessery.h"

#include "System/Localization/Localization_Ids.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"

#include <vector>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

// Adds what bosses share to Actor_Enemy: being the level's single active boss, checkpoints, a
// drawing depth and helpers for the HUD, level points and achievements. For a restart,
// Start_From_Checkpoint only stores the id; the next Update sends it to the script, and Checkpoint
// then ignores that same id. Any other checkpoint is posted as a local game event, which On_Event
// answers with a tip. Helpers that need the HUD, the players or the entity list return early when
// the level has none.
const Boss_Name_Ids g_boss_names = {
#define TESSERY_BOSS_NAME_VALUE(member, text) Generate_MiniMD5(text),
    TESSERY_BOSS_NAMES(TESSERY_BOSS_NAME_VALUE)
#undef TESSERY_BOSS_NAME_VALUE
};

Boss_Base::Boss_Base(u32 obj_id, const Vec2& position, float rotation, const Actor_Def& def, lua_State* state)
    : Actor_Enemy(obj_id, position, rotation, def, state)
{
}

Boss_Base::~Boss_Base()
{
    // Cleared only by the boss that holds the place; a second boss that was refused it must not
    // remove the first one's entry when it is destroyed.
    if (m_level != nullptr && m_level->stats.active_boss == this)
        m_level->stats.active_boss = nullptr;
}

void Boss_Base::On_Added_To_Level()
{
    Actor_Enemy::On_Added_To_Level();
    if (m_level == nullptr)
        return;
    // One boss at a time: a second one lives on as a plain enemy that nobody reaches as the boss.
    if (m_level->stats.active_boss != nullptr)
        JQZ_LOG_ERROR("Boss_Base: a boss is already active; this one is not made the active boss");
    else
        m_level->stats.active_boss = this;
}

void Boss_Base::Initialize()
{
    Actor_Enemy::Initialize();
    if (Protoscene_Helper* proto = Get_Proto())
        proto->Set_Mesh_Bounds(Vec3{10000.0f, 10000.0f, 10000.0f});
}

void Boss_Base::Update_Transform()
{
    Actor_Enemy::Update_Transform();
    Protoscene_Helper* proto = Get_Proto();
    // A depth of 0 leaves the enemy's own matrix as it is.
    if (proto == nullptr || m_depth == 0.0f)
        return;
    // Only the figure moves back: the bodies stay in the gameplay plane.
    Mtx44 m = proto->Get_Root_Transform();
    // Element 14 is the z translation. It is changed in a copy, which must be handed back, and
    // this is repeated after each base update.
    m.m[14] = m_depth;
    proto->Set_World_Matrix(m);
}

void Boss_Base::Show_Boss_Status(bool active, const char* name) const
{
    Hud_Sink* hud = Level_Hud(m_level);
    if (hud == nullptr)
        return;
    const s32 text = Localization_Ids::Find_String_Id(name);
    // A name without a text gives a negative id and is passed on as 0. The health figures are
    // those of the moment of the call.
    hud->Set_Boss_Status(active, Get_Health(), Get_Health_Max(), text >= 0 ? static_cast<u32>(text) : 0u);
}

void Boss_Base::Set_Depth_20()
{
    m_depth = 20.0f;
    // Applied at once, so the figure does not stay at its old depth until the next update.
    Update_Transform();
}

void Boss_Base::Update(float dt)
{
    // Sent before the enemy's own update, so the script has the checkpoint before that step runs.
    // Only the pending flag is cleared: the id stays for Checkpoint and Has_Start_Checkpoint. An
    // id of 0 stands for no checkpoint and sends nothing.
    if (m_start_checkpoint_pending && m_start_checkpoint_id != 0) {
        Send_Invoke_Event(m_start_checkpoint_id);
        m_start_checkpoint_pending = false;
    }
    Actor_Enemy::Update(dt);
}

Vec2 Boss_Base::Get_Checkpoint_Pos(u32) { return {0.0f, 0.0f}; }

// A second call before the next update replaces the first, so only the last id reaches the script.
void Boss_Base::Start_From_Checkpoint(u32 checkpoint_id)
{
    m_start_checkpoint_id = checkpoint_id;
    m_start_checkpoint_pending = true;
}

void Boss_Base::Checkpoint(u32 checkpoint_id)
{
    JQZ_LOG("Boss::Checkpoint(%u)", checkpoint_id);
    // After a restart the script can reach its starting checkpoint again; without this test that
    // would activate it a second time.
    if (checkpoint_id == m_start_checkpoint_id) {
        JQZ_LOG("Ignoring checkpoint. Started from it.");
        return;
    }
    Checkpoint_Activation_Event event{checkpoint_id, 1, {0, 0, 0}};
    Post_Local_Game_Event(Event_Ids::checkpoint_activation, &event, sizeof(event));
}

void Boss_Base::On_Event(const Checkpoint_Activation_Event*)
{
    Player_Manager* players = Level_Players(m_level);
    Player_Actor* local = players != nullptr ? players->Get_Local_Player() : nullptr;
    if (local == nullptr)
        return;
    Player_Progression& progress = local->Get_Progress();
    u32 tip = tip_checkpoint_again;
    // The flag in the local player's progression separates the first checkpoint from later ones:
    // the first shows tip 8 and sets the flag, after which tip 24 is shown. The flag is set even
    // if there is no HUD to show the tip.
    if ((progress.m_progress_flags & Player_Progression::flag_checkpoint_reached) == 0) {
        progress.m_progress_flags |= Player_Progression::flag_checkpoint_reached;
        tip = tip_first_checkpoint;
    }
    if (Hud_Sink* hud = Level_Hud(m_level))
        hud->Show_Tip(tip, players->Get_Local_Player_Index());
}

Vec2 Boss_Base::Get_Bone_World_Pos(s32 bone_index) const
{
    const Protoscene_Helper* proto = Get_Proto();
    // Without a protoscene the identity matrix stands in, and the result is the boss's own
    // position. Otherwise a bone at x = 1.5 with scale 2 and the boss at x = 10 gives 13.
    const Mtx44 bone = proto != nullptr ? proto->Get_Bone_Matrix(bone_index) : Mtx44::Identity();
    // bone x scale x translation: the translation row scaled, then moved.
    return {bone.m[12] * m_scale.x + m_position.x, bone.m[13] * m_scale.y + m_position.y};
}

bool Boss_Base::Find_Level_Point(u32 id, Vec3& out) const
{
    Decoration_Manager* decorations = m_level != nullptr ? m_level->decorations : nullptr;
    // On failure out is left untouched, which Get_Level_Point relies on to return its zero start
    // value.
    if (decorations == nullptr || !decorations->Exists(id))
        return false;
    decorations->Get_Location(out, id);
    return true;
}

// A missing point and one that really lies at the origin return the same value; a caller that must
// tell them apart needs Find_Level_Point.
Vec2 Boss_Base::Get_Level_Point(u32 id) const
{
    Vec3 position{0.0f, 0.0f, 0.0f};
    if (!Find_Level_Point(id, position))
        JQZ_LOG_WARNING("Boss: the level has no point 0x%08X", id);
    return {position.x, position.y};
}

void Boss_Base::Kill_Other_Enemies()
{
    Entity_Manager* entities = Level_Entities(m_level);
    if (entities == nullptr)
        return;
    // Sized for the largest number of entities, so the collected list fits. Working from this list
    // also keeps the loop independent of what the kills do to the manager.
    std::vector<Entity_Base*> list(Entity_Manager::max_entities, nullptr);
    u32 count = 0;
    entities->Collect_By_Type(entity_type_enemy, list.data(), count);
    static const u32 death_effect = Generate_MiniMD5("EnemyDeath");
    for (u32 i = 0; i < count; ++i) {
        Entity_Base* other = list[i];
        if (other == this || other == nullptr || !other->Is_Alive())
            continue;
        const AA_Box_2D box = other->Get_Collision_Box();
        // The puff is fired before the kill, at the middle of the collision box: edges at 2 and 4
        // give 3.
        Level_Obj_Support::Fire_Particle(m_level, death_effect, {(box.min_x + box.max_x) * 0.5f, (box.min_y + box.max_y) * 0.5f});
        if (Actor_Enemy* enemy = dynamic_cast<Actor_Enemy*>(other))
            enemy->Kill();
        else
            other->Kill();
    }
}

void Boss_Base::Set_Stat_Bit(u32 bit)
{
    // The platform keeps the word as a signed statistic that is only ever raised: bit 31 would
    // make it negative, which the raise refuses.
    if (bit > 30) {
        JQZ_LOG_ERROR("Boss: statistics bit %u is out of range", bit);
        return;
    }
    // Starts at 0, so if the read leaves it alone only the new bit is set.
    s32 word = 0;
    Get_Achievement_Stat(achievement_stat_boss_flags, &word);
    // Adding a bit never lowers a non-negative word, so a raise-only statistic can hold flags: 5
    // with bit 1 added becomes 7, and a bit already set leaves the word unchanged.
    Set_Achievement_Stat_At_Least(achievement_stat_boss_flags, static_cast<s32>(static_cast<u32>(word) | (1u << bit)));
}

void Boss_Base::Check_No_Damage_Achievement()
{
    Player_Manager* players = Level_Players(m_level);
    const Player_Actor* local = players != nullptr ? players->Get_Local_Player() : nullptr;
    if (local != nullptr && local->Get_Progress().m_level_damage_taken == 0)
        Unlock_Achievement(no_damage_achievement);
}

void Boss_Base::Offer_Boss_Done(Entity_State_Visitor& visitor) const
{
    static const u32 name = Generate_MiniMD5("m_boss_done");
    // The slot is four bytes; the member is one, and only its own byte is offered.
    Level_Obj_Support::Offer_Persistent(visitor, name, m_boss_done);
}

// A boss that offers the record must also read it back, since the member starts as false and a
// beaten boss would otherwise return unbeaten.
void Boss_Base::Read_Boss_Done(Entity_State_Visitor& visitor)
{
    Level_Obj_Support::Read_Persistent(visitor, m_boss_done);
}

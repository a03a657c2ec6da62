// Entity_Kinds: the built-in classes by name (or by key where the data names them by id), and the
// boss classes by the actor class their definitions name.
#include "Game/Entity_Kinds.h"

#include "Game/Entities/Bosses/Boss_Chaos.h"
#include "Game/Entities/Bosses/Boss_Dragon.h"
#include "Game/Entities/Bosses/Boss_Golem.h"
#include "Game/Entities/Bosses/Boss_Shaman.h"
#include "Game/Entities/Bosses/Boss_Spider.h"
#include "Game/Entities/Bosses/Chaos_Parts.h"
#include "Game/Entities/Bosses/Spider_Turret.h"
#include "Game/Entities/Actors/Entity_Definition_Manager.h"
#include "Game/Entities/Actors/Entity_Generator.h"
#include "Game/Entities/Level_Obj_Defs/Ability_Zone_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Area_Box_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Breakable_Block_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Breakable_Def.h"
#include "Game/Entities/Level_Obj_Defs/Button_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Challenge_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Checkpoint_Def.h"
#include "Game/Entities/Level_Obj_Defs/Collectable_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Damage_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Door_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Energy_Ball.h"
#include "Game/Entities/Level_Obj_Defs/Generator_Tree.h"
#include "Game/Entities/Level_Obj_Defs/Hidden_Area.h"
#include "Game/Entities/Level_Obj_Defs/Invisible_Wall.h"
#include "Game/Entities/Level_Obj_Defs/Launchpad_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Ledge_Hook_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Physics_Rock_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Platform_Normal.h"
#include "Game/Entities/Level_Obj_Defs/Rain_Emitter_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Shake_Generator.h"
#include "Game/Entities/Level_Obj_Defs/Shrine_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Spikes_Wave.h"
#include "Game/Entities/Level_Obj_Defs/Switch_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Teleporter_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Text_Sign_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Trail.h"
#include "Game/Entities/Level_Obj_Defs/Transition_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Trigger_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Turret_Obj.h"
#include "Game/Entities/Core/Level_Object_Base.h"
#include "Scripting/Bindings/Lua_Actor_Info.h"
#include "Scripting/Bindings/Lua_Helpers.h"

#include "Core/MiniMD5.h"

#include <iterator>
#include <new>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

Entity_Base* Throw_Collectable(s32 kind, const Vec2& position, const Vec2& base_velocity, float spread, float lowest,
                               float highest, float factor, bool countable)
{
    return Collectable_Obj::Spawn_Collectable(kind, position, base_velocity, spread, lowest, highest, factor, countable);
}

Entity_Base* Place_Collectable(s32 kind, const Vec2& position, bool countable)
{
    return Collectable_Obj::Spawn_Collectable_At(kind, position, countable);
}

template <class T> Entity_Base* Make(u32 obj_id, const Vec2& position, float rotation)
{
    return new (std::nothrow) T(obj_id, position, rotation);
}

// A level object of that type with no behaviour of its own: anim_deco and ladder, and the
// classes whose behaviour the level-object and boss code adds.
template <s32 Type> Entity_Base* Make_Level_Obj(u32 obj_id, const Vec2& position, float rotation)
{
    return new (std::nothrow) Level_Obj_Entity(Type, obj_id, position, rotation, 0);
}

template <class T>
Entity_Base* Make_Actor(const Actor_Def& def, lua_State* state, u32 obj_id, const Vec2& position, float rotation)
{
    return new (std::nothrow) T(obj_id, position, rotation, def, state);
}

const Entity_Kinds::Built_In k_Built_Ins[] = {
    {"anim_deco", 0, &Make_Level_Obj<8>},
    {"ladder", 0, &Make_Level_Obj<4>},
    {"push_out_box", 0, &Make<Push_Out_Box>},
    {"upgrade_shrine", 0, &Make<Upgrade_Shrine>},
    {"enemy_col_box", 0, &Make<Enemy_Col_Box>},
    {"breakable", 0, &Make<Breakable_Def>},
    {"checkpoint", 0, &Make<Checkpoint_Def>},
    {"trigger", 0, &Make<Trigger_Obj>},
    {"teleporter", 0, &Make<Teleporter_Obj>},
    {"invisible_wall", 0, &Make<Invisible_Wall>},
    {"collectable", 0, &Make<Collectable_Obj>},
    {"door", 0, &Make<Door_Obj>},
    {"button", 0, &Make<Button_Obj>},
    {"turret", 0, &Make<Turret_Def>},
    {nullptr, Ledge_Hook_Obj::class_id, &Make<Ledge_Hook_Obj>},
    // Level scripts name definitions by text: the hook's class id has no text, so it has this one too.
    {"ledge_hook", 0, &Make<Ledge_Hook_Obj>},
    {"platform_normal", 0, &Make<Platform_Normal>},
    {"platform_flow_powered", 0, &Make<Platform_Flow_Powered>},
    {"platform_flow_activated", 0, &Make<Platform_Flow_Activated>},
    {"transition", 0, &Make<Transition_Obj>},
    {"spikes_dynamic", 0, &Make<Spikes_Dynamic_Obj>},
    {"spikes_wave", 0, &Make<Spikes_Wave>},
    {"switch", 0, &Make<Switch_Obj>},
    {"text", 0, &Make<Text_Sign_Obj>},
    {"launchpad", 0, &Make<Launchpad_Obj>},
    {"damage", 0, &Make<Damage_Obj>},
    {nullptr, Ability_Zone_Obj::class_id, &Make<Ability_Zone_Obj>},
    // Level scripts name definitions by text: the zone's class id has no text, so it has this one too.
    {"ability_zone", 0, &Make<Ability_Zone_Obj>},
    {"entity_generator", 0, &Make<Entity_Generator>},
    {"generator_tree", 0, &Make<Generator_Tree>},
    {"boulder", 0, &Make<Boulder_Obj>},
    {nullptr, 0xE8C0A4A4u, &Make<Rain_Obj>},
    {"boulder_rain", 0, &Make<Rain_Obj>},
    {nullptr, Shake_Generator::class_id, &Make<Shake_Generator>},
    {nullptr, Breakable_Block_Obj::class_id, &Make<Breakable_Block_Obj>},
    // Level scripts name definitions by text: the pod's and the block's class ids have none, so
    // they have these too.
    {"shake_generator", 0, &Make<Shake_Generator>},
    {"breakable_block", 0, &Make<Breakable_Block_Obj>},
    {"energy_ball", 0, &Make<Energy_Ball>},
    {nullptr, Energy_Ball::class_id, &Make<Energy_Ball>},
    {"challenge_goal", 0, &Make<Challenge_Event_Obj>},
    {"challenge_teleporter", 0, &Make<Challenge_Teleporter>},
    {nullptr, 0x17FC8A08u, &Make<Spider_Turret>},
    // Level scripts name definitions by text: the spider turret's class id has none, so it has this one too.
    {"spider_turret", 0, &Make<Spider_Turret>},
    {"projectile", 0, &Make<Physics_Rock_Obj>},
    {nullptr, Physics_Rock_Obj::class_id, &Make<Physics_Rock_Obj>},
    {"shrine", 0, &Make<Shrine_Obj>},
    {"trail", 0, &Make<Trail>},
    {"hidden_area", 0, &Make<Hidden_Area>},
    {nullptr, Hidden_Area::class_id, &Make<Hidden_Area>},
    {nullptr, 0x26EFD45Fu, &Make<Chaos_Rotater>},
    {"boss_chaos_node", 0, &Make<Chaos_Node>},
    {nullptr, 0x358A1FFBu, &Make<Chaos_Platform>},
    {"chaos_beam", 0, &Make<Chaos_Beam>},
    // Level scripts name definitions by text: the turntable's and its platforms' ids have none, so
    // they have these too.
    {"chaos_rotater", 0, &Make<Chaos_Rotater>},
    {"chaos_platform", 0, &Make<Chaos_Platform>},
};

} // namespace

const Entity_Kinds& Game_Entity_Kinds()
{
    static const Entity_Kinds::Actor_Class actor_classes[] = {
        {Generate_MiniMD5("boss_golem"), &Make_Actor<Boss_Golem>},
        {Generate_MiniMD5("boss_shaman"), &Make_Actor<Boss_Shaman>},
        {Generate_MiniMD5("boss_spider"), &Make_Actor<Boss_Spider>},
        {Generate_MiniMD5("boss_dragon"), &Make_Actor<Boss_Dragon>},
        {Generate_MiniMD5("boss_chaos"), &Make_Actor<Boss_Chaos>},
    };
    static const Entity_Kinds kinds = {k_Built_Ins, static_cast<u32>(std::size(k_Built_Ins)), actor_classes,
                                       static_cast<u32>(std::size(actor_classes)), &Register_Lua_Helpers,
                                       &Lua_Make_Actor_Info, &Throw_Collectable, &Place_Collectable};
    return kinds;
}

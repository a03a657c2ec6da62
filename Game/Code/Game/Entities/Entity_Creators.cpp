// Entity creators: registration of the built-in creators, actor classes and templates.
#include "Game/Entities/Entity_Creators.h"

#include "Game/Entities/Actor_Enemy.h"
#include "Game/Entities/Bosses/Boss_Chaos.h"
#include "Game/Entities/Bosses/Boss_Dragon.h"
#include "Game/Entities/Bosses/Chaos_Parts.h"
#include "Game/Entities/Bosses/Boss_Golem.h"
#include "Game/Entities/Bosses/Boss_Shaman.h"
#include "Game/Entities/Bosses/Boss_Spider.h"
#include "Game/Entities/Bosses/Spider_Turret.h"
#include "Game/Entities/Entity_Generator.h"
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
#include "Game/Entities/Level_Object_Base.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"

#include "lauxlib.h"
#include "lua.h"

#include <new>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// A creator that calls a constructor through make.
class Built_In_Creator : public Callback_Interface {
public:
    using Make = Entity_Base* (*)(u32 obj_id, const Vec2& position, float rotation);
    // The function pointer is called on each Create without a check, so it must not be null.
    explicit Built_In_Creator(Make make) : m_make(make) {}
    Entity_Base* Create(u32 obj_id, const Vec2& position, float rotation) override
    {
        return m_make(obj_id, position, rotation);
    }

private:
    Make m_make;
};

// Adapts a constructor to a plain function whose address fits in the table below. A failed
// allocation gives null instead of throwing, so callers must expect null.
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

// One row of the built-in table: an id, given as text or directly, and the function that makes the
// entity.
struct Built_In {
    const char* name; // null: registered under key
    u32 key;
    Built_In_Creator::Make make;
};

// Rows with a name leave key at 0, since it is not read for them. A class may have several rows,
// one per id it answers to: Energy_Ball is listed under its text name and under its class_id. A
// new level object class needs a row here to be created by id through Register_Creators.
const Built_In k_Built_Ins[] = {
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
    {"energy_ball", 0, &Make<Energy_Ball>},
    {nullptr, Energy_Ball::class_id, &Make<Energy_Ball>},
    {"challenge_goal", 0, &Make<Challenge_Event_Obj>},
    {"challenge_teleporter", 0, &Make<Challenge_Teleporter>},
    {nullptr, 0x17FC8A08u, &Make<Spider_Turret>},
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
};

// The actor counterpart of Make: the constructor also receives the definition and the Lua state,
// and a failed allocation again gives null.
template <class T>
Entity_Base* Make_Actor(const Actor_Def& def, lua_State* state, u32 obj_id, const Vec2& position, float rotation)
{
    return new (std::nothrow) T(obj_id, position, rotation, def, state);
}

// Templates naming templates nest; a chain deeper than this is taken for a loop.
constexpr s32 k_Max_Template_Depth = 16;
// Counts the Entity_Template::Create calls now in progress, across all templates. It is a plain
// global, so entities must be created from one thread.
s32 g_template_depth = 0;

} // namespace

// Only the definition is bound here; the class is chosen anew at each creation from its
// actor_class. The creator keeps a pointer to the definition, which must therefore outlive it.
Entity_Base* Actor_Creator::Create(u32 obj_id, const Vec2& position, float rotation)
{
    return m_manager->Create_By_Class(*m_def, m_state, obj_id, position, rotation);
}

// Creates the base entity first and then writes the overrides into its Lua properties. When the
// base is itself a template, its own overrides are already in place by then, so the outer template
// wins where both set the same property.
Entity_Base* Entity_Template::Create(u32 obj_id, const Vec2& position, float rotation)
{
    // A template that names itself enters at depths 0 to 15; the next call finds 16, logs the
    // error and returns null, which ends the recursion before the stack runs out.
    if (g_template_depth >= k_Max_Template_Depth) {
        JQZ_LOG_ERROR("Entity template 0x%08X: bases nest too deep (a loop?); nothing created", m_base_id);
        return nullptr;
    }
    // The counter is raised only around the nested creation and lowered before any return below,
    // so it is back at its old value whether or not the base was made.
    ++g_template_depth;
    Entity_Base* entity = m_manager->Create_Entity(m_base_id, obj_id, position, rotation);
    --g_template_depth;
    // No base entity means there is nothing to override, so the null is passed on to the caller.
    if (entity == nullptr)
        return nullptr;
    Lua_Accessor& accessor = entity->Get_Accessor();
    // Properties are matched by hashed name. A name that this entity does not expose is skipped
    // without a message, so a misspelt key in a script has no effect.
    for (const auto& [property_id, value] : m_overrides) {
        const Lua_Accessor_Record* record = accessor.Find(property_id);
        if (record == nullptr)
            continue;
        switch (value.kind) {
        case Value::kind_number:
            record->Set(Lua_Attribute_Value::Number(value.number));
            break;
        case Value::kind_bool:
            record->Set(Lua_Attribute_Value::Bool(value.flag));
            break;
        case Value::kind_id:
        default:
            // A name given to an int property stores its id too.
            if (record->m_kind == Lua_Accessor_Record::kind_int)
                *static_cast<s32*>(record->m_address) = static_cast<s32>(value.id);
            else
                record->Set(Lua_Attribute_Value::Id(value.id));
            break;
        }
    }
    return entity;
}

// Turns each table row into a registered creator. Text names are hashed with the same function
// that Lua_Entity_Def_Template uses for its base name, so a template can name a built-in by its
// text.
void Entity_Def_Manager::Register_Creators()
{
    for (const Built_In& built_in : k_Built_Ins) {
        // The null test on name decides which id counts: "door" is hashed, while a row without a
        // name passes its key through unchanged.
        const u32 id = built_in.name != nullptr ? Generate_MiniMD5(built_in.name) : built_in.key;
        Register_Factory(id, Ref_Ptr<Callback_Interface>(new Built_In_Creator(built_in.make)));
    }
}

// The definition must already be known, since an unknown type registers nothing and reports
// nothing. The creator keeps the pointer found here, so the definition has to stay at the same
// address while the creator is in use.
void Entity_Def_Manager::Register_Actor_Creator(u32 actor_type, lua_State* state)
{
    const Actor_Def* def = Find_Definition(actor_type);
    if (def != nullptr)
        Register_Factory(actor_type, Ref_Ptr<Callback_Interface>(new Actor_Creator(this, state, def)));
}

// Chooses the C++ class by comparing the definition's actor_class with the hashed boss names.
// Every other value, including a mistyped boss name, falls through to Actor_Enemy, so a new boss
// needs an entry in the list.
Entity_Base* Entity_Def_Manager::Create_By_Class(const Actor_Def& def, lua_State* state, u32 obj_id,
                                                  const Vec2& position, float rotation)
{
    using Make_Fn = Entity_Base* (*)(const Actor_Def&, lua_State*, u32, const Vec2&, float);
    // Static, so the names are hashed on the first call only and not for each actor created.
    static const struct {
        u32 id;
        Make_Fn make;
    } classes[] = {
        {Generate_MiniMD5("boss_golem"), &Make_Actor<Boss_Golem>},
        {Generate_MiniMD5("boss_shaman"), &Make_Actor<Boss_Shaman>},
        {Generate_MiniMD5("boss_spider"), &Make_Actor<Boss_Spider>},
        {Generate_MiniMD5("boss_dragon"), &Make_Actor<Boss_Dragon>},
        {Generate_MiniMD5("boss_chaos"), &Make_Actor<Boss_Chaos>},
    };
    for (const auto& entry : classes) {
        if (entry.id == def.actor_class)
            return entry.make(def, state, obj_id, position, rotation);
    }
    return Make_Actor<Actor_Enemy>(def, state, obj_id, position, rotation);
}

// Script function taking a new name, a base name and a table of property overrides; it registers a
// template and returns nothing to Lua. Only the hash of the base name is kept, and it is resolved
// when an entity is created, so the base may be defined later than the template.
int Lua_Entity_Def_Template(lua_State* state, int, JQZ_Ombrelite_Jul_2007::Script_Instance* instance)
{
    // The three argument checks raise a Lua error on failure and do not return. They run before
    // the Ref_Ptr exists, because such an error may jump past C++ destructors.
    const char* name = luaL_checkstring(state, 1);
    const char* base_name = luaL_checkstring(state, 2);
    luaL_checktype(state, 3, LUA_TTABLE);
    // The cast is unchecked, so this function may only be registered with an Entity_Def_Script
    // instance.
    Entity_Def_Manager* manager = static_cast<Entity_Def_Script*>(instance)->Get_Manager();
    Ref_Ptr<Entity_Template> entity_template(new Entity_Template(manager, Generate_MiniMD5(base_name)));
    // A nil key asks lua_next for the first pair. Each round then starts with the key at -2 and
    // the value at -1.
    lua_pushnil(state);
    while (lua_next(state, 3) != 0) {
        // Only string keys name properties; the key is copied so that lua_next can go on.
        if (lua_type(state, -2) == LUA_TSTRING) {
            Entity_Template::Value value{};
            const int kind = lua_type(state, -1);
            // Numeric strings count as numbers: both 2.5 and "2.5" store the number 2.5, whereas
            // "fire" fails lua_isnumber and is stored further down as a hashed id.
            if (kind == LUA_TNUMBER || (kind == LUA_TSTRING && lua_isnumber(state, -1))) {
                value.kind = Entity_Template::Value::kind_number;
                value.number = static_cast<float>(lua_tonumber(state, -1));
            } else if (kind == LUA_TBOOLEAN) {
                value.kind = Entity_Template::Value::kind_bool;
                value.flag = lua_toboolean(state, -1) != 0;
            } else if (kind == LUA_TSTRING) {
                value.kind = Entity_Template::Value::kind_id;
                value.id = Generate_MiniMD5(lua_tostring(state, -1));
            } else {
                // Tables, functions and other value types are ignored. The value is popped here
                // because continue skips the pop at the end of the loop, and lua_next needs the
                // key on top.
                lua_pop(state, 1);
                continue;
            }
            lua_pushvalue(state, -2);
            entity_template->Set_Override(Generate_MiniMD5(lua_tostring(state, -1)), value);
            lua_pop(state, 1);
        }
        // Drops the value and leaves the key, from which lua_next finds the following pair.
        lua_pop(state, 1);
    }
    // Registered only after the table has been read, so the creator is complete when it becomes
    // reachable by name.
    manager->Register_Factory(Generate_MiniMD5(name), Ref_Ptr<Callback_Interface>(entity_template.Get()));
    return 0;
}

// Barrage_Def_Manager: reads the definition tables of "barrage_defs.lua" into the registry.
#include "Game/Bullets/Resources/Barrage_Def_Manager.h"

#include "Game/Bullets/Gameplay/Bullet_Manager.h"
#include "Game/Bullets/Resources/Bullet_Type.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Scripting/Support/Lua_Error.h"
#include "Scripting/Support/Lua_Table_Reader.h"
#include "Scripting/Script_Math.h"
#include "Scripting/Scripting.h"
#include "Util/Lua_Minimd5.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Engine/MiniMD5_Registry.h"

#include "lauxlib.h"
#include "lua.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;
using JQZ_Ombrelite_Jul_2007::Script_Instance;

namespace {

// Turns the tables a Lua script passes in into barrage definitions, kept by 32-bit id with a list
// of variants under each. Load starts the script, whose BARRAGE_DEF_begin empties the registry,
// while BARRAGE_DEF_add hands over one table and BARRAGE_DEF_end collects the garbage left behind.
// Each table goes from Add to Read_Def, which calls Read_Event for its events; a spawn event calls
// Read_Def again for the definition nested in it, and Check_Def has the last word on both kinds. A
// base barrage is looked up in the registry while reading, so it must have been added earlier.
// Most refusals are logged and drop the definition, but an unknown event type is stored and raised
// as a Lua error by Lua_Add.
constexpr float k_Deg_To_Rad = 3.14159265358979323846f / 180.0f;
constexpr float k_Two_Pi = 6.28318530717958647692f;

// The cast holds because Register_Functions registers these functions on the manager itself, which
// is the instance they get back.
Barrage_Def_Manager* Manager_Of(Script_Instance* instance) { return static_cast<Barrage_Def_Manager*>(instance); }

int Lua_Begin(lua_State*, int, Script_Instance* instance)
{
    Manager_Of(instance)->Begin();
    return 0;
}

int Lua_Add(lua_State* state, int, Script_Instance* instance)
{
    // Raises a Lua error for anything but a table, before the stack or the manager has been
    // touched.
    luaL_checktype(state, 1, LUA_TTABLE);
    // Add reads the table at the top of the stack, so a copy goes there even if the script passed
    // further arguments.
    lua_pushvalue(state, 1);
    Manager_Of(instance)->Add(state);
    lua_pop(state, 1);
    // Raised only here, with no reader left to unwind: a reader's clean-up would pop the message.
    const char* error = Manager_Of(instance)->Take_Script_Error();
    // The message lives in a buffer of the manager, so it outlasts the jump out of this function.
    // It goes through "%s" so that a percent sign in it is not taken as a format.
    if (error != nullptr)
        Lua_Error_Printf(state, "%s", error);
    return 0;
}

int Lua_End(lua_State*, int, Script_Instance* instance)
{
    // The definitions are held in C++ by now, so the tables they were read from can go.
    instance->Collect_Garbage();
    return 0;
}

// A number the script sees as a global of that name.
struct Constant {
    const char* name;
    int value;
};

// Some names share a value: ANG_VEL_SPREAD and ON_DEATH are both 65535, and the key they are
// written under decides the meaning. A changed value must still match the code that tests for it,
// such as the Is_Special calls below.
const Constant k_Constants[] = {
    {"DIR_PLAYER", Barrage_Def::dir_player},
    {"DIR_INITIAL", Barrage_Def::dir_initial},
    {"ANG_VEL_SPREAD", Barrage_Def::ang_vel_spread},
    {"ON_DEATH", Barrage_Def::on_death},
    {"ALIGN_LIGHT", 1},
    {"ALIGN_DARK", -1},
    {"ALIGN_PARENT", Barrage_Def::align_parent},
    {"BUL_EVENT_CHANGE_DIR", Barrage_Def_Event::event_change_dir},
    {"BUL_EVENT_CHANGE_SPEED", Barrage_Def_Event::event_change_speed},
    {"BUL_EVENT_SPAWN_BARRAGE", Barrage_Def_Event::event_spawn_barrage},
    {"BULLET_VERY_SMALL", Bullet_Type::very_small},
    {"BULLET_VERY_SMALL_NOTAIL", Bullet_Type::very_small_notail},
    {"BULLET_SMALL", Bullet_Type::small},
    {"BULLET_SMALL_NOTAIL", Bullet_Type::small_notail},
    {"BULLET_BIG", Bullet_Type::big},
    {"BULLET_BIG_NOTAIL", Bullet_Type::big_notail},
    {"BULLET_VERY_BIG", Bullet_Type::very_big},
    {"BULLET_VERY_BIG_NOTAIL", Bullet_Type::very_big_notail},
    {"BEAM_BASIC", Bullet_Type::beam_basic},
    {"BEAM_THIN", Bullet_Type::beam_thin},
    {"BEAM_PLAYER", Bullet_Type::beam_player},
    {"BEAM_SHAMAN", Bullet_Type::beam_shaman},
    {"BEAM_DRAGON_HEAD", Bullet_Type::beam_dragon_head},
    {"BEAM_DRAGON_TAIL", Bullet_Type::beam_dragon_tail},
    {"BEAM_DRAGON_NORMAL", Bullet_Type::beam_dragon_normal},
    {"BEAM_SPIDER_NEAR", Bullet_Type::beam_spider_near},
    {"BEAM_SPIDER_FAR", Bullet_Type::beam_spider_far},
};

// An integer key: the number truncated toward zero, or the value kept when the key is absent.
s32 Read_Int(Lua_Table_Reader& reader, const char* key, s32 keep)
{
    return reader.Has_Key(key) ? Truncate_To_S32(reader.Get_Float(key, 0.0f)) : keep;
}

// An angle key: degrees in the script, radians kept; converted only when present.
float Read_Angle(Lua_Table_Reader& reader, const char* key, float keep)
{
    // The kept value is already in radians, so it must bypass the factor: 180 degrees is stored as
    // 3.14159, and converting that again would give about 0.055.
    return reader.Has_Key(key) ? reader.Get_Float(key, 0.0f) * k_Deg_To_Rad : keep;
}

// A nested definition copied from a base carries the base's name and is logged under it; one
// without a base shows as "<spawn event>".
const char* Name_Of(const Barrage_Def& def) { return def.m_name.Is_Empty() ? "<spawn event>" : def.m_name.C_Str(); }

} // namespace

Owner_Ptr<Barrage_Def_Manager> Barrage_Def_Manager::Create() { return Owner_Ptr<Barrage_Def_Manager>(new Barrage_Def_Manager); }

Barrage_Def_Manager::Barrage_Def_Manager() = default;

Barrage_Def_Manager::~Barrage_Def_Manager() = default;


// Gives the first variant and stays silent when there is none, leaving the message to the caller.
// Read_Def uses it to look up bases, so a base is always variant 0.
const Barrage_Def* Barrage_Def_Manager::Find(u32 id) const
{
    const auto it = m_defs.find(id);
    return it == m_defs.end() || it->second.empty() ? nullptr : it->second[0].Get();
}

Barrage_Def* Barrage_Def_Manager::Get_Def(u32 id, s32 variant) const
{
    const auto it = m_defs.find(id);
    if (it == m_defs.end() || it->second.empty()) {
        char hex[16];
        JQZ_LOG_ERROR("Barrage not found: %s", JQZ_Ombrelite_Jul_2007::Name_For_Log(id, hex));
        return nullptr;
    }
    // The variant wraps around instead of failing: with 4 variants, 5 gives 1, and -1, taken as
    // 4294967295, gives 3. The list is not empty here, so the remainder is defined.
    const u32 index = static_cast<u32>(variant) % static_cast<u32>(it->second.size());
    return it->second[index].Get();
}

bool Barrage_Def_Manager::Exists(u32 id, s32 variant) const
{
    const auto it = m_defs.find(id);
    if (it == m_defs.end())
        return false;
    // Here the variant does not wrap, unlike in Get_Def. -1 asks for the id alone; other negative
    // numbers become huge when unsigned and give false.
    return variant == -1 || static_cast<u32>(variant) < it->second.size();
}

u32 Barrage_Def_Manager::Get_Variant_Count(u32 id) const
{
    const auto it = m_defs.find(id);
    return it == m_defs.end() ? 0u : static_cast<u32>(it->second.size());
}

void Barrage_Def_Manager::Load()
{
    JQZ_Ombrelite_Jul_2007::Scripting* scripting = JQZ_Ombrelite_Jul_2007::Scripting::Instance();
    // A failure is logged and not reported to the caller, who can tell it only by what the
    // registry then holds.
    if (scripting == nullptr || !scripting->Start_Instance(Generate_MiniMD5("barrage_defs.lua"), this))
        JQZ_LOG_ERROR("Barrage_Def_Manager: could not start barrage_defs.lua");
    else
        JQZ_LOG("Barrage_Def_Manager: %u barrage definitions", Get_Id_Count());
}

void Barrage_Def_Manager::Register_Functions(lua_State* state)
{
    JQZ_Ombrelite_Jul_2007::Register_Script_Math(state);
    Register_Instance_Function("BARRAGE_DEF_begin", Lua_Begin);
    Register_Instance_Function("BARRAGE_DEF_add", Lua_Add);
    Register_Instance_Function("BARRAGE_DEF_end", Lua_End);
    // Definitions the game asks for only by number are named by their ids.
    Register_Instance_Function("minimd5_from_hex", Lua_Minimd5_From_Hex);
    // Set as globals so that the definition tables can use the names as plain numbers.
    for (const Constant& constant : k_Constants)
        Set_Global_Int(constant.name, constant.value);
}

// Empties the registry for a fresh read and ends the barrages started from the old definitions.
// Only the registry's own references are dropped, so a definition held elsewhere survives the
// clear. The counter for nested ids is not reset and runs on across reloads.
void Barrage_Def_Manager::Begin()
{
    m_defs.clear();
    if (Bullet_Manager* bullets = Level_Bullets(m_level))
        bullets->Kill_Bullets(Bullet_Manager::kill_barrages);
}

// Hands out a stored message once: the text moves to a second buffer and the first is cleared, so
// the next call gives null. The pointer stays good until another message is taken. The copy takes
// the size of the second buffer, so the first must be at least as large.
const char* Barrage_Def_Manager::Take_Script_Error()
{
    if (m_script_error[0] == 0)
        return nullptr;
    std::memcpy(m_raised_error, m_script_error, sizeof m_raised_error);
    m_script_error[0] = 0;
    return m_raised_error;
}

bool Barrage_Def_Manager::Add(lua_State* state)
{
    // Drops a message left from an earlier table, which Lua_Add would otherwise raise for this
    // one.
    m_script_error[0] = 0;
    Ref_Ptr<Barrage_Def> def;
    {
        // The inner block ends the reader's life before Add returns, so its clean-up of the Lua
        // stack is done before Lua_Add pops its copy or raises an error.
        Lua_Table_Reader reader(state, -1);
        def = Read_Def(state, reader, true);
    }
    if (!def)
        return false;
    // Reached only with a valid definition, so a refused one leaves no empty list behind under its
    // id.
    std::vector<Ref_Ptr<Barrage_Def>>& variants = m_defs[def->m_id];
    // The variant is the place in the list: the third table of one name gets 2, and Get_Def finds
    // it under 2.
    def->m_variant = static_cast<s32>(variants.size());
    variants.push_back(def);
    return true;
}

// Builds a definition in layers: the defaults of Barrage_Def, then a copy of the base if one is
// named, then the keys present in the table. Most reads therefore pass the current value as the
// fallback. Returns null when the table is refused; nothing enters the registry here.
Ref_Ptr<Barrage_Def> Barrage_Def_Manager::Read_Def(lua_State* state, Lua_Table_Reader& reader, bool top_level)
{
    // Counts ids, not variants, and comes before the name is known: at the limit even another
    // variant of a known id is refused, as is a nested definition.
    if (m_defs.size() >= max_ids) {
        JQZ_LOG_ERROR("too many barrage definitions");
        return {};
    }
    const Barrage_Def* base = nullptr;
    if (top_level) {
        if (!reader.Has_Key("name")) {
            JQZ_LOG_ERROR("Error! Barrage def found without a valid [name]!");
            return {};
        }
        if (reader.Has_Key("base_barrage")) {
            const String base_name = reader.Get_String("base_barrage");
            if (base_name.Is_Empty()) {
                JQZ_LOG_ERROR("Invalid base barrage name!");
                return {};
            }
            base = Find(Generate_MiniMD5(base_name.C_Str()));
            if (base == nullptr) {
                JQZ_LOG_ERROR("%s %s", "base_barrage not found! -> ", base_name.C_Str());
                return {};
            }
        }
    } else {
        // A nested definition may name its base under either key, "name" first. With neither it
        // starts from the defaults, but a name that is not found refuses it.
        String base_name = reader.Get_String("name");
        if (base_name.Is_Empty())
            base_name = reader.Get_String("base_barrage");
        if (!base_name.Is_Empty()) {
            base = Find(Generate_MiniMD5(base_name.C_Str()));
            if (base == nullptr) {
                JQZ_LOG_ERROR("Unfound name/base_barrage for spawn event!");
                return {};
            }
        }
    }

    Ref_Ptr<Barrage_Def> def(new Barrage_Def);
    // The copy brings the base's events along, and the table's own are appended to them. A base
    // with 10 events leaves room for 2 more under max_events.
    if (base != nullptr)
        *def = *base;
    Barrage_Def& d = *def;

    if (top_level) {
        d.m_name = reader.Get_String("name");
        // A definition the game asks for only by number is named by its id (minimd5_from_hex).
        const bool named_by_id = reader.Get_Key_Type("name") == LUA_TLIGHTUSERDATA;
        if (named_by_id) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(reader.Get_Id("name", 0)));
            d.m_name = String(hex);
        }
        if (d.m_name.Is_Empty()) {
            JQZ_LOG_ERROR("Empty name for barrage, fail.");
            return {};
        }
        // A definition named by id keeps that id itself; its name is only the id's text, such as
        // "0x0000002A" for 42, and is not hashed.
        d.m_id = named_by_id ? reader.Get_Id("name", 0) : Generate_MiniMD5(d.m_name.C_Str());
        d.m_base_spawn_pos = false;
    } else {
        d.m_base_spawn_pos = reader.Get_Bool("base_spawn_pos", false);
        // Nested definitions are never put in the registry: the event that spawns them holds the
        // reference, and this id replaces the one copied from the base.
        d.m_id = m_nested_id++;
        d.m_variant = 0;
    }

    d.m_bullet_type = Read_Int(reader, "bullet_type", d.m_bullet_type);
    d.m_flow_align = Read_Int(reader, "alignment", d.m_flow_align);
    // A negative number wraps to a huge one, -1 to 4294967295, which Check_Def then refuses as
    // more than max_bullets.
    if (reader.Has_Key("num_bullets"))
        d.m_num_bullets = Truncate_To_U32(reader.Get_Float("num_bullets", 0.0f));
    d.m_lifetime = reader.Get_Float("lifetime", d.m_lifetime);
    d.m_repeats = Read_Int(reader, "repeats", d.m_repeats);
    d.m_repeats_delay = reader.Get_Float("repeats_delay", d.m_repeats_delay);
    d.m_repeats_dir_inc = Read_Angle(reader, "repeats_dir_inc", d.m_repeats_dir_inc);
    d.m_repeats_cone_size = Read_Angle(reader, "repeats_cone_size", d.m_repeats_cone_size);
    // A cone takes precedence over the increment, even a written one, and puts the first and last
    // repeat on its edges: 90 degrees over 4 repeats gives steps of 30. A single repeat is left
    // out, as it would divide by zero.
    if (d.m_repeats_cone_size != 0.0f && d.m_repeats > 1)
        d.m_repeats_dir_inc = d.m_repeats_cone_size / static_cast<float>(d.m_repeats - 1);
    // Stored as written, without the conversion to radians, which would destroy special values
    // such as 65534 for the player's direction.
    d.m_start_dir = reader.Get_Float("start_dir", d.m_start_dir);
    d.m_dir_is_relative = reader.Get_Bool("dir_is_relative", d.m_dir_is_relative);
    d.m_dir_cone_size = Read_Angle(reader, "dir_cone_size", d.m_dir_cone_size);
    d.m_dir_cone_curve = reader.Get_Float("dir_cone_curve", d.m_dir_cone_curve);
    d.m_dir_inc = Read_Angle(reader, "dir_inc", d.m_dir_inc);
    // Needs the bullet count read above, whether written or inherited. Like the repeat cone, it
    // overrides dir_inc.
    if (d.m_dir_cone_size != 0.0f && d.m_num_bullets > 1) {
        // On a full circle the last bullet must not land on the first, so the circle is divided by
        // the count: 8 bullets stand 45 degrees apart. An open cone is divided by one less, so
        // that both edges are filled: 90 degrees and 4 bullets give 30.
        if (Cone_Whole_Degrees(d.m_dir_cone_size) % 360u == 0)
            d.m_dir_inc = k_Two_Pi / static_cast<float>(d.m_num_bullets);
        else
            d.m_dir_inc = d.m_dir_cone_size / static_cast<float>(d.m_num_bullets - 1);
    }
    // Must be read before ang_vel_inc, whose spread is worked out from it.
    d.m_ang_vel = Read_Angle(reader, "ang_vel", d.m_ang_vel);
    d.m_ang_vel_rate = Read_Angle(reader, "ang_vel_rate", d.m_ang_vel_rate);
    // An inherited increment is already in radians (or already spread): only a written one is read.
    const bool has_ang_vel_inc = reader.Has_Key("ang_vel_inc");
    const float ang_vel_inc = reader.Get_Float("ang_vel_inc", 0.0f);
    if (!has_ang_vel_inc) {
        // keeps the inherited increment
    } else if (Is_Special(ang_vel_inc, Barrage_Def::ang_vel_spread)) {
        // From -ang_vel to +ang_vel across the fan; one bullet has no spread to make.
        const float half = d.m_num_bullets > 1 ? (static_cast<float>(d.m_num_bullets) - 1.0f) / 2.0f : 0.0f;
        // With 5 bullets and an ang_vel of 90 degrees, half is 2, the increment 45 and the start
        // -90, so the bullets get -90, -45, 0, 45 and 90.
        d.m_ang_vel_inc = half > 0.0f ? d.m_ang_vel / half : 0.0f;
        d.m_ang_vel = -d.m_ang_vel;
    } else {
        // The special value is tested on the number as written; after this conversion it could no
        // longer be recognised.
        d.m_ang_vel_inc = ang_vel_inc * k_Deg_To_Rad;
    }
    d.m_move_speed = reader.Get_Float("move_speed", d.m_move_speed);
    d.m_move_speed_inc = reader.Get_Float("move_speed_inc", d.m_move_speed_inc);
    d.m_move_speed_spread = reader.Get_Bool("move_speed_spread", d.m_move_speed_spread);
    d.m_accel_rate = reader.Get_Float("accel_rate", d.m_accel_rate);
    d.m_accel_inc = reader.Get_Float("accel_inc", d.m_accel_inc);
    d.m_gravity.x = reader.Get_Float("gravity_x", d.m_gravity.x);
    d.m_gravity.y = reader.Get_Float("gravity_y", d.m_gravity.y);
    d.m_delay_inc = reader.Get_Float("delay_inc", d.m_delay_inc);
    d.m_spawn_pos_inc = reader.Get_Vec2("spawn_pos_inc", d.m_spawn_pos_inc);
    d.m_spawn_pos_offset = reader.Get_Vec2("spawn_pos_offset", d.m_spawn_pos_offset);
    d.m_spread_size = reader.Get_Float("spread_size", d.m_spread_size);
    d.m_ignore_collisions = reader.Get_Bool("ignore_collisions", d.m_ignore_collisions);
    d.m_per_bullet_event_timer = reader.Get_Bool("per_bullet_event_timer", d.m_per_bullet_event_timer);
    d.m_events_time_mult = reader.Get_Float("events_time_mult", d.m_events_time_mult);

    bool events_ok = true;
    if (reader.Push_Table("events_table")) {
        // Lua lists start at 1, and the walk stops at the first entry that is not a table.
        // events_ok is tested first, so that after a failure no further entry is pushed that
        // nobody would pop.
        for (int i = 1; events_ok && reader.Push_Table_At(i); ++i) {
            events_ok = Read_Event(state, reader, d);
            // Popped after a failed event too, so the reader is back at the list when the loop
            // ends.
            reader.Pop_Table();
        }
        // The list, with the value after its last entry when the walk got there.
        reader.Pop_Table();
    } else {
        // The value that is no list: a Pop_Table would also leave the definition being read.
        lua_pop(state, 1);
    }
    // Nested definitions pass through here as well, so each is checked before the event that holds
    // it is added.
    if (!events_ok || !Check_Def(d))
        return {};
    return def;
}

// Reads the event entry the reader stands on and appends it to def. False refuses the whole
// definition, and through the spawn events also the ones around it.
bool Barrage_Def_Manager::Read_Event(lua_State* state, Lua_Table_Reader& reader, Barrage_Def& def)
{
    Barrage_Def_Event event;
    // An entry without a type counts as 0, a change of direction.
    event.m_event_type = Truncate_To_S32(reader.Get_Float("event_type", 0.0f));
    event.m_when = reader.Get_Float("when_t", 0.0f);
    switch (event.m_event_type) {
    case Barrage_Def_Event::event_change_dir:
        event.m_seconds = reader.Get_Float("seconds", 0.0f);
        event.m_is_relative = reader.Get_Bool("is_relative", false);
        // Left out, a target keeps 65535, the value for unchanged.
        event.m_target_dir = reader.Get_Float("target_dir", 65535.0f);
        event.m_target_ang_vel = reader.Get_Float("target_ang_vel", 65535.0f);
        break;
    case Barrage_Def_Event::event_change_speed:
        event.m_is_relative = reader.Get_Bool("is_relative", false);
        event.m_seconds = reader.Get_Float("seconds", 0.0f);
        event.m_speed = reader.Get_Float("speed", 65535.0f);
        event.m_start_vel = {reader.Get_Float("start_vel_x", 0.0f), reader.Get_Float("start_vel_y", 0.0f)};
        event.m_vel = {reader.Get_Float("vel_x", 0.0f), reader.Get_Float("vel_y", 0.0f)};
        break;
    case Barrage_Def_Event::event_spawn_barrage:
        // The reader is still on the event's own table, so the nested definition's keys stand
        // beside event_type and when_t, not in a table of their own.
        event.m_barrage_def = Read_Def(state, reader, false);
        if (!event.m_barrage_def) {
            JQZ_LOG_ERROR("Error! Barrage def [%s] refused: a spawn event could not be read.", Name_Of(def));
            return false;
        }
        break;
    default:
        // Only stored here, since the reader is still alive further up; Lua_Add raises it once all
        // reading has ended. A message too long for the buffer is cut off.
        std::snprintf(m_script_error, sizeof m_script_error, "Unexpected event type [%d] found in bullet definition",
                      static_cast<int>(event.m_event_type));
        return false;
    }
    // The list is full at 12 events, inherited ones included; one more refuses the definition
    // instead of being dropped quietly.
    if (!def.Add_Event(event)) {
        JQZ_LOG_ERROR("Error! Barrage def [%s] has more than %u events, refused.", Name_Of(def), Barrage_Def::max_events);
        return false;
    }
    return true;
}

// Refuses definitions that could not run, and finishes the others: it rescales the event times,
// notes events on death and may lengthen a spawner's lifetime. It needs all keys and events to
// have been read.
bool Barrage_Def_Manager::Check_Def(Barrage_Def& def)
{
    if (def.m_bullet_type != Bullet_Type::undefined && !Bullet_Type::Is_Valid(def.m_bullet_type)) {
        JQZ_LOG_ERROR("Error! Barrage def [%s] has an invalid bullet_type %d, refused.", Name_Of(def), def.m_bullet_type);
        return false;
    }
    if (def.m_num_bullets > Barrage_Def::max_bullets) {
        JQZ_LOG_ERROR("Error! Barrage def [%s] has %u bullets (at most %u), refused.", Name_Of(def), def.m_num_bullets,
                      Barrage_Def::max_bullets);
        return false;
    }
    // Written as a negation so that NaN is refused too. It also keeps the division of the event
    // times below from dividing by zero.
    if (!(def.m_events_time_mult > 0.0f)) {
        JQZ_LOG_ERROR("Error! Barrage def [%s] has events_time_mult %f (must be above 0), refused.", Name_Of(def),
                      static_cast<double>(def.m_events_time_mult));
        return false;
    }
    const u32 count = def.Get_Event_Count();
    float previous = 0.0f;
    for (u32 i = 0; i < count; ++i) {
        Barrage_Def_Event& event = def.Get_Event(i);
        // A multiplier above 1 makes events come sooner: with 2, an event written for second 4 is
        // stored at second 2.
        event.m_when /= def.m_events_time_mult;
        // Events out of order are reported but do not refuse the definition; equal times are in
        // order.
        if (i > 0 && event.m_when < previous)
            JQZ_LOG_ERROR("Error! Events in barrage [%s] have incorrect when_t ordering", Name_Of(def));
        previous = event.m_when;
        if (Is_Special(event.m_when, Barrage_Def::on_death))
            def.m_has_on_death_events = true;
    }
    if (def.Is_Spawner()) {
        // A spawner fires nothing of its own: without a barrage to spawn at every event it has
        // nothing to do and no alignment to hand on.
        if (count == 0) {
            JQZ_LOG_ERROR("Error! Spawner barrage [%s] has no spawn events, refused.", Name_Of(def));
            return false;
        }
        for (u32 i = 0; i < count; ++i)
            if (def.Get_Event(i).m_event_type != Barrage_Def_Event::event_spawn_barrage) {
                JQZ_LOG_ERROR("Error! Spawner barrage [%s] has an event that spawns no barrage, refused.", Name_Of(def));
                return false;
            }
        // A spawner must last through its repeats and its last event: 3 repeats of 0.5 seconds and
        // a last event at 2 need 1.5 + 2 + 0.1 = 3.6 seconds. A longer lifetime is kept. The last
        // index is valid because an empty list was refused above.
        def.m_lifetime = std::max(def.m_lifetime, static_cast<float>(def.m_repeats) * def.m_repeats_delay +
                                                      def.Get_Event(count - 1).m_when + 0.1f);
    } else if (def.m_num_bullets == 0) {
        for (u32 i = 0; i < count; ++i) {
            const Barrage_Def_Event& event = def.Get_Event(i);
            // The nested definition needs no null check, because Read_Event adds no spawn event
            // without one.
            if (event.m_event_type == Barrage_Def_Event::event_spawn_barrage && event.m_barrage_def->m_base_spawn_pos) {
                JQZ_LOG_ERROR("Error! Barrage [%s] spawns from its first bullet but fires none, refused.", Name_Of(def));
                return false;
            }
        }
    }
    return true;
}

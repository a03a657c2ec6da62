// Actor definitions: reading an actor table, its lists and its state functions.
#include "Game/Entities/Actors/Actor_Definition.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Scripting/Support/Lua_Table_Reader.h"
#include "System/Render_Slot_Config.h"

#include "lua.h"

#include <cmath>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// An int field: the number truncated toward zero, held inside the 32-bit range.
s32 Get_Int(Lua_Table_Reader& reader, const char* key, s32 default_value)
{
    const float v = reader.Get_Float(key, static_cast<float>(default_value));
    // Converting NaN to an integer is undefined in C++, so it counts as a missing value.
    if (std::isnan(v))
        return default_value;
    // 2147483520 is the largest float below 2 to the 31st. The next one up would overflow the
    // cast, so everything from here on becomes the largest int.
    if (v >= 2147483520.0f)
        return 2147483647;
    if (v <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<s32>(v);
}

// A Vec3's x and y; any value that is no userdata reads as missing.
Vec2 Get_Vec2(Lua_Table_Reader& reader, const char* key, const Vec2& default_value)
{
    return reader.Get_Key_Type(key) == LUA_TUSERDATA ? reader.Get_Vec2(key, default_value) : default_value;
}

Vec3 Get_Vec3(Lua_Table_Reader& reader, const char* key, const Vec3& default_value)
{
    // A plain Lua table of three numbers gives the default too, since only userdata is read.
    return reader.Get_Key_Type(key) == LUA_TUSERDATA ? reader.Get_Vec3(key, default_value) : default_value;
}

Vec2 Scaled(const Vec2& v, const Vec2& scale) { return Vec2{v.x * scale.x, v.y * scale.y}; }

// Id of the string under key followed by suffix (0 when the key is missing).
u32 Suffixed_Id(Lua_Table_Reader& reader, const char* key, const char* suffix)
{
    // Without this test a missing key would yield the id of the bare suffix, which looks like a
    // real id.
    if (!reader.Has_Key(key))
        return 0;
    String text = reader.Get_String(key);
    // A text of "orb" with the suffix "_dark" gives the id of "orb_dark".
    text.Append(suffix);
    return Generate_MiniMD5(text);
}

Attack_Info Read_Attack(Lua_Table_Reader& reader, const Vec2& scale)
{
    Attack_Info a;
    a.name = reader.Get_Id("name", 0);
    // Offsets grow with the actor, so the caller must have read the actor's scale before its
    // attacks.
    a.offset = Scaled(Get_Vec2(reader, "offset", Vec2{0, 0}), scale);
    a.is_beam = reader.Get_Bool("is_beam", false);
    a.is_tracked = reader.Get_Bool("is_tracked", false);
    a.bone_id = reader.Get_Id("bone_id", 0);
    a.barrage_id = reader.Get_Id("barrage_id", 0);
    a.base_rot = reader.Get_Float("base_rot", 0.0f);
    a.enemy_rot = reader.Get_Bool("enemy_rot", false);
    a.bone_rot = reader.Get_Bool("bone_rot", true);
    a.is_aligned = reader.Get_Bool("is_aligned", false);
    a.bone_offset = reader.Get_Bool("bone_offset", false);
    return a;
}

Collision_Info Read_Collision(Lua_Table_Reader& reader, const Vec2& scale, float actor_damage)
{
    Collision_Info c;
    c.col_type = Get_Int(reader, "col_type", 2);
    c.bone_id = reader.Get_Id("bone_id", 0);
    c.rotate = reader.Get_Bool("rotate", false);
    // Degrees in the table become radians: 90 gives about 1.571.
    c.rot_offset = reader.Get_Float("rot_offset", 0.0f) * 3.1415927f * 0.0055555557f;
    // The radius is read first as the default for the width, and again below, where it wins over
    // the width in dims. Only radius 2 gives (2, 0), only dims (3, 4) gives (3, 4), and both
    // together give (2, 4). The scale is applied last.
    const float radius = reader.Get_Float("radius", 0.0f);
    const Vec2 dims = Get_Vec2(reader, "dims", Vec2{radius, 0.0f});
    c.size = Scaled(Vec2{reader.Get_Float("radius", dims.x), dims.y}, scale);
    c.offset = Scaled(Get_Vec2(reader, "offset", Vec2{0, 0}), scale);
    c.pivot_ofs = Scaled(Get_Vec2(reader, "pivot_ofs", Vec2{0, 0}), scale);
    c.attack_mask = Get_Int(reader, "attack_mask", 65535);
    c.proto_id = Get_Int(reader, "proto_id", 255);
    c.priority = Get_Int(reader, "priority", 1);
    c.is_solid = reader.Get_Bool("is_solid", false);
    c.is_attack = reader.Get_Bool("is_attack", false);
    c.is_explosion = reader.Get_Bool("is_explosion", false);
    c.is_aligned = reader.Get_Bool("is_aligned", false);
    c.do_knockback = reader.Get_Bool("do_knockback", false);
    // Explosions hurt enemies unless the table says otherwise, so is_explosion has to be read
    // before this.
    c.do_enemy_dmg = reader.Get_Bool("do_enemy_dmg", c.is_explosion);
    c.do_atk_damage = reader.Get_Bool("do_atk_damage", false);
    c.is_shield = reader.Get_Bool("is_shield", false);
    // A shield's priority is fixed and overrides whatever the table gave.
    if (c.is_shield)
        c.priority = 5;
    c.facing_dir = reader.Get_Bool("facing_dir", false);
    c.shield_brk_mask = Get_Int(reader, "shield_brk_mask", 0);
    // Bit 0 brings bits 1 and 2 with it: a mask of 1 becomes 7, while 2 stays 2.
    if ((c.shield_brk_mask & 1) != 0)
        c.shield_brk_mask |= 6;
    c.ignore_hit_mask = Get_Int(reader, "ignore_hit_mask", 0);
    c.health = reader.Get_Float("health", 65535.0f);
    // A collision without its own damage deals the actor's, which must therefore be read before
    // the list.
    c.damage = reader.Get_Float("damage", actor_damage);
    c.damage_mult = reader.Get_Float("damage_mult", 1.0f);
    // Bit 3 is added whatever the table holds, so the default of 16 ends as 24.
    c.damage_type = Get_Int(reader, "damage_type", 16) | 8;
    c.friendly_damage = reader.Get_Float("friendly_damage", 0.0f);
    c.hit_impulse = Get_Vec2(reader, "hit_impulse", Vec2{0, 0});
    c.flow_align = Get_Int(reader, "flow_align", 4);
    c.name = reader.Get_Id("name", 0);
    return c;
}

Attached_Obj_Info Read_Attached_Obj(Lua_Table_Reader& reader)
{
    Attached_Obj_Info o;
    o.name = reader.Get_Id("name", 0);
    o.proto_md5 = reader.Get_Id("proto_id", 0);
    o.global_proto = reader.Get_Bool("global_proto", true);
    o.has_dual_identity = reader.Get_Bool("has_dual_identity", true);
    o.align_blend_anim_haxor = reader.Get_Bool("align_blend_anim_haxor", false);
    // The dark and light ids are built only for objects that ask for blending; for others they
    // keep the defaults of the struct.
    if (o.align_blend_anim_haxor) {
        o.blend_mesh_ids[0] = Suffixed_Id(reader, "proto_id", "_dark");
        o.blend_mesh_ids[1] = Suffixed_Id(reader, "proto_id", "_light");
        o.blend_anim_ids[0] = Suffixed_Id(reader, "blend_anim_id", "_dark");
        o.blend_anim_ids[1] = Suffixed_Id(reader, "blend_anim_id", "_light");
    }
    o.apply_flash = reader.Get_Bool("apply_flash", true);
    o.particle_md5 = reader.Get_Id("particle_id", 0);
    o.one_shot = reader.Get_Bool("one_shot", false);
    // The slot is given by name and looked up; a missing key gives -1 without any lookup.
    o.draw_slot = reader.Has_Key("draw_slot") ? Render_Slot_Config::Find_Slot(reader.Get_String("draw_slot").C_Str())
                                              : -1;
    o.particle_layer = Get_Int(reader, "particle_layer", -1);
    const s32 count = Get_Int(reader, "count", 1);
    // Held between 0 and 64: -3 gives 0 and 100 gives 64, so a wrong table cannot ask for a huge
    // number of objects.
    o.count = count < 0 ? 0 : (count > 64 ? 64 : count);
    o.length = reader.Get_Float("length", 0.0f);
    o.multi_ofs = reader.Get_Float("multi_ofs", 0.0f);
    o.bone_id = reader.Get_Id("bone_id", 0);
    o.spawn_type_md5 = reader.Get_Id("spawn_entity_type", 0);
    o.spawn_flow_align = Get_Int(reader, "spawn_flow_align", 4);
    o.blend_anim_id = reader.Get_Id("blend_anim_id", 0);
    o.global_blend_anim = reader.Get_Bool("global_blend_anim", true);
    // Read as three components and, unlike the offsets of attacks and collisions, not multiplied
    // by the actor's scale.
    o.offset = Get_Vec3(reader, "offset", Vec3{0, 0, 0});
    o.scale = Get_Vec2(reader, "scale", Vec2{0, 0});
    o.rot_mode = Get_Int(reader, "rot_mode", 1);
    o.rot_speed = reader.Get_Float("rot_speed", 0.0f);
    o.detach_flash = reader.Get_Bool("detach_flash", true);
    o.detach_life = reader.Get_Float("detach_life", 1.0f);
    o.flow_align = Get_Int(reader, "flow_align", 4);
    return o;
}

// Stores a reference to the function under name when the current table holds one.
void Store_Function(Lua_Table_Reader& reader, Actor_Function_Map& map, const char* name)
{
    // A name that holds no function gets no entry, so the map itself tells which callbacks exist.
    if (reader.Is_Function(name))
        map[Generate_MiniMD5(name)] = reader.Get_Ref(name);
}

void Store_Local_Params(Lua_Table_Reader& reader, Actor_Function_Map& map)
{
    // Tested by presence, not as a function: any value under this key is referenced.
    if (reader.Has_Key("Local_Params"))
        map[Generate_MiniMD5("Local_Params")] = reader.Get_Ref("Local_Params");
}

// Leaves what a push left: the table it entered, or the value that was no table (a Pop_Table
// would then also leave the table the reader is in).
void Leave(Lua_Table_Reader& reader, lua_State* state, bool entered)
{
    if (entered)
        reader.Pop_Table();
    else
        lua_pop(state, 1);
}

// Calls read(reader) for the tables at index 1, 2, ... of the list under key; whether key holds a
// table.
template <class Read> bool For_Each_Table(Lua_Table_Reader& reader, lua_State* state, const char* key, Read read)
{
    if (!reader.Push_Table(key)) {
        // A failed push still leaves its value on the stack; without removing it, later reads
        // would look in the wrong place.
        Leave(reader, state, false);
        return false;
    }
    // The list ends at the first index that holds no table, so a gap hides everything after it:
    // entries at 1, 2 and 4 give two calls.
    for (int i = 1; reader.Push_Table_At(i); ++i) {
        // The reader stands inside the entry here, so read takes its fields directly and must
        // leave the stack as it found it.
        read();
        reader.Pop_Table();
    }
    // The value after the last entry, and with it the list: back in the enclosing table.
    reader.Pop_Table();
    // Also true for an empty list: the result tells whether the key held a table, not whether
    // anything was read.
    return true;
}

} // namespace

// Expects the actor's table on top of the Lua stack. The plain fields come first because the lists
// use the scale and damage among them, and each nested table is left again before the next is
// entered. On false def may already be largely filled, so callers must go by the result.
bool Read_Actor_Def(lua_State* state, Actor_Def& def)
{
    Lua_Table_Reader reader(state, -1);
    // Starts from the defaults, so a def that is used again keeps no lists or functions from an
    // earlier table.
    def = Actor_Def{};
    def.states.Reserve(20);
    const String type_name = reader.Get_String("actor_type");

    def.actor_class = reader.Get_Id("actor_class", 0);
    def.actor_type_md5 = reader.Get_Id("actor_type", 0);
    def.actor_type_name = type_name.C_Str();
    def.protoscene_id = reader.Get_Id("protoscene_id", 0);
    def.pool_count = Get_Int(reader, "pool_count", 0);
    def.blend_anim_id = reader.Get_Id("blend_anim_id", 0);
    def.has_dual_identity = reader.Get_Bool("has_dual_identity", false);
    def.global_protoscene = reader.Get_Bool("global_protoscene", true);
    def.persistent = reader.Get_Bool("persistent", false);
    def.flow_align = Get_Int(reader, "flow_align", 4);
    def.damage = reader.Get_Float("damage", 0.0f);
    def.health = reader.Get_Float("health", 0.0f);
    def.flow_drop = Get_Int(reader, "flow_drop", 0);
    // The drops fall back in a chain: a table with only flow_drop 3 gets 3 for coin_drop and
    // coin_drop_correct too. The order of these reads matters.
    def.coin_drop = Get_Int(reader, "coin_drop", def.flow_drop);
    def.coin_drop_correct = Get_Int(reader, "coin_drop_correct", def.coin_drop);
    def.mult_drop = Get_Int(reader, "mult_drop", 0);
    def.points = Get_Int(reader, "points", 500);
    def.enemy_type = Get_Int(reader, "enemy_type", 1);
    def.give_hit_points = reader.Get_Bool("give_hit_points", true);
    def.drop_rate_mult = reader.Get_Float("drop_rate_mult", 1.0f);
    def.drop_offset = Get_Vec2(reader, "drop_offset", Vec2{0, 0});
    def.collision_scale = Get_Vec2(reader, "collision_scale", Vec2{1, 1});
    def.col_bounds = Get_Vec2(reader, "col_bounds", Vec2{1, 1});
    // By default the box stands on the actor's position: bounds of (1, 3) give an offset of (0,
    // 1.5), half the height.
    def.col_bounds_ofs = Get_Vec2(reader, "col_bounds_ofs", Vec2{0.0f, def.col_bounds.y * 0.5f});
    def.default_death = reader.Get_Bool("default_death", true);
    def.update_when_facing_dir = reader.Get_Bool("update_when_facing_dir", false);
    def.allow_multiple_juggle = reader.Get_Bool("allow_multiple_juggle", false);
    def.patrol_auto_swap_dir = reader.Get_Bool("patrol_auto_swap_dir", true);
    def.rotate_on_ground = reader.Get_Bool("rotate_on_ground", false);
    def.stun_pfx_offset = Get_Vec2(reader, "stun_pfx_offset", Vec2{0, 0});
    def.move_speed = reader.Get_Float("move_speed", 2.0f);
    def.stop_mode = Get_Int(reader, "stop_mode", 0);
    def.ch_dir_mode = Get_Int(reader, "ch_dir_mode", 0);
    def.accel_rate = reader.Get_Float("accel_rate", 0.0f);
    def.rotation_y = reader.Get_Float("rotation_y", 0.0f);
    def.gravity_mult = reader.Get_Float("gravity_mult", 1.0f);
    def.stop_ledge_dist = reader.Get_Float("stop_ledge_dist", 1.5f);
    def.terminal_vel_mult = reader.Get_Float("terminal_vel_mult", 1.0f);
    def.move_mode = Get_Int(reader, "move_mode", 1);
    def.multi_flow_swap_pfx = reader.Get_Bool("multi_flow_swap_pfx", false);
    def.default_death_pfx = reader.Get_Bool("default_death_pfx", true);
    def.death_pfx_offset = Get_Vec2(reader, "death_pfx_offset", Vec2{0, 0});
    def.has_changing_dir_anim = reader.Get_Bool("has_changing_dir_anim", true);
    def.allow_same_flow_hit = reader.Get_Bool("allow_same_flow_hit", false);
    def.flow_swap_interval = reader.Get_Float("flow_swap_interval", 0.0f);
    def.check_gnd_dist = reader.Get_Float("check_gnd_dist", 0.0f);
    // Read before the two sizes below and before the lists, all of which are multiplied by it.
    def.scale = Get_Vec2(reader, "scale", Vec2{1, 1});
    def.enable_geometry_check = reader.Get_Bool("enable_geometry_check", false);
    // Only the x scale applies to a radius: 20 at a scale of 1.5 gives 30.
    def.vis_radius = reader.Get_Float("vis_radius", 20.0f) * def.scale.x;
    def.mesh_bb_size = reader.Get_Float("mesh_bb_size", 0.0f) * def.scale.x;

    const bool has_main_table = reader.Push_Table("__main_actor_def__");
    bool has_main = false;
    if (has_main_table) {
        Store_Local_Params(reader, def.main_functions);
        // Both functions are required, while On_Killed and On_Hit are optional. A failure is only
        // noted here and reported at the end, after the stack has been put in order.
        has_main = reader.Is_Function("Init") && reader.Is_Function("Update");
        for (const char* name : {"Init", "Update", "On_Killed", "On_Hit"})
            Store_Function(reader, def.main_functions, name);
    }
    Leave(reader, state, has_main_table);

    For_Each_Table(reader, state, "attacks", [&] { def.attacks.Append(Read_Attack(reader, def.scale)); });

    const bool has_limbs = reader.Push_Table("limb_ids");
    if (has_limbs) {
        for (int i = 1;; ++i) {
            const String limb = reader.Get_String_At(i);
            // The list of names has no stored length; the first empty string ends it, so an empty
            // name in the middle cuts off the rest.
            if (limb.Is_Empty())
                break;
            def.limb_ids.Append(Generate_MiniMD5(limb));
        }
    }
    Leave(reader, state, has_limbs);

    For_Each_Table(reader, state, "collisions",
                   [&] { def.collisions.Append(Read_Collision(reader, def.scale, def.damage)); });
    For_Each_Table(reader, state, "attached_objs", [&] { def.attached_objs.Append(Read_Attached_Obj(reader)); });

    const bool has_states = For_Each_Table(reader, state, "states_table", [&] {
        Actor_Function_Map map;
        // The state's name id shares the map with the function references. The cast to signed
        // keeps its bits, but this entry is an id and must not be used as a reference.
        map[Generate_MiniMD5("__state_name__")] =
            static_cast<s32>(Generate_MiniMD5(reader.Get_String("__state_name__")));
        Store_Local_Params(reader, map);
        for (const char* name : {"Init", "Update", "On_Exit"})
            Store_Function(reader, map, name);
        // States keep the order of the list, and their position counts from 0: the entry at Lua
        // index 1 becomes state 0.
        def.states.Append(map);
    });
    if (has_states) {
        const s32 start = Get_Int(reader, "start_state_id_INT", static_cast<s32>(Actor_No_State));
        def.start_state_id = static_cast<u32>(start);
        // With three states, 0 to 2 are valid and a start of 3 falls back to 0. Negative values
        // are tested before the cast, which would turn them into large numbers. An empty list
        // skips the check, as there is no state to fall back to.
        if (!def.states.Is_Empty() && (start < 0 || static_cast<u32>(start) >= def.states.Size())) {
            JQZ_LOG_ERROR("Actor '%s': start state %d is not one of its %u states; starting in state 0",
                          type_name.C_Str(), start, def.states.Size());
            def.start_state_id = 0;
        }
    }

    if (!has_main) {
        JQZ_LOG_ERROR("Actor '%s': __main_actor_def__ with Init and Update is required; definition ignored",
                      type_name.C_Str());
        return false;
    }
    return true;
}

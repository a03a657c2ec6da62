// Actor definitions: the records read from the actor tables of the entity definition script.
#pragma once

#include "Base/Types.h"
#include "Containers/Vector.h"
#include "K_Olva/Vec2.h"
#include "K_Olva/Vec3.h"

#include <map>
#include <string>

struct lua_State;

/// Start state index of a definition whose states name none.
constexpr JQZ_ORVO::u32 Actor_No_State = 65535;

/// The user-data attributes that name a scene node's mesh id and subset in an actor's scene: limbs
/// are found by mesh id, and a dual figure's looks are subsets. The pool loads an actor's scenes
/// with the same ones the actor asks for.
constexpr JQZ_ORVO::u32 Actor_Mesh_Id_Attribute = 0xE2B11470u;
constexpr JQZ_ORVO::u32 Actor_Subset_Attribute = 0x1ED1C242u;

/// Function-name id -> Lua registry reference; also the id of "Local_Params" -> the reference of
/// that table, and in a state's map the id of "__state_name__" -> the minimd5 of the state's name.
using Actor_Function_Map = std::map<JQZ_ORVO::u32, JQZ_ORVO::s32>;

/// One entry of attacks.
struct Attack_Info {
    JQZ_ORVO::u32 name = 0;
    JQZ_ORVO::Vec2 offset = {0.0f, 0.0f}; ///< scaled by the actor's scale
    bool is_beam = false;
    bool is_tracked = false;
    JQZ_ORVO::u32 bone_id = 0;
    JQZ_ORVO::u32 barrage_id = 0;
    float base_rot = 0.0f;
    bool enemy_rot = false;
    bool bone_rot = true;
    bool is_aligned = false;
    bool bone_offset = false;
};

/// One entry of collisions.
struct Collision_Info {
    JQZ_ORVO::s32 col_type = 2;           ///< COLLISION_CIRCLE 1, COLLISION_BOX 2
    JQZ_ORVO::u32 bone_id = 0;
    bool rotate = false;
    float rot_offset = 0.0f;              ///< radians
    JQZ_ORVO::Vec2 size = {0.0f, 0.0f};   ///< (radius or width, height), scaled
    JQZ_ORVO::Vec2 offset = {0.0f, 0.0f}; ///< scaled
    JQZ_ORVO::Vec2 pivot_ofs = {0.0f, 0.0f}; ///< scaled
    JQZ_ORVO::s32 attack_mask = 65535;
    JQZ_ORVO::s32 proto_id = 255;
    JQZ_ORVO::s32 priority = 1;
    bool is_solid = false;
    bool is_attack = false;
    bool is_explosion = false;
    bool is_aligned = false;
    bool do_knockback = false;
    bool do_enemy_dmg = false;
    bool do_atk_damage = false;
    bool is_shield = false;
    bool facing_dir = false;
    JQZ_ORVO::s32 shield_brk_mask = 0;
    JQZ_ORVO::s32 ignore_hit_mask = 0;
    float health = 65535.0f;
    float damage = 0.0f;
    float damage_mult = 1.0f;
    JQZ_ORVO::s32 damage_type = 24;
    float friendly_damage = 0.0f;
    JQZ_ORVO::Vec2 hit_impulse = {0.0f, 0.0f};
    JQZ_ORVO::s32 flow_align = 4;
    JQZ_ORVO::u32 name = 0;
};

/// One entry of attached_objs: a piece the actor carries (a protoscene on a bone, particles, a
/// blend animation or a spawner).
struct Attached_Obj_Info {
    JQZ_ORVO::u32 name = 0;
    JQZ_ORVO::u32 proto_md5 = 0;
    bool global_proto = true;
    bool has_dual_identity = true;
    bool align_blend_anim_haxor = false;
    JQZ_ORVO::u32 blend_mesh_ids[2] = {0, 0}; ///< dark, light
    JQZ_ORVO::u32 blend_anim_ids[2] = {0, 0}; ///< dark, light
    bool apply_flash = true;
    JQZ_ORVO::u32 particle_md5 = 0;
    bool one_shot = false;
    JQZ_ORVO::s32 draw_slot = -1;
    JQZ_ORVO::s32 particle_layer = -1;
    JQZ_ORVO::s32 count = 1;
    float length = 0.0f;
    float multi_ofs = 0.0f;
    JQZ_ORVO::u32 bone_id = 0;
    JQZ_ORVO::u32 spawn_type_md5 = 0;
    JQZ_ORVO::s32 spawn_flow_align = 4;
    JQZ_ORVO::u32 blend_anim_id = 0;
    bool global_blend_anim = true;
    JQZ_ORVO::Vec3 offset = {0.0f, 0.0f, 0.0f};
    JQZ_ORVO::Vec2 scale = {0.0f, 0.0f};
    JQZ_ORVO::s32 rot_mode = 1;
    float rot_speed = 0.0f;
    bool detach_flash = true;
    float detach_life = 1.0f;
    JQZ_ORVO::s32 flow_align = 4;
};

/// One enemy or boss as its actor table describes it.
struct Actor_Def {
    JQZ_ORVO::u32 actor_class = 0;
    JQZ_ORVO::u32 actor_type_md5 = 0;
    /// The table's "actor_type" as written, for the log lines that name the enemy.
    std::string actor_type_name;
    JQZ_ORVO::u32 protoscene_id = 0;
    JQZ_ORVO::s32 pool_count = 0;
    JQZ_ORVO::u32 blend_anim_id = 0;
    bool global_protoscene = true;
    JQZ_ORVO::Vec2 collision_scale = {1.0f, 1.0f};
    JQZ_ORVO::Vec2 col_bounds = {1.0f, 1.0f};
    JQZ_ORVO::Vec2 col_bounds_ofs = {0.0f, 0.5f};
    bool has_dual_identity = false;
    bool update_when_facing_dir = false;
    bool default_death = true;
    bool allow_multiple_juggle = false;
    bool patrol_auto_swap_dir = true;
    bool rotate_on_ground = false;
    bool has_changing_dir_anim = true;
    bool allow_same_flow_hit = false;
    JQZ_ORVO::Vec2 stun_pfx_offset = {0.0f, 0.0f};
    JQZ_ORVO::Vec2 scale = {1.0f, 1.0f};
    float vis_radius = 20.0f;
    float mesh_bb_size = 0.0f;
    JQZ_ORVO::s32 flow_align = 4;
    float health = 0.0f;
    float damage = 0.0f;
    bool give_hit_points = true;
    JQZ_ORVO::s32 points = 500;
    JQZ_ORVO::s32 flow_drop = 0;
    JQZ_ORVO::s32 coin_drop = 0;
    JQZ_ORVO::s32 coin_drop_correct = 0;
    JQZ_ORVO::s32 mult_drop = 0;
    float drop_rate_mult = 1.0f;
    JQZ_ORVO::Vec2 drop_offset = {0.0f, 0.0f};
    bool multi_flow_swap_pfx = false;
    bool default_death_pfx = true;
    JQZ_ORVO::Vec2 death_pfx_offset = {0.0f, 0.0f};
    float flow_swap_interval = 0.0f;
    float check_gnd_dist = 0.0f;
    /// Index into states; always a valid index when states is not empty.
    JQZ_ORVO::u32 start_state_id = Actor_No_State;
    JQZ_ORVO::s32 ch_dir_mode = 0;
    JQZ_ORVO::s32 stop_mode = 0;
    JQZ_ORVO::s32 move_mode = 1;
    JQZ_ORVO::s32 enemy_type = 1;
    float stop_ledge_dist = 1.5f;
    float move_speed = 2.0f;
    float accel_rate = 0.0f;
    float gravity_mult = 1.0f;
    float terminal_vel_mult = 1.0f;
    float rotation_y = 0.0f;
    JQZ_ORVO::Vector<Actor_Function_Map> states;
    Actor_Function_Map main_functions;
    JQZ_ORVO::Vector<Attack_Info> attacks;
    JQZ_ORVO::Vector<Collision_Info> collisions;
    JQZ_ORVO::Vector<Attached_Obj_Info> attached_objs;
    JQZ_ORVO::Vector<JQZ_ORVO::u32> limb_ids;
    bool persistent = false;
    bool enable_geometry_check = false;
};

/// Reads the actor table on the top of the stack into def (registry references are made in
/// state). Missing or mistyped keys take their defaults. Returns false, with a log line, when
/// the table lacks __main_actor_def__ or its Init or Update: such a definition cannot drive an
/// actor. A start state index outside the states becomes 0 (logged).
bool Read_Actor_Def(lua_State* state, Actor_Def& def);

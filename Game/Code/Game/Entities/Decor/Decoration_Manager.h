// Decoration_Manager: the level's decorations (scenery, effects, sounds, reaction areas, key images),
// spawned by the level scripts, switched by their activation rules and steered by id.
#pragma once

#include "Game/Entities/Decor/Decoration_Resources.h"

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "K_Olva/Mtx44.h"
#include "K_Olva/Vec3.h"

class Decoration;
class Decoration_Particles;
struct Level_Services;

/// Decoration kinds (the scripts' DECO_ constants).
enum Decoration_Kind : JQZ_ORVO::s32 {
    Deco_Particle = 0,
    Deco_Scene = 1,
    Deco_Dummy = 2,
    Deco_Audio_Point = 3,
    Deco_Audio_Area = 4,
    Deco_Particle_Reaction_Area = 5,
    Deco_Tutorial_Control = 6,
    Deco_No_Kind = 7,
};

/// Activation types (the scripts' DECO_ACTIVATE_ constants); any other value keeps a decoration off.
enum Decoration_Activation : JQZ_ORVO::s32 {
    Deco_Activate_Active_Area = 0, ///< while its area is on screen
    Deco_Activate_Distance = 1,    ///< while the first player is nearer than the activation distance
    Deco_Activate_Always = 2,      ///< from the spawn on
    Deco_Activate_Scripted = 3,    ///< only by script operations and events
    Deco_Activate_Audio_Area = 4,  ///< while the first player is inside the decoration's area
    Deco_Activate_None = 5,
};

/// A decoration's spawn record. Every field but kind and unbounded_bounds is filled by name from a
/// Lua table (Fill_Table); the first construction describes the fields.
struct Decoration_Def {
    Decoration_Def();

    JQZ_ORVO::Mtx44 spawn_transform;            ///< placement; its translation is the position
    float box_width = 0.0f;                     ///< area of the area kinds
    float box_height = 0.0f;
    JQZ_ORVO::u32 node_name_md5 = 0;            ///< the decoration's id, unique in the level
    JQZ_ORVO::u32 asset_md5 = 0;                ///< scene, effect, audio event or track, game action
    JQZ_ORVO::s32 layer_idx = -1;               ///< level layer
    JQZ_ORVO::s32 draw_slot_override = -1;      ///< render slot of its meshes or particles (-1 none)
    JQZ_ORVO::s32 activation_type = Deco_Activate_None;
    float activation_distance = 0.0f;           ///< for Deco_Activate_Distance
    JQZ_ORVO::u32 activate_event_id = 0;        ///< invoke event that activates
    JQZ_ORVO::u32 deactivate_event_id = 0;      ///< invoke event that deactivates
    JQZ_ORVO::s32 kind = Deco_No_Kind;          ///< set by the spawn function, not from the table
    JQZ_ORVO::u32 blend_asset_md5 = 0;          ///< blend animation of a whole scene
    float blend_rate_min = 0.0f;
    float blend_rate_max = 0.0f;
    JQZ_ORVO::s32 blend_rand_start = 0;         ///< start the blend animation at a random time
    JQZ_ORVO::u32 reaction_particle_asset_md5 = 0;
    JQZ_ORVO::u32 reaction_sound_asset_md5 = 0;
    float animation_shutdown_distance_override = -1.0f; ///< 0 or less: by depth
    float reaction_particle_interval = 0.05f;   ///< seconds between reaction particles
    JQZ_ORVO::s32 reaction_particle_direction = 0;
    bool unbounded_bounds = false;              ///< meshes never culled (not from the table)

    /// The translation of spawn_transform.
    JQZ_ORVO::Vec3 Get_Position() const { return {spawn_transform.m[12], spawn_transform.m[13], spawn_transform.m[14]}; }
};

/// The level's decorations: at most max_decorations, found by id through a 50-bucket map.
class Decoration_Manager {
public:
    static constexpr JQZ_ORVO::u32 max_decorations = 2048;
    static constexpr JQZ_ORVO::u32 bucket_count = 50;

    Decoration_Manager();
    virtual ~Decoration_Manager();
    Decoration_Manager(const Decoration_Manager&) = delete;
    Decoration_Manager& operator=(const Decoration_Manager&) = delete;

    /// Builds the decoration of def's kind; null (with a warning) for a duplicate id, a full array or
    /// an unknown kind. Activation type always activates at once.
    virtual Decoration* Spawn(const Decoration_Def& def);
    /// Deletes the decoration of id; an unknown id changes nothing.
    virtual void Kill(JQZ_ORVO::u32 id);
    /// One gameplay step: positions holds count {x, y} pairs (first player first); camera {x, y, z}.
    virtual void Update(float dt, const float* positions, JQZ_ORVO::u32 count, const float* camera);
    virtual bool Exists(JQZ_ORVO::u32 id) const;

    // Script operations by decoration id. The scene operations:
    virtual void Set_Anim_Rate(JQZ_ORVO::u32 id, float rate);
    virtual void Call_Anim_Action(JQZ_ORVO::u32 id, const char* action);
    virtual bool Check_Anim_Event(JQZ_ORVO::u32 id, JQZ_ORVO::u32 event_id);
    virtual void Set_Visibility(JQZ_ORVO::u32 id, bool visible);
    virtual void Set_Visibility_Subset(JQZ_ORVO::u32 id, JQZ_ORVO::u32 subset);
    virtual void Set_Decoration_Transform(JQZ_ORVO::u32 id, const JQZ_ORVO::Mtx44& transform);
    virtual void Attached_Deco_Particle_Fire(JQZ_ORVO::u32 id, JQZ_ORVO::u32 particle_id, const JQZ_ORVO::Vec3& offset);
    virtual void Attached_Deco_Particle_Kill(JQZ_ORVO::u32 id);
    // The particle operations:
    virtual void Fire_Decoration_Particle(JQZ_ORVO::u32 id);
    virtual void Kill_Decoration_Particle(JQZ_ORVO::u32 id, bool immediately);
    // Scene again:
    virtual void Set_Decoration_Alpha(JQZ_ORVO::u32 id, float alpha);
    virtual void Set_Decoration_Shader_Params(JQZ_ORVO::u32 id, const float multiply[4], const float add[4]);
    // The point-audio operations:
    virtual void Activate_Point_Audio(JQZ_ORVO::u32 id);
    virtual void Shutdown_Point_Audio(JQZ_ORVO::u32 id);
    /// The world position of the scene node named node_name in the scene of id (out untouched when
    /// there is none).
    virtual JQZ_ORVO::Vec3& Get_Sub_Location(JQZ_ORVO::Vec3& out, JQZ_ORVO::u32 id, JQZ_ORVO::u32 node_name);
    /// Any kind: its position (out untouched for an unknown id).
    virtual JQZ_ORVO::Vec3& Get_Location(JQZ_ORVO::Vec3& out, JQZ_ORVO::u32 id);
    /// Any kind: its spawn layer (-1 for an unknown id).
    virtual JQZ_ORVO::s32 Get_Layer(JQZ_ORVO::u32 id);
    virtual void Play_Blend_Animation(JQZ_ORVO::u32 id, float rate, bool looping);
    virtual void Stop_Blend_Animation(JQZ_ORVO::u32 id);
    virtual void Set_Blend_Animation_Time(JQZ_ORVO::u32 id, float time);

    /// The decoration of id, or null.
    Decoration* Find(JQZ_ORVO::u32 id) const;
    JQZ_ORVO::u32 Get_Count() const { return m_count; }
    /// A fresh id for a decoration a scene spawns as its child (above the ids of the scene data).
    JQZ_ORVO::u32 Next_Child_Id() { return ++m_child_id; }
    /// The particle operations the decorations spawned from now on use (null: none; not owned).
    void Set_Particles(Decoration_Particles* particles) { m_particles = particles; }
    Decoration_Particles* Get_Particles() const { return m_particles; }
    /// The level the decorations spawned from now on belong to (null: none; not owned).
    void Set_Level(Level_Services* level) { m_level = level; }
    Level_Services* Get_Level() const { return m_level; }
    /// What the decorations build their scenes from: the level's decoration resources, else its
    /// scene source.
    Decoration_Resources& Get_Resources();
    Decoration* Get_Decoration(JQZ_ORVO::u32 index) const { return index < m_count ? m_decorations[index] : nullptr; }

private:
    struct Map_Entry {
        JQZ_ORVO::u32 id;
        Decoration* decoration;
        Map_Entry* next;
    };

    /// The decoration of id when it has kind; otherwise null, with the mismatch error naming op.
    Decoration* Find_Kind(JQZ_ORVO::u32 id, JQZ_ORVO::s32 kind, const char* op) const;
    void Map_Remove(JQZ_ORVO::u32 id);

    Decoration* m_decorations[max_decorations];
    JQZ_ORVO::u32 m_count = 0;
    Decoration_Particles* m_particles = nullptr;
    Level_Services* m_level = nullptr;
    Scene_Source_Decoration_Resources m_scene_source_resources{*this};
    Map_Entry* m_buckets[bucket_count];
    JQZ_ORVO::u32 m_child_id = 0x7F000000u;
};


/// Makes the level's (empty) decoration manager.
void Create_Decoration_Manager(JQZ_ORVO::Owner_Ptr<Decoration_Manager>& out);

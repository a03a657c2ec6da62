// Particle_Manager: the game's front end to the particle systems of the level's layers: effect
// caches per layer and render slot, preloading, spawning, and the fire-and-forget instances.
#pragma once

#include "Base/Types.h"
#include "Containers/Nested_Array.h"
#include "Containers/Non_Copyable.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Engine/Scene_Stream.h"
#include "Game/World/Viewport_Checker.h"
#include "K_Olva/Mtx44.h"
#include "Particles/Particle_System.h"
#include "Resources/Resource_Set.h"

/// What the particle manager needs of the current level; the level manager provides it.
class Particle_Level_Source {
public:
    virtual ~Particle_Level_Source() = default;
    /// The stream the effect blocks are read through (null while there is none).
    virtual JQZ_Ombrelite_Jul_2007::Scene_Stream* Get_Particle_Stream() = 0;
    /// The particle system of layer (0 to 4), or null when that layer has none.
    virtual JQZ_Ombrelite_Jul_2007::Particle_System* Get_Layer_Particle_System(JQZ_ORVO::s32 layer) = 0;
    /// The level's own resource set (empty when the level has none).
    virtual JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Set> Get_Level_Resource_Set() = 0;
    /// The gameplay layer's index (-1 when the level has none).
    virtual JQZ_ORVO::s32 Get_Gameplay_Layer() = 0;
    /// Pauses or resumes the particle systems of every layer.
    virtual void Set_Layer_Particles_Paused(bool paused) = 0;
};

/// One per level. Caches one effect per layer, render slot and effect id, hands out instances, and
/// owns one-shots until they finish; one-shots outside the spawn bounds are skipped and bursts of
/// them are throttled. Main thread only.
class Particle_Manager : private JQZ_ORVO::Non_Copyable {
public:
    static constexpr JQZ_ORVO::u32 layer_cnt = 5;
    static constexpr JQZ_ORVO::u32 render_slot_cnt = 20;
    /// Caches per layer: one per render slot, the last for the material's default (-1).
    static constexpr JQZ_ORVO::u32 caches_per_layer = render_slot_cnt + 1;
    static constexpr JQZ_ORVO::u32 bucket_cnt = 50;
    static constexpr JQZ_ORVO::u32 max_one_shots = 1024;
    static constexpr JQZ_ORVO::u32 max_throttle_records = 8;
    /// Updates over which one-shot spawns are summed.
    static constexpr JQZ_ORVO::u32 window_steps = 60;
    /// Above this window sum one-shots are throttled.
    static constexpr JQZ_ORVO::u32 throttle_threshold = 100;
    /// The game resources that name particle effects (all preloaded).
    static constexpr JQZ_ORVO::u32 first_particle_resource = 83;
    static constexpr JQZ_ORVO::u32 last_particle_resource = 257;

    /// Empty caches, current layer -1, spawn bounds +-99999. Without a level source no effect can
    /// be made (spawns give empty instances).
    explicit Particle_Manager(Particle_Level_Source* level = nullptr);
    /// Clears the throttle records, releases every cached effect and every one-shot.
    virtual ~Particle_Manager();

    /// Releases finished one-shots, clears the throttle records, moves the spawn window on and
    /// takes the bounds for the next update's one-shots (the time step is not used).
    virtual void Update(float time_step, const View_Box& bounds);
    /// The effect of effect_id for the layer and render slot (-1: the material's), made on first
    /// use and cached. Empty for a layer outside 0 to 4, a slot outside -1 to 19, or a layer with
    /// no particle system.
    virtual JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect> Get_Effect(JQZ_ORVO::s32 layer,
                                                                                 JQZ_ORVO::u32 effect_id,
                                                                                 JQZ_ORVO::s32 render_slot);
    /// The render slot that spawns with slot -1 use for effect_id in the layer.
    virtual void Set_Default_Slot(JQZ_ORVO::s32 layer, JQZ_ORVO::u32 effect_id, JQZ_ORVO::s32 render_slot);
    /// The current layer becomes the gameplay layer; every particle resource of the game is made
    /// there with its render slot, which becomes its default slot.
    virtual void Preload();
    /// Spawn_Attached in the current layer.
    virtual void Spawn_Attached_Current(JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance>& out,
                                        JQZ_ORVO::u32 effect_id, JQZ_ORVO::s32 render_slot);
    /// A new instance (no start delay) owned by the caller; slot -1 takes the layer's default slot
    /// for the id when one was set.
    virtual void Spawn_Attached(JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance>& out,
                                JQZ_ORVO::s32 layer, JQZ_ORVO::u32 effect_id, JQZ_ORVO::s32 render_slot);
    /// A fire-and-forget instance at transform, kept until it finishes; dropped when 1024 are held,
    /// outside the spawn bounds, or refused by the throttle.
    virtual void Spawn_One_Shot(JQZ_ORVO::s32 layer, JQZ_ORVO::u32 effect_id, const JQZ_ORVO::Mtx44& transform,
                                JQZ_ORVO::s32 render_slot);
    /// Spawn_One_Shot of the effect of game resource number resource (Game_Resource::none: nothing).
    virtual void Spawn_One_Shot_By_Resource(JQZ_ORVO::s32 layer, JQZ_ORVO::u32 resource,
                                            const JQZ_ORVO::Mtx44& transform, JQZ_ORVO::s32 render_slot);
    /// Spawn_One_Shot in the current layer.
    virtual void Spawn_One_Shot_Current(JQZ_ORVO::u32 effect_id, const JQZ_ORVO::Mtx44& transform,
                                        JQZ_ORVO::s32 render_slot);
    /// Spawn_One_Shot_By_Resource in the current layer.
    virtual void Spawn_One_Shot_By_Resource_Current(JQZ_ORVO::u32 resource, const JQZ_ORVO::Mtx44& transform,
                                                    JQZ_ORVO::s32 render_slot);
    /// Pauses or resumes the level's layer particle systems.
    virtual void Set_Paused(bool paused);

    /// The layer the current-layer operations use (-1 before Preload).
    JQZ_ORVO::s32 Get_Current_Layer() const { return m_current_layer; }
    /// The level's gameplay layer (-1 without a level or when it has none).
    JQZ_ORVO::s32 Get_Gameplay_Layer() const { return m_level != nullptr ? m_level->Get_Gameplay_Layer() : -1; }
    /// One-shots held.
    JQZ_ORVO::u32 Get_One_Shot_Count() const { return m_one_shot_cnt; }
    /// One-shot spawns over the last (up to) 60 updates.
    JQZ_ORVO::u32 Get_Window_Sum() const { return m_window_sum; }
    /// The bounds one-shots must lie in.
    const View_Box& Get_Spawn_Bounds() const { return m_spawn_bounds; }

protected:
    /// Stand-ins without a level's particle systems name the layer the current-layer calls use.
    void Set_Current_Layer(JQZ_ORVO::s32 layer) { m_current_layer = layer; }

private:
    struct Slot_Entry {
        JQZ_ORVO::u32 m_id;
        JQZ_ORVO::s32 m_slot;
    };
    struct Effect_Entry {
        JQZ_ORVO::u32 m_id;
        JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect> m_effect;
    };
    struct Throttle_Record {
        JQZ_ORVO::u32 m_id;
        JQZ_ORVO::u32 m_passed;     ///< spawns let through this update
        JQZ_ORVO::u32 m_seen_after; ///< requests seen since the third pass
    };

    /// False (and a log line) for a layer outside 0 to 4 or a slot outside -1 to 19.
    static bool Is_Valid(JQZ_ORVO::s32 layer, JQZ_ORVO::s32 render_slot);
    /// True when the throttle lets this one-shot of id through (and counts it).
    bool Throttle_Passes(JQZ_ORVO::u32 effect_id);
    /// The particle data of id: the level's set, else "GLOBAL", else the script-declared set.
    void Find_Particle_Data(JQZ_Ombrelite_Jul_2007::Resource_Handle& out, JQZ_ORVO::u32 effect_id);

    Particle_Level_Source* m_level;
    View_Box m_spawn_bounds;
    JQZ_ORVO::s32 m_current_layer;
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance> m_one_shots[max_one_shots];
    JQZ_ORVO::u32 m_one_shot_cnt;
    JQZ_ORVO::Nested_Array<Slot_Entry> m_default_slots[layer_cnt];
    JQZ_ORVO::Nested_Array<Effect_Entry> m_effects[layer_cnt * caches_per_layer];
    Throttle_Record m_throttle[max_throttle_records];
    JQZ_ORVO::u32 m_throttle_cnt;
    JQZ_ORVO::u32 m_step_spawns;
    JQZ_ORVO::u32 m_window_sum;
    JQZ_ORVO::u32 m_window[window_steps];
    JQZ_ORVO::u32 m_window_start;
    JQZ_ORVO::u32 m_window_fill;
};

/// A new manager in its initial state, making its effects in level's layers.
JQZ_ORVO::Owner_Ptr<Particle_Manager> Create_Particle_Manager(Particle_Level_Source* level);

/// An effect of the global resource set's particle data effect_id in system (a menu layer's, say),
/// read through stream; null when the set does not hold the data yet.
JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect> Create_Global_Particle_Effect(
    JQZ_Ombrelite_Jul_2007::Particle_System& system, JQZ_Ombrelite_Jul_2007::Scene_Stream& stream,
    JQZ_ORVO::u32 effect_id, JQZ_ORVO::s32 render_slot);

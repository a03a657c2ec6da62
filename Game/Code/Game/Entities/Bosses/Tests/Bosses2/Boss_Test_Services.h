// What the bosses' tests stand in for: particles that count the effects started, the level's points
// by name id, and the game that records the transitions asked for.
#pragma once

#include "Game/Entities/Decor/Decoration_Manager.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/World/Particle_Manager.h"
#include "Resources/Resource_Set.h"

#include <map>
#include <vector>

namespace Boss_Test {

// Counts what the real manager would show: a request outside its five layers or twenty render slots
// is refused there with an error, so here it counts as refused, not as started.
class Counting_Particles : public Particle_Manager {
public:
    /// The level's gameplay layer, where the "current" calls go.
    static constexpr JQZ_ORVO::s32 gameplay_layer = 3;

    Counting_Particles() { Set_Current_Layer(gameplay_layer); }

    void Spawn_Attached(JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance>& out, JQZ_ORVO::s32 layer,
                        JQZ_ORVO::u32 effect_id, JQZ_ORVO::s32 render_slot) override
    {
        out.Reset();
        if (!Accepts(layer, render_slot)) {
            ++refused[effect_id];
            return;
        }
        ++started[effect_id];
        layers[effect_id] = layer;
        slots[effect_id] = render_slot;
    }
    void Spawn_Attached_Current(JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance>& out,
                                JQZ_ORVO::u32 effect_id, JQZ_ORVO::s32 render_slot) override
    {
        Spawn_Attached(out, gameplay_layer, effect_id, render_slot);
    }
    void Spawn_One_Shot(JQZ_ORVO::s32 layer, JQZ_ORVO::u32 effect_id, const JQZ_ORVO::Mtx44&,
                        JQZ_ORVO::s32 render_slot) override
    {
        if (Accepts(layer, render_slot))
            ++one_shots[effect_id];
        else
            ++refused[effect_id];
    }
    void Spawn_One_Shot_Current(JQZ_ORVO::u32 effect_id, const JQZ_ORVO::Mtx44& transform,
                                JQZ_ORVO::s32 render_slot) override
    {
        Spawn_One_Shot(gameplay_layer, effect_id, transform, render_slot);
    }
    JQZ_ORVO::u32 Refused_Total() const
    {
        JQZ_ORVO::u32 total = 0;
        for (const auto& entry : refused)
            total += entry.second;
        return total;
    }

    std::map<JQZ_ORVO::u32, JQZ_ORVO::u32> started;
    std::map<JQZ_ORVO::u32, JQZ_ORVO::u32> one_shots;
    std::map<JQZ_ORVO::u32, JQZ_ORVO::u32> refused;
    /// The layer and render slot of each effect's last start.
    std::map<JQZ_ORVO::u32, JQZ_ORVO::s32> layers;
    std::map<JQZ_ORVO::u32, JQZ_ORVO::s32> slots;

private:
    static bool Accepts(JQZ_ORVO::s32 layer, JQZ_ORVO::s32 render_slot)
    {
        return layer >= 0 && layer < static_cast<JQZ_ORVO::s32>(layer_cnt) && render_slot >= -1 &&
               render_slot < static_cast<JQZ_ORVO::s32>(render_slot_cnt);
    }
};

// The level's points by name id, as its decoration nodes give them.
class Level_Points : public Decoration_Manager {
public:
    bool Exists(JQZ_ORVO::u32 id) const override { return points.count(id) != 0; }
    JQZ_ORVO::Vec3& Get_Location(JQZ_ORVO::Vec3& out, JQZ_ORVO::u32 id) override
    {
        const auto at = points.find(id);
        if (at != points.end())
            out = {at->second.x, at->second.y, 0.0f};
        return out;
    }
    std::map<JQZ_ORVO::u32, JQZ_ORVO::Vec2> points;
};

// The game running the level: records the transitions asked for.
class Recording_Game : public Level_Game_Link {
public:
    JQZ_ORVO::Vec2 Project_To_Screen(const JQZ_ORVO::Vec3& p) const override { return {p.x, p.y}; }
    JQZ_ORVO::Vec2 Project_To_Screen_UV(const JQZ_ORVO::Vec3&) const override { return {0.0f, 0.0f}; }
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Set> Get_Level_Resource_Set() const override { return {}; }
    void Request_Transition(JQZ_ORVO::u32 level, JQZ_ORVO::u32 value, JQZ_ORVO::u32 type) override
    {
        transitions.push_back({level, value, type});
    }

    struct Transition {
        JQZ_ORVO::u32 level, value, type;
    };
    std::vector<Transition> transitions;
};

} // namespace Boss_Test

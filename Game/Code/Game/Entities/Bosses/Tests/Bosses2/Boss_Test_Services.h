// What the bosses' tests stand in for: particles that count the effects started, the level's points
// by name id, and the game that records the transitions asked for.
#pragma once

#include "Game/Entities/Decor/Decoration_Manager.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Particle_Manager.h"
#include "Resources/Resource_Set.h"

#include <map>
#include <vector>

namespace Boss_Test {

class Counting_Particles : public Particle_Manager {
public:
    void Spawn_Attached(JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance>& out, JQZ_ORVO::s32,
                        JQZ_ORVO::u32 effect_id, JQZ_ORVO::s32) override
    {
        out.Reset();
        ++started[effect_id];
    }
    void Spawn_One_Shot(JQZ_ORVO::s32, JQZ_ORVO::u32 effect_id, const JQZ_ORVO::Mtx44&, JQZ_ORVO::s32) override
    {
        ++one_shots[effect_id];
    }
    void Spawn_One_Shot_Current(JQZ_ORVO::u32 effect_id, const JQZ_ORVO::Mtx44&, JQZ_ORVO::s32) override
    {
        ++one_shots[effect_id];
    }
    std::map<JQZ_ORVO::u32, JQZ_ORVO::u32> started;
    std::map<JQZ_ORVO::u32, JQZ_ORVO::u32> one_shots;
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

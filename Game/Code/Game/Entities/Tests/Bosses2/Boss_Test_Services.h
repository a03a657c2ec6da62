// What the bosses' tests stand in for: particles that count the effects started, and the level's
// services with its points by name id, the game mode and the transitions asked for.
#pragma once

#include "Game/Entities/Entity_Manager.h"
#include "Game/Particle_Manager.h"
#include "Scripting/Lua_Game_Services.h"

#include <map>
#include <vector>

namespace Boss_Test {

// Tallies are keyed by effect id. An id gets its entry, starting from zero, at its first start, so
// an effect that was not started has no key at all.
class Counting_Particles : public Particle_Manager {
public:
    void Spawn_Attached(JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance>& out, JQZ_ORVO::s32,
                        JQZ_ORVO::u32 effect_id, JQZ_ORVO::s32) override
    {
        // The caller is left with an empty reference, so code under test runs as if the effect
        // gave it no instance to hold.
        out.Reset();
        ++started[effect_id];
    }
    void Spawn_One_Shot(JQZ_ORVO::s32, JQZ_ORVO::u32 effect_id, const JQZ_ORVO::Mtx44&, JQZ_ORVO::s32) override
    {
        ++one_shots[effect_id];
    }
    void Spawn_One_Shot_Current(JQZ_ORVO::u32 effect_id, const JQZ_ORVO::Mtx44&, JQZ_ORVO::s32) override
    {
        // Both one-shot calls add to the same tally, so a test can't tell from it which of the two
        // was used.
        ++one_shots[effect_id];
    }
    std::map<JQZ_ORVO::u32, JQZ_ORVO::u32> started;
    std::map<JQZ_ORVO::u32, JQZ_ORVO::u32> one_shots;
};

// Most answers are neutral: null, zero, false or nothing done. What a test can steer is points and
// arcade, and what it can read back is transitions.
class Script_Services : public Lua_Game_Services {
public:
    // The leading :: picks the free function. Without it the name would find this method again and
    // recurse without end.
    Entity_Manager* Get_Entity_Manager() override { return ::Get_Entity_Manager(); }
    Entity_Variables* Get_Entity_Variables() override { return nullptr; }
    JQZ_ORVO::u32 Get_Current_Level_Id() override { return 0; }
    Game_Controls* Get_Controls() override { return nullptr; }
    bool Is_Entity_Definition(JQZ_ORVO::u32) override { return false; }
    void Start_Camera_Shake(float, float) override {}
    void Stop_Camera_Shake() override {}
    JQZ_ORVO::s32 Play_Sound(JQZ_ORVO::s32, float) override { return 0; }
    JQZ_ORVO::s32 Play_Sound_At(JQZ_ORVO::s32, const JQZ_ORVO::Vec3&, float) override { return 0; }
    void Set_Sound_Position(JQZ_ORVO::s32, const JQZ_ORVO::Vec3&) override {}
    void Stop_Sound(JQZ_ORVO::s32) override {}
    void Play_Sound_Once_At(JQZ_ORVO::s32, const JQZ_ORVO::Vec3&) override {}
    bool Find_Deco_Node(JQZ_ORVO::u32 id, JQZ_ORVO::Vec3& out) override
    {
        // A lookup with find leaves the map unchanged for unknown ids, and on failure out keeps
        // whatever the caller had in it. A known point comes back with z = 0.
        const auto at = points.find(id);
        if (at == points.end())
            return false;
        out = {at->second.x, at->second.y, 0.0f};
        return true;
    }
    bool Is_Arcade() override { return arcade; }
    void Request_Transition(JQZ_ORVO::u32 level, JQZ_ORVO::u32 value, JQZ_ORVO::u32 type) override
    {
        // The request is just recorded, in call order. No level change follows.
        transitions.push_back({level, value, type});
    }

    struct Transition {
        JQZ_ORVO::u32 level, value, type;
    };
    std::map<JQZ_ORVO::u32, JQZ_ORVO::Vec2> points;
    bool arcade = false;
    std::vector<Transition> transitions;
};

} // namespace Boss_Test

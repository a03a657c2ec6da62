// Combat over a synthetic level: the player fixture, targets that record the hits they take, and
// bullets from barrage definitions built in code.
#pragma once

#include "../Player_Test_Support.h"

#include "Core/MiniMD5.h"
#include "Game/Bullets/Gameplay/Bullet_Manager.h"
#include "Game/Bullets/Resources/Barrage_Def_Manager.h"
#include "Game/Collision/Collision_Groups.h"
#include "Game/Entities/Core/Entity_Base.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_States.h"

#include <map>
#include <memory>
#include <vector>

namespace Combat_Test {

inline JQZ_ORVO::u32 Id(const char* name) { return JQZ_Core_Dec_2005::Generate_MiniMD5(name); }

/// A hittable entity with a box collision object in a group; it keeps every hit it is posted.
class Target : public Entity_Base {
public:
    Target(Level_Services* level, JQZ_ORVO::u32 id, const JQZ_ORVO::Vec2& at, float width, float height,
           JQZ_ORVO::s32 group = group_level_obj)
        : Entity_Base(id, at, 0.0f, 0)
    {
        m_level = level;
        m_obj_type = 12;
        m_dyn_col_group = group;
        Set_Collision_Box_Size(width, height);
        m_collision_box->Enable();
        m_health = 100.0f;
        m_health_max = 100.0f;
    }
    ~Target() override { Release_Collision_Box(); }
    void Post_Damage(const Damage_Info& info) override
    {
        hits.push_back(info);
        if (order != nullptr)
            order->push_back(m_obj_id);
    }
    bool Can_Be_Hit(JQZ_ORVO::u32, JQZ_ORVO::u32) override { return hittable; }
    float Get_Hit_Interval() override { return hit_interval; }
    void Set_Type(JQZ_ORVO::s32 type) { m_obj_type = type; }
    void Set_Align(JQZ_ORVO::s32 align) { m_flow_align = align; }
    /// A second box of the same entity.
    Collision_Object* Add_Box(const JQZ_ORVO::Vec2& at, float width, float height)
    {
        JQZ_ORVO::Ref_Ptr<Collision_Object> box;
        Create_Collision_Object(box, m_dyn_col_group, this, Level_Collision(m_level));
        box->Set_Box_Size(width, height);
        box->Set_Transform(at, 0.0f);
        box->Enable();
        m_extra.push_back(box);
        return box.Get();
    }

    std::vector<Damage_Info> hits;
    std::vector<JQZ_ORVO::u32>* order = nullptr;
    bool hittable = true;
    float hit_interval = 0.0f;

private:
    std::vector<JQZ_ORVO::Ref_Ptr<Collision_Object>> m_extra;
};

/// Barrage definitions by name id, built by the test.
class Code_Defs : public Barrage_Def_Manager {
public:
    Barrage_Def* Get_Def(JQZ_ORVO::u32 id, JQZ_ORVO::s32) const override
    {
        const auto it = defs.find(id);
        return it != defs.end() ? it->second.Get() : nullptr;
    }
    std::map<JQZ_ORVO::u32, JQZ_ORVO::Ref_Ptr<Barrage_Def>> defs;
};

/// The player fixture with a bullet manager over its world and its players.
class Combat_Fixture : public Player_Test::Player_Fixture {
protected:
    void SetUp() override
    {
        Player_Fixture::SetUp();
        m_defs = std::make_unique<Code_Defs>();
        m_bullets = std::make_unique<Bullet_Manager>(m_collision.Get());
        m_bullets->Set_Players(m_players.get());
        m_bullets->Set_Level(&m_player_level);
        m_player_level.barrage_defs = m_defs.get();
        m_player_level.bullets = m_bullets.get();
    }
    void TearDown() override
    {
        m_targets.clear();
        m_bullets.reset();
        m_player_level.bullets = nullptr;
        m_defs.reset();
        m_player_level.barrage_defs = nullptr;
        Player_Fixture::TearDown();
    }

    /// A one-bullet (or one-beam) barrage definition named name.
    Barrage_Def& Add_Def(const char* name, JQZ_ORVO::s32 type, JQZ_ORVO::s32 align, float speed, float lifetime)
    {
        JQZ_ORVO::Ref_Ptr<Barrage_Def> def(new Barrage_Def());
        def->m_id = Id(name);
        def->m_bullet_type = type;
        def->m_flow_align = align;
        def->m_num_bullets = 1;
        def->m_move_speed = speed;
        def->m_lifetime = lifetime;
        def->m_start_dir = Barrage_Def::dir_original;
        m_defs->defs[def->m_id] = def;
        return *def;
    }

    Target& Add_Target(JQZ_ORVO::u32 id, const JQZ_ORVO::Vec2& at, float width = 1.0f, float height = 2.0f)
    {
        m_targets.push_back(std::make_unique<Target>(&m_player_level, id, at, width, height));
        return *m_targets.back();
    }

    /// A player on the floor at x = 0, neutral, facing right.
    Player_Actor& Ready_Player()
    {
        Add_Floor();
        Player_Actor& p = Spawn({0.0f, 0.0f});
        Run(10);
        return p;
    }

    /// n full steps: events, world, players, bullets.
    void Run_All(int n, Game_Controller* first = nullptr)
    {
        for (int i = 0; i < n; ++i) {
            m_events.Dispatch(Player_Test::Step);
            m_collision->Step(Player_Test::Step);
            m_collision->Report_Overlaps();
            m_players->Update_From_Controllers(first ? first : &m_idle, &m_idle, Player_Test::Step);
            m_bullets->Update(Player_Test::Step);
        }
        m_events.Dispatch(Player_Test::Step);
    }

    std::unique_ptr<Code_Defs> m_defs;
    std::unique_ptr<Bullet_Manager> m_bullets;
    std::vector<std::unique_ptr<Target>> m_targets;
};

} // namespace Combat_Test

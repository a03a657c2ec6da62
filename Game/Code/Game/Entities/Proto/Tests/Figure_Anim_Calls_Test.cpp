// Animation calls by name from level objects and enemies reach their figures' scripts: names no
// table lists (an object's "obj_state" and "event_move", an enemy definition's own names) included.
#include "Anim_Proto_Support.h"

#include "Engine/Anim_Script_Format.h"
#include "Events/Event_Manager.h"
#include "Game/Entities/Actors/Actor_Enemy.h"
#include "Game/Entities/Actors/Entity_Definition_Manager.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Level_Obj_Defs/Animated_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Moving_Obj.h"
#include "Game/Entity_Kinds.h"
#include "Scripting/Scripting.h"
#include "Scripting/Scripting_Impl.h"

#include <cmath>
#include <cstring>
#include <memory>

using namespace Proto_Test;
using JQZ_Ombrelite_Jul_2007::Anim_Script_Name_Key;
using JQZ_ORVO::Vec2;

namespace {

// A figure that reports what reached it: 500 "obj_state", 501 "stance", 502 whether "event_move"
// ran, 503 whether "event_stop" ran, 504 whether "shout_at_friends" ran, 505 the "speed" number;
// and the activate transition's end event once "obj_state" is "activate".
std::string Figure_Listing()
{
    return std::string(R"(
version 15
slot_words 6
bones 2
parents 0 0
nodes )") + std::to_string(Md5("root_bone")) + " " + std::to_string(Md5("hand")) + R"(
layer replace
input obj_state symbol idle activate deactivate
input stance symbol calm angry furious
input speed number 0
variable moved 0
variable stopped 0
variable shouted 0
main main
anim reach raw 1.0
key 0.0  0 0 0 0 0 0 1  1 2 0 0 0 0 1
key 1.0  0 0 0 0 0 0 1  1 2 0 0 0 0 1

function event_move
body
  push 1
  set_var moved
  ret

function event_stop
body
  push 1
  set_var stopped
  ret

function shout_at_friends
body
  push 1
  set_var shouted
  ret

function main
body
  input obj_state
  push.key activate
  fn eq
  jf L
  push 1
  emit )" + std::to_string(Animated_Obj::end_of_activate) + R"(
  drop
L:
  input obj_state
  emit 500
  drop
  input stance
  emit 501
  drop
  var moved
  emit 502
  drop
  var stopped
  emit 503
  drop
  var shouted
  emit 504
  drop
  input speed
  emit 505
  ret
)";
}

// An enemy whose definition talks to its figure with names of its own.
const char k_Definitions[] = R"(
    ACTOR_Register_Def({ actor_type = "talker", protoscene_id = "proto_a", move_mode = MOVE_MODE_NONE,
        health = 2, has_changing_dir_anim = false, flow_align = FLOW_ALIGN_LIGHT,
        __main_actor_def__ = {
            Init = function(params, actor) end,
            Update = function(params, actor, dt)
                actor:Set_Anim_Input("stance", "furious")
                actor:Set_Anim_Input_Number("speed", 3.5)
                actor:Post_Anim_Event("shout_at_friends")
            end,
        } })
    -- Counts the updates that find the figure's "obj_state" report (event 500) and tells the figure
    -- the count through "speed".
    ACTOR_Register_Def({ actor_type = "listener", protoscene_id = "proto_a", move_mode = MOVE_MODE_NONE,
        health = 2, has_changing_dir_anim = false, flow_align = FLOW_ALIGN_LIGHT,
        __main_actor_def__ = {
            Init = function(params, actor) params.heard = 0 end,
            Update = function(params, actor, dt)
                if actor:Check_Anim_Event(minimd5_from_hex("0x1F4")) then
                    params.heard = params.heard + 1
                end
                actor:Set_Anim_Input_Number("speed", params.heard)
            end,
        } })
)";

class Figure_Anim_Calls_Test : public Proto_Fixture {
protected:
    void SetUp() override
    {
        Proto_Fixture::SetUp();
        m_level_services.collision = m_collision.Get();
        m_level_services.protoscenes = this;
        Create_Event_Manager(m_events, false);
        Set_Event_Managers(m_events.Get(), nullptr);
        m_level_services.events = m_events.Get();
        JQZ_Ombrelite_Jul_2007::Create_Scripting(m_scripting);
        static_cast<JQZ_Ombrelite_Jul_2007::Scripting_Impl*>(m_scripting.Get())
            ->Store_Script(Md5("system.entity_defs.lua"), static_cast<u32>(std::strlen(k_Definitions)), k_Definitions);
        m_manager = Entity_Def_Manager::Create(Game_Entity_Kinds());
        m_level_services.entity_defs = m_manager.Get();
        // The definition script, and so the actor's, acts for this level.
        m_manager->Set_Level(&m_level_services);
        m_manager->Initialize();
        m_entities = std::make_unique<Entity_Manager>(m_level_services, m_manager.Get());
    }
    void TearDown() override
    {
        m_entities.reset();
        m_manager.Reset();
        m_scripting.Reset();
        Set_Event_Managers(nullptr, nullptr);
        m_events.Reset();
        Proto_Fixture::TearDown();
    }
    std::string Description() override { return Anim_Proto_Description(Figure_Listing()); }

    // The value of event id from the figure's last update (NaN when it raised none).
    static float Event_Value(Entity_Base& entity, u32 id)
    {
        const DG_Anim_Script_Component* anim = entity.Get_Proto()->Get_Anim_Script();
        for (u32 i = 0; i < anim->Get_Event_Count(); ++i)
            if (anim->Get_Events()[i].m_id == id)
                return anim->Get_Events()[i].m_value;
        return std::nanf("");
    }
    void Update() { m_level->Update(1.0f / 60.0f); }
    // An enemy of the definition, started and on screen with its figure's script; null (and a
    // failure) when it cannot be made so.
    Actor_Enemy* Visible_Enemy(const char* definition)
    {
        auto* enemy = dynamic_cast<Actor_Enemy*>(m_entities->Create_Entity(Md5(definition), Vec2{0.0f, 0.0f}, 0.0f, 0xFFFFu));
        EXPECT_NE(enemy, nullptr);
        if (enemy == nullptr)
            return nullptr;
        m_entities->Initialize();
        enemy->Screen_Activate();
        EXPECT_TRUE(enemy->Has_Anim_Script());
        if (!enemy->Has_Anim_Script())
            return nullptr;
        enemy->Set_Visible(true);
        return enemy;
    }

    JQZ_ORVO::Owner_Ptr<Event_Manager> m_events;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Scripting> m_scripting;
    JQZ_ORVO::Owner_Ptr<Entity_Def_Manager> m_manager;
    Level_Services m_level_services;
    std::unique_ptr<Entity_Manager> m_entities;
};

} // namespace

TEST_F(Figure_Anim_Calls_Test, An_Animated_Object_Starts_Its_Transition_And_Hears_Its_End)
{
    Animated_Obj door(0, 77, {0.0f, 0.0f}, 0.0f);
    door.Set_Level(&m_scene_level);
    door.Create_Protoscene_At(Md5("proto_a"), true, nullptr, 0, 0, {1.0f, 1.0f});
    ASSERT_TRUE(door.Has_Anim_Script());
    door.Set_Visible(true); // on screen: its script runs
    Update();
    EXPECT_EQ(Event_Value(door, 500), Anim_Script_Name_Key("idle"));
    EXPECT_FALSE(door.Is_Transition_Done(0));

    door.Enter_Activating();
    Update();
    EXPECT_EQ(Event_Value(door, 500), Anim_Script_Name_Key("activate"));
    EXPECT_TRUE(door.Is_Transition_Done(0)) << "the object would wait for its end event for ever";
}

TEST_F(Figure_Anim_Calls_Test, A_Moving_Object_Tells_Its_Figure_It_Moves_And_Stops)
{
    Moving_Obj lift(0, 78, {0.0f, 0.0f}, 0.0f);
    lift.Set_Level(&m_scene_level);
    lift.Create_Protoscene_At(Md5("proto_a"), true, nullptr, 0, 0, {1.0f, 1.0f});
    ASSERT_TRUE(lift.Has_Anim_Script());
    lift.Set_Visible(true);
    Update();
    EXPECT_EQ(Event_Value(lift, 502), 0.0f);
    lift.Enter_Moving();
    Update();
    EXPECT_EQ(Event_Value(lift, 502), 1.0f);
    EXPECT_EQ(Event_Value(lift, 503), 0.0f);
    lift.Enter_Stopped();
    Update();
    EXPECT_EQ(Event_Value(lift, 503), 1.0f);
}

TEST_F(Figure_Anim_Calls_Test, An_Enemy_Definition_Reaches_Its_Figure_With_Its_Own_Names)
{
    Actor_Enemy* enemy = Visible_Enemy("talker");
    ASSERT_NE(enemy, nullptr);
    enemy->Update(1.0f / 60.0f);
    Update();
    EXPECT_EQ(Event_Value(*enemy, 501), Anim_Script_Name_Key("furious"));
    EXPECT_EQ(Event_Value(*enemy, 504), 1.0f);
    EXPECT_EQ(Event_Value(*enemy, 505), 3.5f);

    // Force_Anim_Input shows the new value at once, without waiting for the next update.
    enemy->Force_Anim_Input("stance", "angry");
    EXPECT_EQ(Event_Value(*enemy, 501), Anim_Script_Name_Key("angry"));
}

// An enemy takes the figure's events once: its next update, before the figure's next one, finds
// them gone.
TEST_F(Figure_Anim_Calls_Test, An_Enemy_Forgets_Its_Figures_Events_Once_Its_Script_Has_Seen_Them)
{
    Actor_Enemy* enemy = Visible_Enemy("listener");
    ASSERT_NE(enemy, nullptr);
    Update();
    ASSERT_TRUE(enemy->Get_Proto()->Get_Anim_Script()->Has_Events()) << "the figure reports";
    enemy->Update(1.0f / 60.0f);
    EXPECT_FALSE(enemy->Get_Proto()->Get_Anim_Script()->Has_Events());
    enemy->Update(1.0f / 60.0f);
    enemy->Update(1.0f / 60.0f);
    Update();
    EXPECT_EQ(Event_Value(*enemy, 505), 1.0f) << "heard in one update of three";
}

// A hit stop holds an enemy's figure as it holds the player's: the script stands still through the
// stop, a game pause inside it does not free it, and the events raised just before it are still
// heard once the stop ends.
TEST_F(Figure_Anim_Calls_Test, An_Enemy_Hit_Stop_Holds_Its_Figure_Until_The_Stop_Ends)
{
    Actor_Enemy* enemy = Visible_Enemy("listener");
    ASSERT_NE(enemy, nullptr);
    const DG_Anim_Script_Component& anim = *enemy->Get_Proto()->Get_Anim_Script();
    Update();
    ASSERT_TRUE(anim.Has_Events()) << "the figure reports";

    enemy->Pause(0.05f);
    EXPECT_FALSE(anim.Is_Enabled()) << "the stop holds the figure";
    EXPECT_FALSE(enemy->Has_Anim_Event(500)) << "a held figure reports nothing";
    enemy->Pause_Game(true);
    enemy->Unpause_Game(true);
    EXPECT_FALSE(anim.Is_Enabled()) << "the game's resume does not end the stop's hold";
    Update();
    EXPECT_TRUE(std::isnan(Event_Value(*enemy, 505)) || Event_Value(*enemy, 505) == 0.0f)
        << "the figure did not run while held";

    int updates = 0;
    while (enemy->Is_Paused() && updates < 20) {
        enemy->Update(1.0f / 60.0f);
        ++updates;
    }
    ASSERT_FALSE(enemy->Is_Paused());
    EXPECT_TRUE(anim.Is_Enabled()) << "the figure runs again after the stop";
    Update();
    EXPECT_EQ(Event_Value(*enemy, 505), 1.0f) << "what the figure raised before the stop was heard once after it";
}

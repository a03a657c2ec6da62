// Generators: spawn states, invokes, kills and their counting, off-screen removals, parents, and
// the saved active flag kept apart from what spawned entities save.
#include "World_Fixture.h"

#include "Game/Entities/Actors/Actor_Enemy.h"
#include "Game/Entities/Actors/Entity_Generator.h"
#include "Game/Entities/Core/Player_Roster.h"
#include "System/Entity_Variables.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace JQZ_ORVO;
using Actor_Test::Id;

namespace {

// The bat has a health of 2 and empty script callbacks, so nothing but the tests moves or hurts
// it. The template is a generator with an event id, which the tests on switching and on saving
// need because it starts inactive.
const char k_Generator_Definitions[] = R"(
    ACTOR_Register_Def({ actor_type = "bat", health = 2,
                         __main_actor_def__ = { Init = function() end, Update = function() end } })
    ENTITY_DEF_template("sleeping_generator", "entity_generator", { event_id = "wake", entity_id = "bat" })
)";

// The level's players as a generator sees them: one player's collision box, or none.
class Box_Roster : public Player_Roster {
public:
    u32 Get_Player_Count() const override { return m_present ? 1u : 0u; }
    Player_Contact* Get_Player_Contact(u32) const override { return nullptr; }
    Player_Contact* Get_Local_Player_Contact() const override { return nullptr; }
    bool Is_Coop() const override { return false; }
    float Get_Health_Factor() const override { return 1.0f; }
    bool Get_Camera_Focus(u32, Vec2&) const override { return false; }
    // The comparisons include equality, so boxes that only share an edge count as overlapping.
    // Until Stand_At is called there is no player, and the answer is false for any box.
    bool Is_Any_Player_In_Box(const AA_Box_2D& box) const override
    {
        return m_present && m_box.min_x <= box.max_x && box.min_x <= m_box.max_x && m_box.min_y <= box.max_y &&
               box.min_y <= m_box.max_y;
    }
    // The player's collision box, centred on at.
    void Stand_At(const Vec2& at)
    {
        m_present = true;
        // The box is 0.8 wide and 1.8 high. The offsets used by the overlap test depend on these
        // half sizes, so changing them changes what that test proves.
        m_box = {at.x - 0.4f, at.y - 0.9f, at.x + 0.4f, at.y + 0.9f};
    }

private:
    bool m_present = false;
    AA_Box_2D m_box = {};
};

class Entity_Generator_Test : public Actor_Test::World_Fixture {
protected:
    void SetUp() override
    {
        World_Fixture::SetUp();
        Build_World(k_Generator_Definitions);
        // The level services keep a pointer to the fixture's own roster, so a test can move the
        // player with Stand_At at any time after the world is built.
        m_level_services.players = &m_roster;
    }

    // A generator of bats placed at level creation and initialized with the level.
    Entity_Generator* Generator(float keep_active, float interval, float kills_required)
    {
        // Nothing is initialized here. The fields are set by name first, and each test may add
        // more before it calls Initialize on the level or on the generator itself.
        auto* generator = dynamic_cast<Entity_Generator*>(Place("entity_generator"));
        EXPECT_NE(generator, nullptr);
        Set_Name(generator, "entity_id", "bat");
        Set_Number(generator, "keep_active", keep_active);
        Set_Number(generator, "spawn_interval", interval);
        Set_Number(generator, "kills_required", kills_required);
        // Overlap checking is off by default so that a player's position has no say in the spawn
        // timing; the one test that needs it turns it on again.
        Set_Flag(generator, "check_overlap", false);
        return generator;
    }

    // Steps the generator until it spawned once (at most 5 steps); the dispatch then attaches
    // and initializes the new entity.
    Entity_Base* Step_Until_Spawn(Entity_Generator* generator, float dt)
    {
        // A spawn is recognised by the list growing past this size, so entities already listed do
        // not confuse the loop.
        const u32 before = generator->Get_Active_Entities().Size();
        // A timed spawn needs three updates (to waiting, to ready, then the spawn), so five leave
        // some slack. A generator that cannot spawn ends the loop too, and the caller gets null.
        for (int i = 0; i < 5 && generator->Get_Active_Entities().Size() == before; ++i)
            generator->Update(dt);
        if (generator->Get_Active_Entities().Size() == before)
            return nullptr;
        Dispatch();
        // The newest id is the last in the list. The lookup comes after the dispatch, so the
        // returned entity has already been attached and initialized.
        return m_entities->Get_Entity(generator->Get_Active_Entities().Back());
    }

    Box_Roster m_roster;
};

TEST_F(Entity_Generator_Test, Timed_Spawns_Take_Three_Updates_And_Respect_Keep_Active)
{
    Entity_Generator* generator = Generator(2, 1.5f, 0);
    m_entities->Initialize();
    // A step of no time is enough to leave idle: the first update only starts the wait.
    generator->Update(0.0f);
    EXPECT_EQ(generator->Get_Spawn_State(), Entity_Generator::spawn_waiting);
    generator->Update(1.0f);
    EXPECT_EQ(generator->Get_Spawn_State(), Entity_Generator::spawn_waiting);
    // The wait now totals 1.0 + 0.6 = 1.6 seconds, past the interval of 1.5. This update only
    // changes the state to ready.
    generator->Update(0.6f);
    EXPECT_EQ(generator->Get_Spawn_State(), Entity_Generator::spawn_ready);
    EXPECT_TRUE(generator->Get_Active_Entities().Is_Empty()) << "the spawn follows in a later update";
    // Spawning from the ready state needs no time either, and it puts the generator back to idle.
    generator->Update(0.0f);
    ASSERT_EQ(generator->Get_Active_Entities().Size(), 1u);
    EXPECT_EQ(generator->Get_Spawn_State(), Entity_Generator::spawn_idle);

    // One step of 2.0 covers the whole interval of 1.5, so the second spawn again takes three
    // updates.
    ASSERT_NE(Step_Until_Spawn(generator, 2.0f), nullptr);
    EXPECT_EQ(generator->Get_Active_Entities().Size(), 2u);
    // Four updates of 2.0 would be enough for a full third cycle, so a list that stays at two
    // shows the limit at work and not a wait still running.
    for (int i = 0; i < 4; ++i)
        generator->Update(2.0f);
    EXPECT_EQ(generator->Get_Active_Entities().Size(), 2u) << "two listed: nothing more";
    EXPECT_EQ(generator->Get_Spawn_State(), Entity_Generator::spawn_idle);
}

TEST_F(Entity_Generator_Test, Spawned_Entities_Inherit_And_Initialize_At_The_Next_Dispatch)
{
    Entity_Generator* generator = Generator(1, 0, 0);
    // A value of -3 shows that only the sign is handed on: the bat must end up with -1.
    Set_Number(generator, "move_dir", -3);
    // The override has to reach the points of the bat's copied path, where it is checked as the
    // speed of point 1.
    Set_Number(generator, "move_speed_override", 6);
    generator->Get_Mover().Add_Point(Vec2{0, 0}, 1.0f, -1);
    generator->Get_Mover().Add_Point(Vec2{5, 0}, 1.0f, -1);
    generator->Set_Rotation(0.5f);
    m_entities->Initialize();
    // With an interval of 0 the three updates are exactly waiting, ready and spawn.
    // Step_Until_Spawn is not used because it dispatches, which would hide the state before
    // initialization.
    for (int i = 0; i < 3; ++i)
        generator->Update(0.1f);
    ASSERT_EQ(generator->Get_Active_Entities().Size(), 1u);
    auto* bat = dynamic_cast<Actor_Enemy*>(m_entities->Get_Entity(generator->Get_Active_Entities()[0]));
    ASSERT_NE(bat, nullptr);
    // The entity can already be looked up by id here, but it must not be treated as initialized
    // until the dispatch has run.
    EXPECT_FALSE(bat->Is_Initialized());
    Dispatch();
    EXPECT_TRUE(bat->Is_Initialized());
    EXPECT_TRUE(bat->Is_Spawned_By_Generator());
    EXPECT_EQ(bat->Get_Path_Mover().Data().num_points, 2u) << "the generator's path";
    EXPECT_EQ(bat->Get_Path_Mover().Point(1).speed, 6.0f);
    EXPECT_EQ(bat->Get_Path_Mover().Data().direction, generator->Get_Mover().Data().direction) << "the path as it is";
    EXPECT_EQ(bat->m_move_dir, -1.0f) << "the generator's direction, as a sign";
    EXPECT_EQ(bat->Get_Rotation(), 0.5f);
}

TEST_F(Entity_Generator_Test, Only_Deaths_Count_As_Kills)
{
    // No limit on listed entities, no timer, and three kills to end: every spawn comes from an
    // invoke, so the test controls the count exactly.
    Entity_Generator* generator = Generator(0, -1, 3);
    Set_Name(generator, "spawn_event_id", "spawn");
    Set_Name(generator, "death_event_id", "bat_died");
    m_entities->Initialize();
    std::vector<Entity_Base*> bats;
    // Four bats are needed, one to be removed without dying and three to reach the required count.
    for (int i = 0; i < 4; ++i) {
        Invoke("spawn", 1);
        bats.push_back(Step_Until_Spawn(generator, 0.0f));
        ASSERT_NE(bats.back(), nullptr);
    }
    // A bat taken out of play without dying frees its place but is no kill.
    bats[0]->Kill();
    Dispatch();
    EXPECT_EQ(generator->Get_Active_Entities().Size(), 3u);
    EXPECT_EQ(generator->Get_Killed_Count(), 0u);

    for (int i = 1; i <= 3; ++i) {
        // Damage runs the death first and Kill then takes the bat out of play. The count is read
        // only after the dispatch, when the generator has been told.
        Kill_By_Damage(bats[i]);
        ASSERT_TRUE(bats[i]->Is_Death_Processed());
        bats[i]->Kill();
        Dispatch();
        // The index doubles as the expected count because bats[0] was removed without counting.
        EXPECT_EQ(generator->Get_Killed_Count(), static_cast<u32>(i));
    }
    EXPECT_FALSE(generator->Is_Alive()) << "the third kill ends the generator";
    EXPECT_FALSE(generator->Is_Active());
    Dispatch(); // the invokes of the last kill (and the generator's removal)
    EXPECT_EQ(std::count(m_invokes->event_ids.begin(), m_invokes->event_ids.end(), Id("bat_died")), 3)
        << "one invoke per counted kill";
}

TEST_F(Entity_Generator_Test, A_Required_Kill_Count_Of_Zero_Never_Ends_The_Generator)
{
    Entity_Generator* generator = Generator(0, -1, 0);
    Set_Name(generator, "spawn_event_id", "spawn");
    m_entities->Initialize();
    // Three kills are the number that ends the generator in the test above; here they are counted
    // just the same but end nothing.
    for (int i = 0; i < 3; ++i) {
        Invoke("spawn", 1);
        Entity_Base* bat = Step_Until_Spawn(generator, 0.0f);
        ASSERT_NE(bat, nullptr);
        Kill_By_Damage(bat);
        bat->Kill();
        Dispatch();
    }
    EXPECT_EQ(generator->Get_Killed_Count(), 3u);
    EXPECT_TRUE(generator->Is_Alive());
}

TEST_F(Entity_Generator_Test, Invokes_Switch_A_Generator_With_An_Event_Id)
{
    struct Case {
        bool activate_only;
        // With activate_only the off invoke is ignored, so the generator is still active
        // afterwards.
        bool active_after_off;
    };
    for (const Case& c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.activate_only);
        Entity_Base* generator = Place("sleeping_generator");
        Set_Flag(generator, "activate_only", c.activate_only);
        // Only this generator is initialized, as the level itself is not initialized in this test.
        generator->Initialize();
        EXPECT_FALSE(generator->Is_Active()) << "waits for its event";
        Invoke("wake", 1);
        EXPECT_TRUE(generator->Is_Active());
        // The low byte of 0x100 is 0, which means off. Reading the whole value as a truth value
        // would wrongly switch the generator on.
        Invoke("wake", 0x100); // only the first byte of the kind counts
        EXPECT_EQ(generator->Is_Active(), c.active_after_off);
        // This is an on invoke for a different id, so it must not wake the generator that was just
        // switched off in the first case.
        Invoke("other", 1);
        EXPECT_EQ(generator->Is_Active(), c.active_after_off);
    }
}

TEST_F(Entity_Generator_Test, Spawn_Invokes_Without_Timer_Or_Limit)
{
    struct Case {
        const char* name;
        float keep_active;
        float interval;
        u32 spawned;
    };
    // Three invokes are sent in each case. With keep_active 0 there is no limit and all three
    // spawn; with keep_active 2 the third finds two entities listed and is refused, although the
    // timer is off.
    const Case cases[] = {
        {"keep active 0: every invoke spawns", 0, 1, 3},
        {"negative interval: invokes still spawn", 2, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entity_Generator* generator = Generator(c.keep_active, c.interval, 0);
        Set_Name(generator, "spawn_event_id", "spawn");
        generator->Initialize();
        // Ten updates of 5 seconds make 50 seconds, far beyond the interval of 1 in the first
        // case, so an empty list means the timer is not running at all.
        for (int i = 0; i < 10; ++i)
            generator->Update(5.0f);
        EXPECT_TRUE(generator->Get_Active_Entities().Is_Empty()) << "no timed spawning";
        for (int i = 0; i < 3; ++i) {
            Invoke("spawn", 1);
            // One update after each invoke is enough, and it may take no time, because an invoked
            // spawn does not wait for the interval.
            generator->Update(0.0f);
        }
        EXPECT_EQ(generator->Get_Active_Entities().Size(), c.spawned);
    }
}

TEST_F(Entity_Generator_Test, A_Player_Inside_Holds_A_Ready_Spawn)
{
    // The level's players are asked through its roster; without the overlap check a player in the
    // box changes nothing.
    Entity_Generator* checked = Generator(1, 0, 0);
    Set_Flag(checked, "check_overlap", true);
    // The second generator is the control: it has the same settings apart from the check, and
    // shows that the spawn would have happened by now.
    Entity_Generator* unchecked = Generator(1, 0, 0);
    m_entities->Initialize();
    const Vec2 at = checked->Get_Position();
    m_roster.Stand_At(at);
    // Six updates are twice what a free spawn needs, so the checked generator has had time to
    // spawn and is being held back.
    for (int i = 0; i < 6; ++i) {
        checked->Update(0.1f);
        unchecked->Update(0.1f);
    }
    EXPECT_EQ(unchecked->Get_Active_Entities().Size(), 1u);
    // The blocked spawn stays ready and is not dropped or sent back to waiting, which is why it
    // can follow at once when the box is free.
    EXPECT_EQ(checked->Get_Spawn_State(), Entity_Generator::spawn_ready);
    EXPECT_TRUE(checked->Get_Active_Entities().Is_Empty());
    // The lower edge of the player's box is now at 1.2 - 0.9 = 0.3 above the generator's position,
    // so the two boxes still meet even though the centres are apart.
    m_roster.Stand_At({at.x, at.y + 1.2f});
    checked->Update(0.1f);
    EXPECT_TRUE(checked->Get_Active_Entities().Is_Empty()) << "still overlapping the generator's box";
    // The left edge of the player's box moves to 3.0 - 0.4 = 2.6 beyond the generator's position,
    // clear of its box.
    m_roster.Stand_At({at.x + 3.0f, at.y});
    checked->Update(0.1f);
    EXPECT_EQ(checked->Get_Active_Entities().Size(), 1u) << "spawned in the first update after the player left";
}

TEST_F(Entity_Generator_Test, Leaving_The_Screen_Removes_And_Kills_A_Spawned_Entity)
{
    struct Case {
        bool offscreen_kill;
        u32 kills;
    };
    for (const Case& c : {Case{false, 0}, Case{true, 1}}) {
        SCOPED_TRACE(c.offscreen_kill);
        // With one kill required, a counted off-screen kill ends the generator immediately, which
        // separates the two cases clearly.
        Entity_Generator* generator = Generator(1, 0, 1);
        generator->Initialize();
        auto* bat = dynamic_cast<Actor_Enemy*>(Step_Until_Spawn(generator, 0.1f));
        ASSERT_NE(bat, nullptr);
        // This flag on the bat, not on the generator, decides whether leaving the screen counts as
        // a kill.
        bat->Set_Offscreen_Kill(c.offscreen_kill);
        // The bat does not move at all: the notification with its type and id stands for leaving
        // the screen.
        Entity_Notify_Event left{bat->Get_Obj_Type(), bat->Get_Obj_Id(), 0, {}, 0};
        m_events->Post(Event_Ids::entity_notify, &left, sizeof(left), 0x1);
        Dispatch();
        EXPECT_TRUE(generator->Get_Active_Entities().Is_Empty());
        EXPECT_FALSE(bat->Is_Alive());
        EXPECT_EQ(generator->Get_Killed_Count(), c.kills);
        EXPECT_TRUE(generator->Is_Screen_Deactivated()) << "one kill required: wait for the screen";
        EXPECT_EQ(generator->Is_Alive(), c.kills == 0) << "a counted kill was the one required";
        // In the counted case the generator has already ended, so the steps below apply only to
        // the one still alive.
        if (c.kills != 0)
            continue;
        Dispatch(); // the removal: counted no second time
        EXPECT_EQ(generator->Get_Killed_Count(), 0u);
        generator->Update(1.0f);
        EXPECT_EQ(generator->Get_Spawn_State(), Entity_Generator::spawn_idle) << "no spawning off screen";
        generator->Screen_Activate();
        EXPECT_FALSE(generator->Is_Screen_Deactivated());
        // Even a full second moves the state only from idle to waiting, since each update takes
        // one step through the states.
        generator->Update(1.0f);
        EXPECT_EQ(generator->Get_Spawn_State(), Entity_Generator::spawn_waiting);
    }
}

TEST_F(Entity_Generator_Test, Kill_Spawned_Clears_The_List)
{
    // One kill would end this generator, so a removal wrongly counted as a kill would show in both
    // of the last two checks.
    Entity_Generator* generator = Generator(0, -1, 1);
    Set_Name(generator, "spawn_event_id", "spawn");
    m_entities->Initialize();
    Invoke("spawn", 1);
    Entity_Base* bat = Step_Until_Spawn(generator, 0.0f);
    ASSERT_NE(bat, nullptr);
    // The list is emptied and the bat is dead as soon as the call returns. The dispatch below then
    // delivers the removal, which must not be counted afterwards.
    generator->Kill_Spawned();
    EXPECT_TRUE(generator->Get_Active_Entities().Is_Empty());
    EXPECT_FALSE(bat->Is_Alive());
    Dispatch();
    EXPECT_EQ(generator->Get_Killed_Count(), 0u);
    EXPECT_TRUE(generator->Is_Alive());
}

TEST_F(Entity_Generator_Test, A_Parent_Named_By_Item_Id_Receives_The_Spawned_Entities)
{
    Entity_Base* owner = Place("anim_deco");
    Set_Name(owner, "item_id", "owner");
    // The group id is how the attachment is observed: a spawned entity takes it from its parent,
    // so the ladder must end up with this one.
    Set_Name(owner, "group_id", "owner_group");
    Entity_Generator* generator = Generator(1, 0, 0);
    Set_Name(generator, "entity_id", "ladder"); // enemies keep their own group
    Set_Name(generator, "parent_id", "owner");
    m_entities->Initialize();
    // Clearing the log here limits the check below to messages from this spawn.
    m_log->Clear();
    Entity_Base* bat = Step_Until_Spawn(generator, 0.1f);
    ASSERT_NE(bat, nullptr);
    EXPECT_EQ(bat->Get_Group_Id(), Id("owner_group")) << "attached to the parent entity";
    EXPECT_FALSE(m_log->Contains("no parent entity"));

    Entity_Generator* orphan = Generator(1, 0, 0);
    Set_Name(orphan, "parent_id", "nobody");
    // The level was initialized before this generator was placed, so it is initialized on its own.
    orphan->Initialize();
    Entity_Base* stray = Step_Until_Spawn(orphan, 0.1f);
    ASSERT_NE(stray, nullptr);
    EXPECT_TRUE(m_log->Contains("no parent entity with item id"));
    EXPECT_TRUE(dynamic_cast<Actor_Enemy*>(stray)->Is_Spawned_By_Generator()) << "the generator stands in";
}

TEST_F(Entity_Generator_Test, Spawned_Entities_Keep_Variables_Apart_From_The_Generator)
{
    const u32 level = Id("levels.test");
    Entity_Generator* generator = Generator(0, -1, 0);
    Set_Name(generator, "item_id", "gen_a");
    // The spawned entity is itself a generator, so it has an active flag of its own to save. As it
    // sleeps, its value differs from its parent's and a mix-up would be visible.
    Set_Name(generator, "entity_id", "sleeping_generator");
    Set_Name(generator, "spawn_event_id", "spawn");
    Set_Flag(generator, "persistent", true);
    m_entities->Initialize();
    Invoke("spawn", 1);
    Entity_Base* child = Step_Until_Spawn(generator, 0.0f);
    ASSERT_NE(child, nullptr);
    EXPECT_NE(child->Get_Item_Id(), 0u);
    EXPECT_NE(child->Get_Item_Id(), Id("gen_a"));
    // The child's id comes from the generator and is neither zero nor the generator's own, so the
    // two save under different keys.
    EXPECT_EQ(child->Get_Item_Id(), generator->Get_Child_Item_Id());
    EXPECT_FALSE(child->Is_Active()) << "the spawned generator waits for its event";

    Entity_Variables variables;
    variables.Begin_Save();
    generator->Store_State(&variables, level, false);
    // The child is stored second on purpose of order: with a shared id its 0 would overwrite the 1
    // stored just before.
    child->Store_State(&variables, level, false);
    variables.End();
    EXPECT_EQ(variables.Get(level, Id("gen_a")), 1) << "one persistent value: the active flag";
    EXPECT_EQ(variables.Get(level, child->Get_Item_Id()), 0);

    // The image read back into a new level restores the generator active.
    Entity_Generator* again = Generator(0, -1, 0);
    Set_Name(again, "item_id", "gen_a");
    // The event id makes this generator start inactive, so being active after the load can only
    // come from the saved value.
    Set_Name(again, "event_id", "wake");
    again->Initialize();
    ASSERT_FALSE(again->Is_Active());
    variables.Begin_Load();
    again->Load_State(&variables, level);
    variables.End();
    EXPECT_TRUE(again->Is_Active());

    // An explicit item id for the spawned entity takes the place of the one derived from the
    // generator.
    Set_Name(generator, "entity_item_id", "fixed_key");
    Invoke("spawn", 1);
    Entity_Base* keyed = Step_Until_Spawn(generator, 0.0f);
    ASSERT_NE(keyed, nullptr);
    EXPECT_EQ(keyed->Get_Item_Id(), Id("fixed_key"));
}

TEST_F(Entity_Generator_Test, A_Generator_Without_Item_Id_Gives_None)
{
    // No item id is set, so there is nothing to derive a child's id from and the bat keeps 0.
    Entity_Generator* generator = Generator(1, 0, 0);
    m_entities->Initialize();
    Entity_Base* bat = Step_Until_Spawn(generator, 0.1f);
    ASSERT_NE(bat, nullptr);
    EXPECT_EQ(bat->Get_Item_Id(), 0u);
}

TEST_F(Entity_Generator_Test, An_Unknown_Definition_Spawns_Nothing)
{
    Entity_Generator* generator = Generator(1, 0, 0);
    Set_Name(generator, "entity_id", "no_such_thing");
    m_entities->Initialize();
    // Six updates at interval 0 would allow a spawn with a known definition, so the list stays
    // empty because of the unknown name alone.
    for (int i = 0; i < 6; ++i)
        generator->Update(0.1f);
    EXPECT_TRUE(generator->Get_Active_Entities().Is_Empty());
}

} // namespace

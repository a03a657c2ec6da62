// Tests of the entity manager: ids and slots, events, screen entry and exit, steps and pauses.
#include "Entity_Test_Support.h"

#include "Core/MiniMD5.h"
#include "Game/Entities/Core/Entity_State_Visitor.h"
#include "System/Entity_Variables.h"

#include <algorithm>
#include <cstring>

using namespace JQZ_ORVO;

// The base's part comes first here and in Restore_State; the two must keep the same order so that
// what is stored is read back by the same class.
void Journal_Entity::Visit_State(Entity_State_Visitor& visitor)
{
    Entity_Base::Visit_State(visitor);
    visitor.Add_Persistent(1, &m_persistent);
}

void Journal_Entity::Restore_State(Entity_State_Visitor& visitor)
{
    Entity_Base::Restore_State(visitor);
    s32 value = 0;
    // The member changes only when the visitor has a value, so an entity with nothing stored keeps
    // what it has.
    if (visitor.Get_Persistent(&value))
        m_persistent = value;
}

namespace {

// Two views for Step: one holds every position used in these tests, the other lies far from all of
// them.
const AA_Box_2D Everything = {-1000.0f, -1000.0f, 1000.0f, 1000.0f};
const AA_Box_2D Nothing = {5000.0f, 5000.0f, 5001.0f, 5001.0f};

using Entity_Manager_Test = Entity_Fixture;

// The high 16 bits of an id count creations from 1, and the low 16 bits are the slot: 0x00030002
// is the third entity, in slot 2. Freed slots form a stack: slot 0 and then slot 2 are freed, so
// slot 2 comes back first, then 0, and after that a new slot 3.
TEST_F(Entity_Manager_Test, IdsCarryTheCreationCountAndSlotsAreReusedLastFreedFirst)
{
    Entity_Base* a = Create(3);
    Entity_Base* b = Create(3);
    Entity_Base* c = Create(3);
    EXPECT_EQ(a->Get_Obj_Id(), 0x00010000u);
    EXPECT_EQ(b->Get_Obj_Id(), 0x00020001u);
    EXPECT_EQ(c->Get_Obj_Id(), 0x00030002u);
    b->Kill();
    // Slots are freed here, not in Kill, so a creation before this dispatch would not get slot 1.
    Dispatch();
    EXPECT_EQ(Create(3)->Get_Obj_Id(), 0x00040001u);
    a->Kill();
    c->Kill();
    Dispatch();
    EXPECT_EQ(Create(3)->Get_Obj_Id(), 0x00050002u);
    EXPECT_EQ(Create(3)->Get_Obj_Id(), 0x00060000u);
    EXPECT_EQ(Create(3)->Get_Obj_Id(), 0x00070003u);
    EXPECT_EQ(m_manager->Get_Entities_Count(), 4u);
    // A clear restarts both the count and the slots.
    m_manager->Clear();
    EXPECT_EQ(Create(3)->Get_Obj_Id(), 0x00010000u);
}

// The new occupant has the same slot but a higher creation count, and the whole id is compared.
// Each of the four events would leave its own mark on the newcomer if only the slot were used.
TEST_F(Entity_Manager_Test, StaleIdsReachNeitherTheSlotsNewOccupantNorAnythingElse)
{
    Entity_Base* old_entity = Create(3);
    const u32 stale = old_entity->Get_Obj_Id();
    old_entity->Kill();
    Dispatch();
    Entity_Base* fresh = Create(3);
    // The test proves nothing unless the slot was really reused.
    ASSERT_EQ(Extract_Entity_Idx(fresh->Get_Obj_Id()), Extract_Entity_Idx(stale));
    fresh->Set_Health(1.0f);
    fresh->Set_Flow_Align_Raw(Flow_Align::LIGHT);

    EXPECT_EQ(m_manager->Get_Entity(stale), nullptr);
    EXPECT_EQ(m_manager->Get_Entity(fresh->Get_Obj_Id()), fresh);
    // Slot numbers outside the table must be refused before the table is read. It has 1024 slots,
    // so 0x0400 is the first one past it.
    EXPECT_EQ(m_manager->Get_Entity(0x0002FFFFu), nullptr);
    EXPECT_EQ(m_manager->Get_Entity(0x00020400u), nullptr); // slot past the table

    // Events that name the stale id are ignored.
    Entity_Damage_Event damage = {3, stale, Default_Damage_Info()};
    damage.m_info.m_damage = 0.5f;
    m_events.Post(Event_Ids::entity_damage, &damage, sizeof damage, Event_Post_Local);
    // This record begins with the id and then the type, the other way round from the damage and
    // remove records.
    Entity_Changed_Flow_Align_Event flow = {stale, 3, Flow_Align::DARK};
    m_events.Post(Event_Ids::entity_changed_flow_align, &flow, sizeof flow, Event_Post_Local);
    Entity_Remove_Event remove = {3, stale};
    m_events.Post(Event_Ids::entity_remove, &remove, sizeof remove, Event_Post_Local);
    Actor_Change_State_Event change = {0, stale, 4, 9.0f, 9.0f, 0.0f, 1};
    m_events.Post(Event_Ids::actor_change_state, &change, sizeof change, Event_Post_Local);
    Dispatch();
    // The checks answer the events one by one: still present for the remove, health for the
    // damage, polarity for the flow change, and position for the state change, which would have
    // moved it to (9, 9).
    EXPECT_EQ(m_manager->Get_Entity(fresh->Get_Obj_Id()), fresh);
    EXPECT_EQ(fresh->Get_Health(), 1.0f);
    EXPECT_EQ(fresh->Get_Flow_Align(), Flow_Align::LIGHT);
    EXPECT_EQ(fresh->Get_Position().x, 0.0f);
}

// If the second Kill freed slot 1 again, both new entities would be given it and one would
// overwrite the other. Freed once, slot 1 goes to the first and the second takes the new slot 3.
TEST_F(Entity_Manager_Test, ASecondRemoveOfOneEntityFreesItsSlotOnce)
{
    Create(3);
    Entity_Base* twice = Create(3);
    Create(3);
    twice->Kill();
    twice->Kill(); // repeated before the dispatch
    Dispatch();
    Entity_Base* first = Create(3);
    Entity_Base* second = Create(3);
    EXPECT_NE(Extract_Entity_Idx(first->Get_Obj_Id()), Extract_Entity_Idx(second->Get_Obj_Id()));
    EXPECT_EQ(m_manager->Get_Entity(first->Get_Obj_Id()), first);
    EXPECT_EQ(m_manager->Get_Entity(second->Get_Obj_Id()), second);
    EXPECT_EQ(Extract_Entity_Idx(second->Get_Obj_Id()), 3u);
}

// Filling the table uses creation counts 1 to 1024, so the next entity that succeeds must carry
// 1025 however many attempts failed in between.
TEST_F(Entity_Manager_Test, AFullManagerRefusesCreationUntilASlotIsFreed)
{
    std::vector<Entity_Base*> all;
    for (u32 i = 0; i < Entity_Manager::max_entities; ++i)
        all.push_back(Create(3));
    ASSERT_NE(all.back(), nullptr);
    EXPECT_EQ(Create(3), nullptr);
    EXPECT_EQ(Logged("all 1024 entity slots are taken"), 1);
    // The refusal spent neither a slot nor an id.
    all[500]->Kill();
    Dispatch();
    Entity_Base* again = Create(3);
    ASSERT_NE(again, nullptr);
    // Had the refused attempt used up a count, this would be 1026.
    EXPECT_EQ(again->Get_Obj_Id(), (1025u << 16) | 500u);
    // A definition that gives no entity is refused the same way.
    all[7]->Kill();
    Dispatch();
    // Type 0 yields no entity in this fixture. Slot 7 was free at the time and must be given back,
    // along with the count, as the next creation shows.
    EXPECT_EQ(Create(0), nullptr);
    EXPECT_EQ(Create(3)->Get_Obj_Id(), (1026u << 16) | 7u);
}

// The record is the type at byte 0, the id at 4 and the 68 bytes of Damage_Info at 8, which makes
// 76. Post_Damage only queues it; the health changes in Dispatch.
TEST_F(Entity_Manager_Test, DamageTravelsAsA76BytePayloadAndIsAppliedAtTheNextDispatch)
{
    Payload_Listener posted(Event_Ids::entity_damage);
    Entity_Base* target = Create(7);
    target->Set_Health(1.0f);
    Damage_Info info = {};
    info.m_damage = 0.5f;
    // Every byte after the damage distinct, to see the record carried whole.
    u8* details = reinterpret_cast<u8*>(&info) + sizeof info.m_damage;
    // Distinct bytes make a field that was dropped, moved or cut short show up in the comparison.
    for (u32 i = 0; i < sizeof info - sizeof info.m_damage; ++i)
        details[i] = static_cast<u8>(i + 1);
    target->Post_Damage(info);
    EXPECT_EQ(target->Get_Health(), 1.0f);
    Dispatch();
    EXPECT_EQ(target->Get_Health(), 0.5f);
    ASSERT_EQ(posted.m_payloads.size(), 1u);
    std::vector<u8> expected(76);
    const s32 type = 7;
    const u32 id = target->Get_Obj_Id();
    std::memcpy(&expected[0], &type, 4);
    std::memcpy(&expected[4], &id, 4);
    std::memcpy(&expected[8], &info, 68);
    EXPECT_EQ(posted.m_payloads[0], expected);

    // Health below 0.1 ends in death; later damage only logs.
    info.m_damage = 0.45f;
    target->Post_Damage(info);
    // 0.5 less 0.45 leaves about 0.05, which is below the death limit of 0.1.
    Dispatch();
    EXPECT_TRUE(target->Is_Death_Processed());
    const float after_death = target->Get_Health();
    // Called directly, with no event, to show that the entity itself refuses damage after death:
    // the health stays and one line is logged.
    target->Receive_Damage(info);
    EXPECT_EQ(target->Get_Health(), after_death);
    EXPECT_EQ(Logged("On_Death already processed for entity 7:" + std::to_string(id)), 1);

    // Damage addressed to the player type is not the manager's.
    Entity_Base* player_like = Create(1);
    // Type 1 is the player's, and the manager passes over its damage even though this entity sits
    // in one of its slots.
    player_like->Set_Health(1.0f);
    Entity_Damage_Event to_player = {1, player_like->Get_Obj_Id(), info};
    m_events.Post(Event_Ids::entity_damage, &to_player, sizeof to_player, Event_Post_Local);
    Dispatch();
    EXPECT_EQ(player_like->Get_Health(), 1.0f);
}

// Kill marks the entity at once as neither alive nor active but leaves it in its slot, so pointers
// and lookups hold until the dispatch. The remove event carries the type and then the id.
TEST_F(Entity_Manager_Test, KillRemovesTheEntityOnlyWhenTheManagerHandlesTheEvent)
{
    Payload_Listener posted(Event_Ids::entity_remove);
    Journal_Entity* victim = Create(9);
    const u32 id = victim->Get_Obj_Id();
    victim->Kill();
    EXPECT_FALSE(victim->Is_Alive());
    EXPECT_FALSE(victim->Is_Active());
    EXPECT_EQ(m_manager->Get_Entity(id), victim); // still there to be found and saved
    ASSERT_EQ(posted.m_payloads.size(), 0u);
    Dispatch();
    ASSERT_EQ(posted.m_payloads.size(), 1u);
    const u32 words[2] = {9, id};
    EXPECT_EQ(std::memcmp(posted.m_payloads[0].data(), words, 8), 0);
    EXPECT_EQ(m_manager->Get_Entity(id), nullptr);
    // The last journal line shows that the object is destroyed within that same dispatch.
    EXPECT_EQ(m_journal.back(), Journal_Entity::Hex(id) + " deleted");
}

// The request works out its result before posting, so the event carries a real polarity and never
// SWAP. NEUTRAL swaps to LIGHT, and after that a swap goes back and forth between LIGHT and DARK.
// Asking for the present polarity posts nothing.
TEST_F(Entity_Manager_Test, FlowRequestsChangeThePolarityAtTheNextDispatch)
{
    Payload_Listener posted(Event_Ids::entity_changed_flow_align);
    struct Case {
        s32 current;
        s32 requested;
        s32 result; // -9: nothing posted
    };
    const Case cases[] = {
        {Flow_Align::NEUTRAL, Flow_Align::SWAP, Flow_Align::LIGHT},
        {Flow_Align::LIGHT, Flow_Align::SWAP, Flow_Align::DARK},
        {Flow_Align::DARK, Flow_Align::SWAP, Flow_Align::LIGHT},
        {Flow_Align::DARK, Flow_Align::NEUTRAL, Flow_Align::NEUTRAL},
        {Flow_Align::LIGHT, Flow_Align::LIGHT, -9},
    };
    for (const Case& c : cases) {
        posted.m_payloads.clear();
        Entity_Base* e = Create(12);
        e->Set_Flow_Align_Raw(c.current);
        e->Request_Flow_Align(c.requested);
        // The request alone changes nothing.
        EXPECT_EQ(e->Get_Flow_Align(), c.current) << c.current << "->" << c.requested;
        Dispatch();
        if (c.result == -9) {
            EXPECT_TRUE(posted.m_payloads.empty());
            EXPECT_EQ(e->Get_Flow_Align(), c.current);
            continue;
        }
        EXPECT_EQ(e->Get_Flow_Align(), c.result) << c.current << "->" << c.requested;
        ASSERT_EQ(posted.m_payloads.size(), 1u);
        // Byte for byte the record is the id, the type and the new polarity.
        const u32 words[3] = {e->Get_Obj_Id(), 12, static_cast<u32>(c.result)}; // the id comes first
        EXPECT_EQ(std::memcmp(posted.m_payloads[0].data(), words, 12), 0);
    }
    // The player's polarity is its own manager's.
    Entity_Base* player_like = Create(1);
    // As with damage, the manager leaves entities of type 1 alone.
    player_like->Set_Flow_Align_Raw(Flow_Align::LIGHT);
    Entity_Changed_Flow_Align_Event flow = {player_like->Get_Obj_Id(), 1, Flow_Align::DARK};
    m_events.Post(Event_Ids::entity_changed_flow_align, &flow, sizeof flow, Event_Post_Local);
    Dispatch();
    EXPECT_EQ(player_like->Get_Flow_Align(), Flow_Align::LIGHT);
}

// In the destination and in the event id -1 means no condition, and when both are given both must
// hold. The sender is passed over only if its id and its type both match: e[0] is type 3, so
// naming it as type 4 still reaches it.
TEST_F(Entity_Manager_Test, InvokeReachesTheEntitiesThatAnswerToItsDestinationAndEventId)
{
    Journal_Entity* e[3] = {Create(3), Create(4), Create(5)};
    const u32 answer = 0xABCD;
    e[0]->Set_Attribute(JQZ_Core_Dec_2005::Generate_MiniMD5("event_id"), Lua_Attribute_Value::Id(answer));
    e[1]->Set_Attribute(JQZ_Core_Dec_2005::Generate_MiniMD5("event_id"), Lua_Attribute_Value::Id(answer));
    struct Case {
        const char* what;
        s32 dest;
        s32 event;
        s32 sender_id;
        s32 sender_type;
        bool reached[3];
    };
    const Case cases[] = {
        {"by event id", -1, static_cast<s32>(answer), -1, 0, {true, true, false}},
        {"by destination", static_cast<s32>(e[2]->Get_Obj_Id()), -1, -1, 0, {false, false, true}},
        {"both must match", static_cast<s32>(e[2]->Get_Obj_Id()), static_cast<s32>(answer), -1, 0, {false, false, false}},
        {"not to its sender", -1, static_cast<s32>(answer), static_cast<s32>(e[0]->Get_Obj_Id()), 3, {false, true, false}},
        {"sender type must match too", -1, static_cast<s32>(answer), static_cast<s32>(e[0]->Get_Obj_Id()), 4,
         {true, true, false}},
    };
    for (const Case& c : cases) {
        // Every case looks for its lines in the whole journal, so those of the case before have to
        // go.
        m_journal.clear();
        Event_Invoke invoke = {1, c.dest, 0, c.sender_id, c.sender_type, c.event, 0};
        m_events.Post(Event_Ids::invoke, &invoke, sizeof invoke, Event_Post_Local);
        Dispatch();
        for (int i = 0; i < 3; ++i) {
            // The line carries the posted event number, so the case by destination looks for
            // "invoke -1".
            const std::string line = Journal_Entity::Hex(e[i]->Get_Obj_Id()) + " invoke " + std::to_string(c.event);
            const bool reached = std::find(m_journal.begin(), m_journal.end(), line) != m_journal.end();
            EXPECT_EQ(reached, c.reached[i]) << c.what << " entity " << i;
        }
    }
    // Send_Invoke_Event posts the fixed record.
    Payload_Listener posted(Event_Ids::invoke);
    e[2]->Send_Invoke_Event(answer);
    Dispatch();
    ASSERT_EQ(posted.m_payloads.size(), 1u);
    // A sent invoke names neither a destination nor a sender, so only the event id chooses who
    // hears it.
    const u32 words[7] = {1, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0, answer, 0};
    EXPECT_EQ(std::memcmp(posted.m_payloads[0].data(), words, 28), 0);
}

// One step on screen gives enter, update and post_update in that order. The step in which the
// entity leaves gives exit alone, without an update. Each crossing also posts a single notice.
TEST_F(Entity_Manager_Test, EntitiesRunOnlyWhileOnScreenAndHearOfEntryAndExit)
{
    Payload_Listener notices(Event_Ids::entity_notify);
    Journal_Entity* e = Create(3, {10.0f, 0.0f});
    m_manager->Initialize();
    const std::string id = Journal_Entity::Hex(e->Get_Obj_Id());
    EXPECT_TRUE(e->Is_Initialized());
    EXPECT_FALSE(e->Is_Visible());

    m_journal.clear();
    Step(Nothing);
    EXPECT_TRUE(m_journal.empty());
    Step(Everything);
    EXPECT_EQ(m_journal, (std::vector<std::string>{id + " enter", id + " update", id + " post_update"}));
    EXPECT_TRUE(e->Is_Visible());
    EXPECT_EQ(m_manager->Get_Active_Entity(e->Get_Obj_Id()), e);
    // A further step in view must not post another notice; the count of 2 below relies on it.
    Step(Everything);
    m_journal.clear();
    Step(Nothing);
    EXPECT_EQ(m_journal, (std::vector<std::string>{id + " exit"}));
    EXPECT_FALSE(e->Is_Visible());
    EXPECT_EQ(m_manager->Get_Active_Entity(e->Get_Obj_Id()), nullptr);
    Dispatch();
    ASSERT_EQ(notices.m_payloads.size(), 2u);
    // The notice is 16 bytes: the type 3 at byte 0, the id at 4 (copied in below) and at 8 a 1 for
    // entering or a 0 for leaving.
    const u8 entered[16] = {3, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    std::vector<u8> expected(entered, entered + 16);
    const u32 id_value = e->Get_Obj_Id();
    std::memcpy(&expected[4], &id_value, 4);
    EXPECT_EQ(notices.m_payloads[0], expected);
    expected[8] = 0;
    EXPECT_EQ(notices.m_payloads[1], expected);

    // An entity that stays active off screen keeps its entry and stays shown, but is not run there.
    e->Set_Deactivate_Off_Screen(false);
    Step(Everything);
    m_journal.clear();
    // The screen state turns to off and updates stop, yet no exit is heard and the entity can
    // still be found as active.
    Step(Nothing);
    EXPECT_TRUE(m_journal.empty());
    EXPECT_EQ(e->Get_Screen_State(), screen_off);
    EXPECT_TRUE(e->Is_Visible());
    EXPECT_EQ(m_manager->Get_Active_Entity(e->Get_Obj_Id()), e);
    m_journal.clear();
    Step(Nothing);
    EXPECT_TRUE(m_journal.empty());
}

// Entries are counted, not just flagged. The second one takes the count to 2 and logs a warning,
// but the entity hears no second enter and runs once in the step.
TEST_F(Entity_Manager_Test, ASecondEntryWithoutExitOnlyWarns)
{
    Journal_Entity* e = Create(3);
    m_manager->Initialize();
    Step(Everything);
    // A view that reports a new entry again without having left.
    e->Get_Viewport_Obj()->Get_View()->m_entered = 1;
    m_journal.clear();
    // Update is called directly, so the manager reads the flag just set by hand instead of a
    // freshly worked out view.
    m_manager->Update(1.0f / 60.0f);
    const std::string id = Journal_Entity::Hex(e->Get_Obj_Id());
    EXPECT_EQ(m_journal, (std::vector<std::string>{id + " update", id + " post_update"}));
    EXPECT_EQ(Logged("Entity " + std::to_string(e->Get_Obj_Id()) + " has entered screen multiple times (2)"), 1);
    // One exit then leaves the count at 1: the entity stays on screen.
    Step(Nothing);
    EXPECT_TRUE(e->Is_Visible());
    EXPECT_EQ(m_manager->Get_Active_Entity(e->Get_Obj_Id()), e);
}

// The shared view covers the boxes of all its members: 0 and 20, with half a unit around each,
// give -0.5 to 20.5.
TEST_F(Entity_Manager_Test, AGroupSharesOneViewAndEntersTogether)
{
    const u32 group_id = JQZ_Core_Dec_2005::Generate_MiniMD5("group_id");
    Journal_Entity* left = Create(3, {0.0f, 0.0f});
    Journal_Entity* right = Create(3, {20.0f, 0.0f});
    Journal_Entity* alone = Create(3, {20.0f, 0.0f});
    left->Set_Attribute(group_id, Lua_Attribute_Value::Id(77));
    right->Set_Attribute(group_id, Lua_Attribute_Value::Id(77));
    m_manager->Initialize();
    EXPECT_EQ(left->Get_Viewport_Obj(), right->Get_Viewport_Obj());
    EXPECT_NE(left->Get_Viewport_Obj(), alone->Get_Viewport_Obj());
    AA_Box_2D box;
    left->Get_Viewport_Obj()->Get_Box(box);
    EXPECT_EQ(box.min_x, -0.5f);
    EXPECT_EQ(box.max_x, 20.5f);
    EXPECT_EQ(m_views.m_live, 2); // the left one's first view was given back

    // A window over the left end only brings in the whole group.
    Payload_Listener notices(Event_Ids::entity_notify);
    // This window meets the group's box but not the place at x 20. The right member enters through
    // the group, while the lone entity at the same spot stays out.
    Step({-2.0f, -2.0f, 2.0f, 2.0f});
    EXPECT_TRUE(left->Is_Visible());
    EXPECT_TRUE(right->Is_Visible());
    EXPECT_FALSE(alone->Is_Visible());
    Dispatch();
    // One notice for each member, although they share a view.
    EXPECT_EQ(notices.m_payloads.size(), 2u);
}

// After Initialize, a new entity waits: it has no view and isn't run until the events are
// dispatched. It then takes its parent's group and the parent is told of it.
TEST_F(Entity_Manager_Test, EntitiesCreatedAtRunTimeStartAtTheNextDispatch)
{
    const u32 group_id = JQZ_Core_Dec_2005::Generate_MiniMD5("group_id");
    Journal_Entity* parent = Create(3);
    parent->Set_Attribute(group_id, Lua_Attribute_Value::Id(5));
    m_manager->Initialize();
    Step(Everything);
    Journal_Entity* child = Create(4, {1.0f, 1.0f}, parent->Get_Obj_Id());
    // Type 54 is an enemy; it is given a parent here to show that enemies don't take over the
    // parent's group.
    Journal_Entity* enemy = Create(54, {1.0f, 1.0f}, parent->Get_Obj_Id());
    EXPECT_FALSE(child->Is_Initialized());
    EXPECT_EQ(child->Get_Viewport_Obj(), nullptr);
    m_journal.clear();
    m_manager->Update(1.0f / 60.0f);
    const std::string child_id = Journal_Entity::Hex(child->Get_Obj_Id());
    // Counts the journal lines that begin with the child's id; an update without a dispatch must
    // leave none.
    EXPECT_EQ(std::count_if(m_journal.begin(), m_journal.end(),
                            [&](const std::string& l) { return l.rfind(child_id, 0) == 0; }),
              0);
    Step(Everything);
    EXPECT_TRUE(child->Is_Initialized());
    EXPECT_EQ(child->Get_Group_Id(), 5u);
    EXPECT_EQ(enemy->Get_Group_Id(), 0u);
    EXPECT_NE(std::find(m_journal.begin(), m_journal.end(),
                        Journal_Entity::Hex(parent->Get_Obj_Id()) + " child " + child_id),
              m_journal.end());
    EXPECT_NE(std::find(m_journal.begin(), m_journal.end(), child_id + " update"), m_journal.end());
}

// Before Initialize nothing is put off: the group is taken and the parent told during creation.
// The enemy is announced to its parent as well but keeps group 0.
TEST_F(Entity_Manager_Test, ChildrenMadeDuringLevelCreationJoinTheParentAtOnce)
{
    const u32 group_id = JQZ_Core_Dec_2005::Generate_MiniMD5("group_id");
    Journal_Entity* parent = Create(3);
    parent->Set_Attribute(group_id, Lua_Attribute_Value::Id(9));
    Journal_Entity* child = Create(4, {0.0f, 0.0f}, parent->Get_Obj_Id());
    Journal_Entity* enemy = Create(54, {0.0f, 0.0f}, parent->Get_Obj_Id());
    EXPECT_EQ(child->Get_Group_Id(), 9u);
    EXPECT_EQ(enemy->Get_Group_Id(), 0u);
    EXPECT_EQ(m_journal, (std::vector<std::string>{Journal_Entity::Hex(parent->Get_Obj_Id()) + " child " +
                                                       Journal_Entity::Hex(child->Get_Obj_Id()),
                                                   Journal_Entity::Hex(parent->Get_Obj_Id()) + " child " +
                                                       Journal_Entity::Hex(enemy->Get_Obj_Id())}));
}

// The link is by item id and not by object id, so it can only be resolved once all the entities
// exist. The parent has no group of its own and takes its item id 0x1234, which the child then
// shares. The orphan stays in group 0 and logs one error.
TEST_F(Entity_Manager_Test, TheParentItemIdGroupsAnEntityWithItsParentOnInitialize)
{
    const u32 item_id = JQZ_Core_Dec_2005::Generate_MiniMD5("item_id");
    const u32 parent_id = JQZ_Core_Dec_2005::Generate_MiniMD5("parent_id");
    Journal_Entity* parent = Create(3);
    parent->Set_Attribute(item_id, Lua_Attribute_Value::Id(0x1234));
    Journal_Entity* child = Create(4);
    child->Set_Attribute(parent_id, Lua_Attribute_Value::Id(0x1234));
    Journal_Entity* orphan = Create(4);
    orphan->Set_Attribute(parent_id, Lua_Attribute_Value::Id(0x9999));
    m_manager->Initialize();
    EXPECT_EQ(parent->Get_Group_Id(), 0x1234u); // its own item id
    EXPECT_EQ(child->Get_Group_Id(), 0x1234u);
    EXPECT_EQ(orphan->Get_Group_Id(), 0u);
    EXPECT_EQ(Logged("Error! Invalid parent entity"), 1);
}

TEST_F(Entity_Manager_Test, StepsAreScaledAndEmptyStepsRunNothing)
{
    Journal_Entity* e = Create(3);
    e->Set_Velocity({60.0f, 0.0f});
    m_manager->Initialize();
    Step(Everything);
    EXPECT_EQ(e->m_last_dt, 1.0f / 60.0f);
    m_manager->Set_Time_Scale(0.1f);
    Step(Everything);
    // Worked out with the same float operations as the step itself, so the values can be compared
    // exactly.
    EXPECT_EQ(e->m_last_dt, (1.0f / 60.0f) * 0.1f);
    m_journal.clear();
    // A step of no length logs an error and runs no entity.
    Step(Everything, 0.0f);
    EXPECT_TRUE(m_journal.empty());
    EXPECT_EQ(Logged("Error! PlrMgr delta_t was <= 0.0f! Skipping frame..."), 1);
}

// 0.125 adds up exactly in binary, so four steps make 0.5 and the swap falls in step 4, not one
// later. The time then starts again, giving 8 and 12.
TEST_F(Entity_Manager_Test, TimedFlowSwapTurnsTheOnScreenEnemiesInTheStepTheIntervalIsReached)
{
    Journal_Entity* enemy = Create(54);
    Create(3);
    m_manager->Initialize();
    m_manager->Set_Timed_Flow_Swap(true, 0.5f);
    const std::string swap = Journal_Entity::Hex(enemy->Get_Obj_Id()) + " swap";
    std::vector<int> swap_steps;
    for (int step = 1; step <= 12; ++step) {
        m_journal.clear();
        Step(Everything, 0.125f);
        if (std::find(m_journal.begin(), m_journal.end(), swap) != m_journal.end())
            swap_steps.push_back(step);
    }
    EXPECT_EQ(swap_steps, (std::vector<int>{4, 8, 12}));
    Entity_Base* const* begin;
    Entity_Base* const* end;
    m_manager->Get_Onscreen_Enemies(begin, end);
    // The entity of type 3 is on screen as well but isn't in the list of enemies.
    ASSERT_EQ(end - begin, 1);
    EXPECT_EQ(*begin, enemy);
}

// The argument true means the game's own pause, which passes over entities that are not pausable,
// while false reaches them too.
TEST_F(Entity_Manager_Test, AGamePauseStopsPausableEntitiesAndKeepsEverythingOnScreen)
{
    Journal_Entity* pausable = Create(3);
    Journal_Entity* steady = Create(4);
    steady->Set_Pausable(false);
    m_manager->Initialize();
    Step(Everything);
    m_manager->Pause_All(true);
    EXPECT_TRUE(pausable->Is_Paused_Game());
    EXPECT_FALSE(steady->Is_Paused_Game());
    m_journal.clear();
    Step(Everything);
    const std::string steady_id = Journal_Entity::Hex(steady->Get_Obj_Id());
    EXPECT_EQ(m_journal, (std::vector<std::string>{steady_id + " update", steady_id + " post_update"}));
    // Nothing is deactivated while the game is paused.
    m_journal.clear();
    // The view has left both entities, but neither hears an exit. The steady one isn't updated off
    // screen either.
    Step(Nothing);
    EXPECT_TRUE(m_journal.empty());
    EXPECT_TRUE(pausable->Is_Visible());
    EXPECT_TRUE(steady->Is_Visible());
    m_manager->Unpause_All(true);
    EXPECT_FALSE(pausable->Is_Paused_Game());
    // Both are again allowed to deactivate off screen, so the pause leaves no lasting change in
    // that setting.
    EXPECT_TRUE(pausable->Get_Deactivate_Off_Screen());
    EXPECT_TRUE(steady->Get_Deactivate_Off_Screen());
    // A pause that is not the game's reaches the steady one too.
    m_manager->Pause_All(false);
    EXPECT_TRUE(steady->Is_Paused_Game());
    m_manager->Unpause_All(false);
    EXPECT_FALSE(steady->Is_Paused_Game());
}

// The pauses of 100 seconds can't run out during the test, so only the event can end one. It names
// player 1, and only the second enemy waits for that player.
TEST_F(Entity_Manager_Test, PlayerEndPauseUnpausesTheEnemiesWaitingForThatPlayer)
{
    auto* first = static_cast<Journal_Enemy*>(Create(54));
    auto* second = static_cast<Journal_Enemy*>(Create(54));
    second->m_waiting_player = 1;
    m_manager->Initialize();
    Step(Everything);
    first->Pause(100.0f);
    second->Pause(100.0f);
    Player_End_Pause_Event end = {1};
    m_events.Post(Event_Ids::player_end_pause, &end, sizeof end, Event_Post_Local);
    Dispatch();
    EXPECT_TRUE(first->Is_Paused());
    EXPECT_FALSE(second->Is_Paused());

    // The fields are followed through: state 6, position (3, 4), rotation 0.5 and facing -1. The
    // path position moves as well, so the enemy doesn't go on from its old place.
    Actor_Change_State_Event change = {0, first->Get_Obj_Id(), 6, 3.0f, 4.0f, 0.5f, -1};
    m_events.Post(Event_Ids::actor_change_state, &change, sizeof change, Event_Post_Local);
    m_journal.clear();
    Dispatch();
    EXPECT_EQ(first->Get_Position(), (Vec2{3.0f, 4.0f}));
    EXPECT_EQ(first->m_path_position, (Vec2{3.0f, 4.0f}));
    EXPECT_EQ(first->Get_Rotation(), 0.5f);
    EXPECT_EQ(first->Get_Facing_Dir(), -1);
    EXPECT_EQ(m_journal, (std::vector<std::string>{Journal_Entity::Hex(first->Get_Obj_Id()) + " state 6"}));
}

// Values are kept under the level and the item id, so an entity without an item id has no key and
// is skipped. A killed one is skipped too, even before its removal is dispatched.
TEST_F(Entity_Manager_Test, StatesOfInitializedEntitiesWithAnItemIdGoThroughTheVariables)
{
    const u32 item_id = JQZ_Core_Dec_2005::Generate_MiniMD5("item_id");
    auto variables = std::make_unique<Entity_Variables>();
    Journal_Entity* named = Create(3);
    Journal_Entity* unnamed = Create(3);
    Journal_Entity* dead = Create(3);
    named->Set_Attribute(item_id, Lua_Attribute_Value::Id(100));
    dead->Set_Attribute(item_id, Lua_Attribute_Value::Id(300));
    m_manager->Initialize();
    named->m_persistent = 11;
    unnamed->m_persistent = 22;
    dead->m_persistent = 33;
    dead->Kill(); // no game manager: Kill stores nothing itself
    variables->Begin_Save();
    m_manager->Store_Entity_States(variables.get(), 42, false);
    variables->End();
    // Of the three entities only the named one is stored, under level 42 and item 100.
    EXPECT_EQ(variables->Get_Count(), 1u);
    EXPECT_EQ(variables->Get(42, 100), 11);

    // A value is planted for the dead entity, so that the load has something to find for it and
    // must still leave it at 0.
    variables->Set(42, 300, 44);
    named->m_persistent = 0;
    dead->m_persistent = 0;
    variables->Begin_Load();
    m_manager->Load_Entity_States(variables.get(), 42);
    variables->End();
    EXPECT_EQ(named->m_persistent, 11);
    EXPECT_EQ(dead->m_persistent, 0);
    // Another level's values are another key.
    named->m_persistent = 0;
    // Nothing is stored for level 43, so the member keeps its 0 and doesn't take level 42's 11.
    m_manager->Load_Entity_States(variables.get(), 43);
    EXPECT_EQ(named->m_persistent, 0);
}

} // namespace

// The chaos boss's beams and platforms among real players: a beam hurts whoever stands on its
// line and goes with its node; a platform fades in, holds, shakes and vanishes as its layer is
// wanted and let go, and the turntable lands carried players only on wanted platforms.
#include "Object_Test_Support.h"

#include "Game/Entities/Bosses/Boss_Chaos.h"
#include "Game/Entities/Bosses/Chaos_Parts.h"
#include "Game/Entities/Bosses/Chaos_Tractor.h"
#include "Game/Entities/Core/Entity_Events.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Gfx_Effects/Attracted_Texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace JQZ_ORVO;
using namespace Object_Test;

namespace {

// Puts the chaos boss's beams, platforms and turntable into a real entity manager with collision
// and players, and judges them by what comes out: damage events, states, bodies and positions.
// Objects come from the factory through Make, are wired up, then activated; Step_All walks the ids
// in m_ids and runs events, updates, collision, graphics and players in one fixed order. Objects
// that a node or the turntable makes for itself are not in that list until a test adds them. Hits
// on players are read from the log of damage events, which the beam tests clear before each
// stretch they measure.
constexpr u32 platform_definition = 0x358A1FFBu;
constexpr u32 rotater_definition = 0x26EFD45Fu;
// Has no case in the factory's switch, so it yields a bare level object. The beam tests use one as
// the boss a node hangs on, which spares them the real boss.
constexpr u32 plain_definition = 3;

class Chaos_Factory : public Entity_Factory {
public:
    Entity_Base* Create_Entity(u32 def_id, u32 obj_id, const Vec2& position, float rotation) override
    {
        // No test asks for the beam's definition itself: a beam comes with its node and is fetched
        // through Beam().
        switch (def_id) {
        case Chaos_Node::beam_definition: return new Chaos_Beam(obj_id, position, rotation);
        case Boss_Chaos::node_definition: return new Chaos_Node(obj_id, position, rotation);
        case platform_definition: return new Chaos_Platform(obj_id, position, rotation);
        case rotater_definition: return new Chaos_Rotater(obj_id, position, rotation);
        default: return new Level_Obj_Entity(static_cast<s32>(plain_definition), obj_id, position, rotation, 0);
        }
    }
};

// Keeps the landing points it is handed.
class Landing_Recorder : public Chaos_Tractor {
public:
    void Reset() override {}
    void Set_Centre(const Vec2&, float) override {}
    void Set_Active(bool) override {}
    bool Is_Active(u32) const override { return false; }
    void Capture(u32, float) override {}
    // Each call replaces the list, so a test reads the landing points of the last step only. They
    // are copied because the array belongs to the caller.
    void Update(float, const Vec2* landing, u32 count) override { points.assign(landing, landing + count); }
    std::vector<Vec2> points;
};

class Chaos_Parts_Test : public Object_Fixture {
protected:
    void SetUp() override
    {
        Object_Fixture::SetUp();
        // Follows the base SetUp, so this manager, built on the chaos factory, is the one the
        // tests go on to use.
        m_entities = std::make_unique<Entity_Manager>(m_level_services, &m_chaos);
        m_damage = std::make_unique<Player_Test::Event_Log>(Event_Ids::entity_damage);
    }
    void TearDown() override
    {
        // The log goes before the base class takes the world down, the reverse of the order in
        // SetUp.
        m_damage.reset();
        Object_Fixture::TearDown();
    }
    // Creates and lists an object but does not activate it, so that a test can still give it a
    // parent, target points or a tractor beam first.
    Entity_Base* Make(u32 definition, const Vec2& at)
    {
        Entity_Base* entity = m_entities->Create_Entity(definition, at, 0.0f, 0xFFFFu);
        EXPECT_NE(entity, nullptr);
        m_ids.push_back(entity->Get_Obj_Id());
        return entity;
    }
    void Activate(Entity_Base& entity)
    {
        entity.Initialize();
        entity.Screen_Activate();
    }
    // Steps of the gameplay state: events, the objects, collision, their graphics, the players.
    void Step_All(int n)
    {
        // Objects are looked up by id in every pass, since one may die or leave the manager during
        // the step. Graphics come after collision and so see this step's overlaps.
        for (int i = 0; i < n; ++i) {
            Dispatch();
            for (u32 id : m_ids)
                if (Entity_Base* entity = m_entities->Get_Entity(id); entity != nullptr && entity->Is_Alive())
                    entity->Update(Player_Test::Step);
            m_collision->Step(Player_Test::Step);
            m_collision->Report_Overlaps();
            for (u32 id : m_ids)
                if (Entity_Base* entity = m_entities->Get_Entity(id); entity != nullptr && entity->Is_Alive())
                    entity->Update_Graphics(Player_Test::Step);
            // Both controllers are the same idle one: a player moves only by what the world does
            // to it.
            m_players->Update_From_Controllers(&m_idle, &m_idle, Player_Test::Step);
        }
        // Delivers what the last step raised, so that a caller can read the damage log or an
        // object's state straight after the call.
        Dispatch();
    }
    // Looks at every event logged since the payloads were last cleared and skips damage to
    // anything but a player, such as a node. The payload is raw bytes, hence the copy into a real
    // event before its fields are read.
    bool Player_Hurt() const
    {
        for (const auto& bytes : m_damage->m_payloads) {
            Entity_Damage_Event event{};
            std::memcpy(&event, bytes.data(), sizeof(event));
            if (event.m_obj_type == entity_type_player)
                return true;
        }
        return false;
    }

    Chaos_Factory m_chaos;
    // Ids rather than pointers, because an object may be gone by the next step. An id listed twice
    // would be updated twice a step.
    std::vector<u32> m_ids;
    std::unique_ptr<Player_Test::Event_Log> m_damage;
};

TEST_F(Chaos_Parts_Test, A_Beam_Hurts_A_Player_On_Its_Line_And_Goes_With_Its_Node)
{
    EXPECT_EQ(Object_Test::Id("chaos_beam"), Chaos_Node::beam_definition);
    Add_Floor();
    // The positions of boss and node are the two ends of the beam, so a row chooses the line by
    // choosing them.
    struct Case {
        const char* name;
        Vec2 boss;
        Vec2 node;
        bool hurts;
    };
    // The player stands at the origin, about 1.8 tall.
    const Case cases[] = {
        {"level, through the player", {-6.0f, 1.0f}, {6.0f, 1.0f}, true},
        {"slanting, through the player", {-5.0f, -4.1f}, {5.0f, 5.9f}, true},
        {"slanting, over the player's head", {-10.0f, -6.0f}, {10.0f, 14.0f}, false},
        {"upright, beside the player", {8.0f, 0.5f}, {8.0f, 12.0f}, false},
        {"level, stopping short of the player", {-8.0f, 1.0f}, {-1.0f, 1.0f}, false},
    };
    // The slanting rows rise one unit per unit of x. From (-5, -4.1) the line is at y = 0.9 at the
    // player's x = 0, inside its 1.8 of height; from (-10, -6) it is at y = 4 there, well above
    // the head. The last row has the right height but ends at x = -1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh player each time: one just hurt blinks and cannot be hurt again for a while.
        m_players = std::make_unique<Player_Manager>(&m_level_services);
        // The assignment above has destroyed the previous case's manager, so the pointer in the
        // services is renewed before anything can follow it.
        m_level_services.players = m_players.get();
        Spawn({0.0f, 0.0f});
        Entity_Base* boss = Make(plain_definition, c.boss);
        auto* node = static_cast<Chaos_Node*>(Make(Boss_Chaos::node_definition, c.node));
        // The parent is set before the node is activated, and the beam is asked for only
        // afterwards.
        node->Set_Parent(*boss);
        Activate(*boss);
        Activate(*node);
        Chaos_Beam* beam = node->Beam();
        ASSERT_NE(beam, nullptr);
        const u32 beam_id = beam->Get_Obj_Id();
        // The beam did not come through Make, so without this line Step_All would never update it.
        m_ids.push_back(beam_id);
        Activate(*beam);
        EXPECT_EQ(beam->Get_Flow_Align(), node->Get_Flow_Align()) << "the beam takes its node's flow";
        // Changed after the beam exists and read back with no step between: the beam must follow
        // its node at once. A node on SWAP gives a DARK beam.
        node->Set_Flow_Align_Raw(Flow_Align::SWAP);
        EXPECT_EQ(beam->Get_Flow_Align(), Flow_Align::DARK);

        // Drops whatever was logged during the setup, so that only the next ten steps count.
        m_damage->m_payloads.clear();
        bool shown = false;
        for (int i = 0; i < 10; ++i) {
            Step_All(1);
            // Gathered over all ten steps, since a contact that shows in one step need not show in
            // the last.
            shown = shown || beam->Is_Contact_Shown(0);
        }
        EXPECT_EQ(Player_Hurt(), c.hurts);
        EXPECT_EQ(shown, c.hurts) << "the contact effects show where the player touches";

        Damage_Info lethal{};
        // One point over the health it has now, so the blow is enough whatever a node's health is.
        lethal.m_damage = node->Get_Health() + 1.0f;
        node->Apply_Damage(lethal);
        node->On_Death(lethal);
        Step_All(2);
        // Looked up again by id: the beam may have been freed, so the old pointer is not touched.
        // Gone from the manager and present but dead are both accepted.
        const Entity_Base* left = m_entities->Get_Entity(beam_id);
        EXPECT_TRUE(left == nullptr || !left->Is_Alive()) << "the node's death takes its beam";
        m_damage->m_payloads.clear();
        Step_All(30);
        EXPECT_FALSE(Player_Hurt());

        // The step lets both kills go through while their ids are still listed. The next case then
        // starts from an empty list.
        node->Kill();
        boss->Kill();
        Step_All(1);
        m_ids.clear();
    }
}


// The beam is DARK in each row and only the player's flow changes. Just the DARK player is spared:
// NEUTRAL does not count as a match, so that player is hurt like the LIGHT one.
TEST_F(Chaos_Parts_Test, A_Beam_Of_The_Players_Own_Flow_Passes_Through_It)
{
    Add_Floor();
    struct Case {
        const char* name;
        s32 player_flow;
        bool hurts;
    };
    // A dark beam level through the player at the origin.
    const Case cases[] = {
        {"a dark player", Flow_Align::DARK, false},
        {"a light player", Flow_Align::LIGHT, true},
        {"a player of no flow", Flow_Align::NEUTRAL, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_players = std::make_unique<Player_Manager>(&m_level_services);
        m_level_services.players = m_players.get();
        Spawn({0.0f, 0.0f});
        // Set after the spawn and checked at once, so that a row cannot pass or fail with a flow
        // other than the one it names.
        Player(0).Set_Player_Flow(c.player_flow);
        ASSERT_EQ(Player(0).Get_Flow_Align(), c.player_flow);
        Entity_Base* boss = Make(plain_definition, {-6.0f, 1.0f});
        auto* node = static_cast<Chaos_Node*>(Make(Boss_Chaos::node_definition, {6.0f, 1.0f}));
        node->Set_Parent(*boss);
        Activate(*boss);
        Activate(*node);
        Chaos_Beam* beam = node->Beam();
        ASSERT_NE(beam, nullptr);
        m_ids.push_back(beam->Get_Obj_Id());
        Activate(*beam);
        node->Set_Flow_Align_Raw(Flow_Align::DARK);
        ASSERT_EQ(beam->Get_Flow_Align(), Flow_Align::DARK);
        m_damage->m_payloads.clear();
        Step_All(10);
        EXPECT_EQ(Player_Hurt(), c.hurts);
        node->Kill();
        boss->Kill();
        Step_All(1);
        m_ids.clear();
    }
}

TEST_F(Chaos_Parts_Test, A_Platform_Appears_Holds_And_Vanishes_As_It_Is_Wanted_And_Let_Go)
{
    enum : int { let_go = 0, want = 1 };
    struct Op {
        int wanted;
        float seconds;
    };
    // The body and the corner pieces share one expectation. The body comes with the solid state
    // and lasts until the platform is gone, so the same vanishing state appears both with it (let
    // go while solid) and without it (let go while appearing).
    struct Row {
        const char* name;
        std::vector<Op> ops;
        u32 state;
        bool solid;
        float alpha;
    };
    // Each change of mind starts its fade from the beginning, whatever the alpha was. Wanted again
    // for 0.1 s of the half second gives 0.1 / 0.5 = 0.2; let go for 0.25 s gives 0.5 both from
    // solid and from half faded in. The fade out is over long before the state is: 2 s after being
    // let go it is still vanishing.
    const Row rows[] = {
        {"never wanted", {{let_go, 1.0f}}, Chaos_Platform::state_gone, false, 0.0f},
        {"appearing", {{want, 0.25f}}, Chaos_Platform::state_appearing, false, 0.5f},
        {"solid after half a second", {{want, 0.6f}}, Chaos_Platform::state_solid, true, 1.0f},
        {"still solid later", {{want, 5.0f}}, Chaos_Platform::state_solid, true, 1.0f},
        {"let go while appearing", {{want, 0.25f}, {let_go, 0.25f}}, Chaos_Platform::state_vanishing, false, 0.5f},
        {"let go while solid", {{want, 0.6f}, {let_go, 0.25f}}, Chaos_Platform::state_vanishing, true, 0.5f},
        {"gone 3 s after being let go", {{want, 0.6f}, {let_go, 3.1f}}, Chaos_Platform::state_gone, false, 0.0f},
        {"wanted again while vanishing", {{want, 0.6f}, {let_go, 1.0f}, {want, 0.1f}},
         Chaos_Platform::state_appearing, true, 0.2f}, // never gone, so never let go of its body
        {"wanted again while vanishing, then solid", {{want, 0.6f}, {let_go, 2.0f}, {want, 0.6f}},
         Chaos_Platform::state_solid, true, 1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto* platform = static_cast<Chaos_Platform*>(Make(platform_definition, {0.0f, 5.0f}));
        Activate(*platform);
        ASSERT_EQ(platform->Get_Child_Count(), 2u) << "its corner pieces";
        for (const Op& op : row.ops) {
            platform->Set_Wanted(op.wanted == want);
            // Rounded, not cut off, so a quotient that falls just under a whole number does not
            // lose a step.
            Step_All(static_cast<int>(std::lround(op.seconds / Player_Test::Step)));
        }
        EXPECT_EQ(platform->Get_State(), row.state);
        EXPECT_NEAR(platform->Get_Alpha(), row.alpha, 0.04f);
        EXPECT_EQ(platform->Is_Body_Enabled(), row.solid);
        for (u32 i = 0; i < platform->Get_Child_Count(); ++i)
            EXPECT_EQ(platform->Get_Child(i)->Is_Active(), row.solid) << "corner " << i;
        // Each row gets a new platform, so no state or half-run fade is carried into the next one.
        platform->Kill();
        Step_All(1);
        m_ids.clear();
    }
}

// Its squares are drawn whatever its state. A player under it draws them home (whole, opaque) while
// it is there; after 2.8 s of vanishing they scatter at 0.4, and gone it draws no player's squares:
// they keep wandering, faint, round where it now is.
TEST_F(Chaos_Parts_Test, A_Gone_Platform_Keeps_Its_Squares_Scattered_And_Faint)
{
    Add_Floor();
    Spawn({0.0f, 0.0f});
    auto* platform = static_cast<Chaos_Platform*>(Make(platform_definition, {0.0f, 2.5f}));
    Activate(*platform);
    ASSERT_NE(platform->Get_Texture(), nullptr);
    EXPECT_TRUE(platform->Get_Texture()->Is_Visible()) << "shown as it comes into view, though gone";
    // A reference to the platform's own texture, so later reads show the current squares. The
    // platform has to stay alive for the whole test.
    const Attracted_Texture& squares = *platform->Get_Texture();
    // How far its first square lies from home.
    const auto offset = [&] { return std::hypot(squares.Get_Square(0).offset_x, squares.Get_Square(0).offset_y); };
    struct Row {
        const char* what;
        bool wanted;
        float seconds;
        u32 state;
        float alpha;
        int apart; // 1: its first square drifted from home, 0: at home, -1: on its way
    };
    // The rows run on from one another on the same platform. Vanishing for 2.5 s and then 0.4 s
    // makes 2.9 s: past the 2.8 s at which the squares scatter, but short of the 3 s at which the
    // platform is gone.
    const Row rows[] = {
        {"gone from the start, no player draws it", false, 3.0f, Chaos_Platform::state_gone, 0.4f, 1},
        {"appearing over the player", true, 0.25f, Chaos_Platform::state_appearing, 1.0f, -1},
        {"solid over the player: home", true, 3.0f, Chaos_Platform::state_solid, 1.0f, 0},
        {"vanishing, still drawn home", false, 2.5f, Chaos_Platform::state_vanishing, 1.0f, 0},
        {"scattered after 2.8 s of vanishing", false, 0.4f, Chaos_Platform::state_vanishing, 0.4f, -1},
        {"gone", false, 3.0f, Chaos_Platform::state_gone, 0.4f, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Told only when it changes: telling it again starts its fade over.
        if (row.wanted != platform->Is_Wanted())
            platform->Set_Wanted(row.wanted);
        Step_All(static_cast<int>(std::lround(row.seconds / Player_Test::Step)));
        ASSERT_EQ(platform->Get_State(), row.state);
        EXPECT_TRUE(squares.Is_Visible());
        // This is the square's own alpha, not the platform's: a quarter second into appearing the
        // platform is at 0.5 but its squares are already at 1. It takes just two values here, 0.4
        // and 1, so the tolerance can be tight.
        EXPECT_NEAR(squares.Get_Square(0).alpha, row.alpha, 1e-5f);
        // A row with -1 checks no distance, as its squares are still travelling. Between 0.01 and
        // 0.05 lies a gap, so "home" and "drifted" cannot be confused.
        if (row.apart == 1) {
            EXPECT_GT(offset(), 0.05f);
        } else if (row.apart == 0) {
            EXPECT_LT(offset(), 0.01f);
        }
    }
    // Gone, its squares keep moving every step.
    const Square_State before = squares.Get_Square(0);
    // The state before was copied by value; through the live texture the comparison would be of
    // the new offset with itself.
    Step_All(1);
    EXPECT_NE(squares.Get_Square(0).offset_x, before.offset_x);
    // Hidden and shown again while gone, they show again.
    platform->Set_Visible(false);
    EXPECT_FALSE(squares.Is_Visible());
    platform->Set_Visible(true);
    EXPECT_TRUE(squares.Is_Visible());
}

TEST_F(Chaos_Parts_Test, A_Solid_Platform_Holds_A_Player_And_A_Gone_One_Lets_It_Fall)
{
    auto* platform = static_cast<Chaos_Platform*>(Make(platform_definition, {0.0f, 5.0f}));
    Activate(*platform);
    platform->Set_Wanted(true);
    // The player is spawned only after these steps, when the platform has its body; earlier it
    // would drop straight through.
    Step_All(40);
    Player_Actor& player = Spawn({0.0f, 6.0f});
    Step_All(60);
    // The platform's centre is at 5 and the player comes to rest at 5.5, half a unit higher, after
    // falling from 6.
    EXPECT_NEAR(player.Get_Position().y, 5.5f, 0.1f) << "standing on the top";
    platform->Set_Wanted(false);
    // Long enough for the vanishing, during which the body still holds the player, and for the
    // fall after it. No floor is added in this test, so the player can pass below 0.
    Step_All(60 * 4);
    EXPECT_LT(player.Get_Position().y, 0.0f);
}

TEST_F(Chaos_Parts_Test, The_Turntable_Wants_Its_Layers_Platforms_And_Lands_Players_Only_On_Wanted_Ones)
{
    auto* rotater = static_cast<Chaos_Rotater*>(Make(rotater_definition, {0.0f, 0.0f}));
    rotater->Add_Target_Point({0.0f, 0.0f}, 0.0f, 1, 0); // the placeholder
    // The second argument is 0 for these points, so the platforms keep their places and the
    // landing points can be compared with 10 and -10. The third is the layer: 2 on the right, 3 on
    // the left.
    rotater->Add_Target_Point({10.0f, 0.0f}, 0.0f, 2, platform_definition);
    rotater->Add_Target_Point({-10.0f, 0.0f}, 0.0f, 3, platform_definition);
    Landing_Recorder landing;
    rotater->Set_Tractor_Beam(&landing);
    Activate(*rotater);
    ASSERT_EQ(rotater->Get_Object_Count(), 3u);
    // Starts at 1 because entry 0 is the placeholder. The turntable made these platforms itself,
    // so they are activated and listed here by hand.
    for (u32 i = 1; i < 3; ++i) {
        Entity_Base* platform = m_entities->Get_Entity(rotater->Get_Object(i).obj_id);
        ASSERT_NE(platform, nullptr);
        Activate(*platform);
        m_ids.push_back(platform->Get_Obj_Id());
    }
    const auto* right = static_cast<Chaos_Platform*>(m_entities->Get_Entity(rotater->Get_Object(1).obj_id));
    const auto* left = static_cast<Chaos_Platform*>(m_entities->Get_Entity(rotater->Get_Object(2).obj_id));
    rotater->Start();
    rotater->Activate_Layer(2, 1.0f);
    Step_All(60);
    EXPECT_EQ(right->Get_State(), Chaos_Platform::state_solid);
    EXPECT_EQ(left->Get_State(), Chaos_Platform::state_gone);
    // One point out of three entries: neither the placeholder nor the platform of the layer that
    // is off is offered as a landing place.
    ASSERT_EQ(landing.points.size(), 1u);
    EXPECT_FLOAT_EQ(landing.points[0].x, 10.0f);

    rotater->Deactivate_Layer(2);
    rotater->Activate_Layer(3, 1.0f);
    // A single step is far too short for the left platform to become solid, yet it is already the
    // landing point, while the right one, still vanishing, no longer is. Being wanted decides it,
    // not being solid.
    Step_All(1);
    EXPECT_EQ(right->Get_State(), Chaos_Platform::state_vanishing);
    ASSERT_EQ(landing.points.size(), 1u);
    EXPECT_FLOAT_EQ(landing.points[0].x, -10.0f);
}

TEST_F(Chaos_Parts_Test, An_Object_That_Leaves_The_Level_Leaves_The_Turntables_List)
{
    auto* rotater = static_cast<Chaos_Rotater*>(Make(rotater_definition, {0.0f, 0.0f}));
    rotater->Add_Target_Point({0.0f, 0.0f}, 0.0f, 1, 0); // the placeholder
    const float xs[] = {10.0f, -10.0f, 20.0f};
    for (float x : xs)
        rotater->Add_Target_Point({x, 0.0f}, 90.0f, 2, platform_definition);
    Activate(*rotater);
    ASSERT_EQ(rotater->Get_Object_Count(), 4u);
    const u32 first = rotater->Get_Object(1).obj_id;
    const u32 second = rotater->Get_Object(2).obj_id;
    const u32 last = rotater->Get_Object(3).obj_id;
    // Ids expected from entry 1 on. The list starts as placeholder, first, second, last; removing
    // first leaves placeholder, last, second, and removing second leaves placeholder, last.
    const struct {
        u32 removed;
        u32 count;
        std::vector<u32> left;
    } steps[] = {{first, 3u, {last, second}}, // the last entry takes the removed one's place
                 {second, 2u, {last}}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.removed);
        Entity_Base* entity = m_entities->Get_Entity(step.removed);
        ASSERT_NE(entity, nullptr);
        entity->Kill();
        // Events alone must shorten the list; the turntable is not updated between the kill and
        // the check.
        Dispatch();
        ASSERT_EQ(rotater->Get_Object_Count(), step.count);
        for (u32 i = 0; i < step.left.size(); ++i)
            EXPECT_EQ(rotater->Get_Object(i + 1).obj_id, step.left[i]);
    }
    // The turntable goes on turning what is left.
    rotater->Start();
    rotater->Activate_Layer(2, 1.0f);
    // The platforms were never added to m_ids, so only the turntable is updated and any movement
    // is its work. The one left began at (20, 0) round a centre at the origin, so a y other than 0
    // means it has turned.
    Step_All(30);
    EXPECT_NE(m_entities->Get_Entity(last)->Get_Position().y, 0.0f);
}

} // namespace

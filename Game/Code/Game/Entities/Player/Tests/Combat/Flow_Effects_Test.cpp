// What a hit, the loss of the flow powers and a flow switch do to a charge and to the effects a
// running special leaves: the charge dropped, the bursts spawned at the centre, the special's
// trail re-made in the new flow's colour.
#include "Combat_Test_Support.h"

#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Charge_Meter.h"
#include "Game/Entities/Player/Player_Progression.h"
#include "Game/World/Particle_Manager.h"
#include "System/Game_Resources.h"

#include <algorithm>
#include <functional>
#include <vector>

using namespace JQZ_ORVO;
using namespace Attack_Params;

namespace {

// Records what the player asks of the particle manager and compares it with its charge, special,
// flow and visibility. The fixture puts a recording manager into the level services and builds the
// player manager over them, so spawns land in plain lists. One-shots keep their resource number
// and place; held effects keep their id and an instance that remembers its last rate and whether
// it was stopped. The tests clear a list or note its length just before the act they watch, since
// getting a player ready spawns effects too.
constexpr u32 Flow_Effects_Charge_Control = 7;

/// A held effect that keeps the strength it was last given.
struct Flow_Effects_Instance : JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance {
    void Set_Transform(const Mtx44&) override {}
    void Set_Velocities(const JQZ_Ombrelite_Jul_2007::Particle_Vec4&, const JQZ_Ombrelite_Jul_2007::Particle_Vec4&) override {}
    void Attach(const JQZ_Ombrelite_Jul_2007::Weak_Handle<JQZ_Ombrelite_Jul_2007::DG_Transform>&, const Mtx44&) override {}
    void Set_Transform_With_Velocity(const Mtx44&, float) override {}
    void Set_Rate(float r) override { rate = r; }
    void Set_Max_Age(float) override {}
    void Reset_Velocity() override {}
    bool Is_Emission_Done() const override { return false; }
    bool Is_Finished() const override { return false; }
    void Kill_Particles() override {}
    void Kill_Sources() override {}
    void Stop() override { stopped = true; }
    // Starts at a value no test expects, so a rate that was never set differs from both hidden (0)
    // and half strength (0.5).
    float rate = -1.0f;
    bool stopped = false;
};

/// The particle manager's spawns: one-shots by resource number, held effects by effect id (each
/// handed out as a recording instance).
struct Flow_Effects_Particles : Particle_Manager {
    struct Shot {
        u32 resource;
        Vec2 at;
    };
    void Spawn_One_Shot_By_Resource_Current(u32 resource, const Mtx44& t, s32) override
    {
        // Elements 12 and 13 of the matrix hold the x and y of its translation, which is the place
        // the burst test compares.
        shots.push_back({resource, {t.m[12], t.m[13]}});
    }
    void Spawn_Attached_Current(Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance>& out, u32 effect_id,
                                s32) override
    {
        // The id and the instance are pushed together, so one index serves both lists; Last_Of
        // relies on that. The list's own reference also keeps an instance readable after the
        // player has dropped it.
        held.push_back(effect_id);
        Ref_Ptr<Flow_Effects_Instance> instance(new Flow_Effects_Instance);
        instances.push_back(instance);
        out = instance;
    }
    /// The held instance of the last effect_id spawned, or null.
    Flow_Effects_Instance* Last_Of(u32 effect_id) const
    {
        // The index is unsigned, so it is tested before it is lowered: for 3 entries the body sees
        // 2, 1, 0, and an empty list never enters it.
        for (size_t i = held.size(); i-- > 0;)
            if (held[i] == effect_id)
                return instances[i].Get();
        return nullptr;
    }
    std::vector<Shot> shots;
    std::vector<u32> held;
    std::vector<Ref_Ptr<Flow_Effects_Instance>> instances;
};

class Flow_Effects_Test : public Player_Test::Player_Fixture {
protected:
    void SetUp() override
    {
        Player_Fixture::SetUp();
        // Some tests call SetUp again for each row on the same fixture object, so the lists would
        // otherwise carry over the spawns of the row before.
        m_particles.shots.clear();
        m_particles.held.clear();
        m_particles.instances.clear();
        // The services must name the recorder before the players run on them. The player manager
        // is then built anew over these services, replacing the one the base fixture left.
        m_services.particles = &m_particles;
        m_players = std::make_unique<Player_Manager>(&m_services);
    }
    /// A player standing on the floor, light flow, both flows and the charge owned.
    Player_Actor& Ready()
    {
        Add_Floor();
        Player_Actor& p = Spawn({0.0f, 0.0f});
        p.Grant_Ability(Player_Ability::at_light_flow);
        p.Grant_Ability(Player_Ability::at_dark_flow);
        p.Grant_Ability(Player_Ability::at_charge_attack);
        p.Set_Player_Flow(Flow_Align::LIGHT);
        Run(10);
        return p;
    }

    Level_Services m_services;
    Flow_Effects_Particles m_particles;
};

Damage_Info Flow_Effects_Hit(u32 type)
{
    Damage_Info info = Default_Damage_Info();
    info.m_damage = 1.0f;
    info.m_damage_type = type;
    info.m_attack_dir = 1.0f;
    return info;
}

} // namespace

TEST_F(Flow_Effects_Test, A_Hit_Or_The_Loss_Of_The_Flow_Powers_Drops_The_Charge_With_Its_Burst)
{
    struct Row {
        const char* what;
        std::function<void(Player_Actor&)> act;
        u32 burst;
    };
    // The two hits differ only in the 0x2000 bit added to damage type 8, and that bit alone must
    // change the burst from 97 to 98.
    const Row rows[] = {
        {"hit", [](Player_Actor& p) { p.Post_Damage(Flow_Effects_Hit(8)); }, 97},
        {"hit breaking a shield", [](Player_Actor& p) { p.Post_Damage(Flow_Effects_Hit(8 | 0x2000)); }, 98},
        {"flow powers removed", [](Player_Actor& p) { p.Remove_Flow_Powers(); }, 96},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        Player_Actor& p = Ready();
        Player_Test::Scripted_Controller pad;
        pad.value[Flow_Effects_Charge_Control] = 1.0f;
        // 20 steps are a third of a second, short of the full charge time, so the meter is still
        // charging when the act comes.
        Run(20, &pad);
        ASSERT_EQ(p.Get_Charge_Meter().Get_State(), Player_Charge_Meter::state_charging);
        m_particles.shots.clear();
        // The centre is read before the act, and no step runs between the act and the checks: the
        // charge must drop and the burst must spawn inside the call itself.
        const Vec2 centre = p.Get_Center_Pos();
        row.act(p);
        EXPECT_EQ(p.Get_Charge_Meter().Get_State(), Player_Charge_Meter::state_idle);
        bool burst = false;
        for (const auto& shot : m_particles.shots)
            if (shot.resource == row.burst) {
                burst = true;
                EXPECT_FLOAT_EQ(shot.at.x, centre.x);
                EXPECT_FLOAT_EQ(shot.at.y, centre.y);
            }
        EXPECT_TRUE(burst) << "burst " << row.burst;
        for (const auto& shot : m_particles.shots) {
            // The three bursts exclude each other, so a row that also spawned the burst of another
            // cause fails here. Other one-shots are let through.
            for (u32 other : {96u, 97u, 98u}) {
                if (other != row.burst) {
                    EXPECT_NE(shot.resource, other);
                }
            }
        }
    }
}

TEST_F(Flow_Effects_Test, A_Flow_Switch_Remakes_The_Running_Specials_Effect_In_The_New_Colour)
{
    struct Row {
        u32 special;
        s32 flow;
        u32 resource;
    };
    // The ground slide uses 86, 87 and 88 for neutral, dark and light; the stomp and the power
    // dash share 83, 84 and 85 in the same order.
    const Row rows[] = {
        {special_move_ground_slide, Flow_Align::DARK, 87},
        {special_move_ground_slide, Flow_Align::NEUTRAL, 86},
        {special_move_ground_stomp, Flow_Align::DARK, 84},
        {special_move_power_dash, Flow_Align::NEUTRAL, 83},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.special);
        TearDown();
        SetUp();
        Player_Actor& p = Ready();
        p.Start_Special(row.special);
        ASSERT_FALSE(m_particles.held.empty());
        EXPECT_EQ(m_particles.held.back(), Get_Game_Resource(row.special == special_move_ground_slide ? 88 : 85))
            << "started in the light colour";
        p.Set_Player_Flow(row.flow);
        // Looking at the last entry demands more than a spawn: the special's effect has to come
        // after anything else the flow switch spawns, such as the new flow's glow.
        EXPECT_EQ(m_particles.held.back(), Get_Game_Resource(row.resource));
        p.End_Special();
        const size_t held = m_particles.held.size();
        p.Set_Player_Flow(Flow_Align::LIGHT);
        // Going back to light may still spawn the flow's own glow, so only the six special effects
        // are ruled out among the entries added after the special ended.
        for (size_t i = held; i < m_particles.held.size(); ++i) {
            for (u32 special_effect = 83; special_effect <= 88; ++special_effect) {
                EXPECT_NE(m_particles.held[i], Get_Game_Resource(special_effect)) << "no special is running";
            }
        }
    }
}

TEST_F(Flow_Effects_Test, The_Flow_Switch_Marker_Hangs_Over_The_Switcher_In_Its_Flows_Colour)
{
    Add_Floor();
    Spawn({0.0f, 0.0f}, true);
    for (u32 i = 0; i < 2; ++i) {
        Player(i).Grant_Ability(Player_Ability::at_light_flow);
        Player(i).Grant_Ability(Player_Ability::at_dark_flow);
    }
    Player(1).Set_Player_Flow(Flow_Align::LIGHT);
    // Setting the flow has already spawned held effects, so the list is emptied for the checks
    // below to see the marker alone.
    m_particles.held.clear();
    Run(5);
    EXPECT_TRUE(m_particles.held.empty()) << "none before the flow-switch mode";
    m_players->Set_Flow_Switcher(1);
    // No step has run since the switcher was named, so the marker must spawn within that call.
    ASSERT_EQ(1u, m_particles.held.size());
    EXPECT_EQ(m_particles.held.back(), Get_Game_Resource(94)) << "the light flow's marker";
    Run(5);
    EXPECT_EQ(1u, m_particles.held.size()) << "the same marker while the flow stays";
    // A switch to the dark flow: a new marker in the dark flow's colour (beside the flow's own loop).
    Player(1).Set_Player_Flow(Flow_Align::DARK);
    Run(1);
    // Counted by resource because the dark flow's own loop joins the list as well; neither its
    // length nor its last entry would single out the marker.
    const auto markers = [&](u32 resource) {
        return std::count(m_particles.held.begin(), m_particles.held.end(), Get_Game_Resource(resource));
    };
    EXPECT_EQ(1, markers(94));
    EXPECT_EQ(1, markers(95));
}

TEST_F(Flow_Effects_Test, The_Flows_Glow_Shows_At_Half_Strength_With_The_Figure_And_Goes_With_It)
{
    Player_Actor& p = Ready();
    const u32 light_loop = Get_Game_Resource(106), dark_loop = Get_Game_Resource(108);
    // Ready switched the player to light, which spawned this loop; the pointer stays valid through
    // the recorder's reference.
    Flow_Effects_Instance* light = m_particles.Last_Of(light_loop);
    ASSERT_NE(nullptr, light);
    EXPECT_FLOAT_EQ(0.5f, light->rate) << "a new flow's glow starts at half strength";
    p.Set_Visible(false);
    EXPECT_FLOAT_EQ(0.0f, light->rate) << "hidden with the figure";
    Run(5);
    EXPECT_FLOAT_EQ(0.0f, light->rate) << "and stays hidden while the player steps";
    p.Set_Visible(true);
    EXPECT_FLOAT_EQ(0.5f, light->rate);
    // The glow of the other flow replaces it and follows the figure in turn; the old one is stopped.
    p.Set_Player_Flow(Flow_Align::DARK);
    Flow_Effects_Instance* dark = m_particles.Last_Of(dark_loop);
    ASSERT_NE(nullptr, dark);
    EXPECT_TRUE(light->stopped);
    EXPECT_FLOAT_EQ(0.5f, dark->rate);
    p.Set_Visible(false);
    EXPECT_FLOAT_EQ(0.0f, dark->rate);
    // Neutral has no glow: hiding and showing then touches nothing.
    p.Set_Player_Flow(Flow_Align::NEUTRAL);
    const size_t held = m_particles.held.size();
    p.Set_Visible(true);
    EXPECT_EQ(held, m_particles.held.size());
    // Showing the figure would put a glow still held back to 0.5, so a rate left at 0 proves the
    // player no longer drives it.
    EXPECT_FLOAT_EQ(0.0f, dark->rate) << "the stopped glow is let go of";
}

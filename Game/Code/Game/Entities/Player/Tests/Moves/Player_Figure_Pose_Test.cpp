// The player's figure in its poses: the states' animations put the feet on the ground where the
// player stands, stride in a run, tuck in a jump, hang from raised arms, swing the sword through an
// attack and lean back when hurt (the figure faces +x; the root is the point between the feet).
#include "Anim_Test_Support.h"
#include "Figure_Writer.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using JQZ_ORVO::u32;

namespace {

constexpr float Pose_Step = 1.0f / 60.0f;
constexpr float Pose_Pi = 3.14159265f;

struct Pose_Listing {
    std::string text;
    std::vector<std::string> names;
    std::vector<int> parents;
};

Pose_Listing Read_Pose_Listing()
{
    Pose_Listing out;
    std::ifstream in(TESSERY_FIGURE_DIR "/main_hero.fig");
    EXPECT_TRUE(in.good()) << "the figure's description";
    const std::string description((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    EXPECT_TRUE(Anim_Gen::Figure_Listing(description, out.text, error)) << error;
    std::istringstream lines(out.text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "parents")
            for (int p; words >> p;)
                out.parents.push_back(p);
        else if (first == "nodes")
            for (std::string n; words >> n;)
                out.names.push_back(n);
    }
    EXPECT_EQ(out.names.size(), out.parents.size());
    return out;
}

// A bone's place and turn (radians) in the figure's frame.
struct Bone_Place {
    float x = 0.0f, y = 0.0f, angle = 0.0f;
};

class Posed_Figure {
public:
    Posed_Figure() : m_listing(Read_Pose_Listing()), m_script(m_listing.text)
    {
        m_script.Set_Symbol("player_state", "none");
        m_script.Set_Symbol("player_action", "action_none");
    }

    Anim_Test::Script_Instance& Script() { return m_script; }
    void Run(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += Pose_Step)
            m_script.Update(Pose_Step);
    }
    Bone_Place Place(const char* bone) const
    {
        for (size_t i = 0; i < m_listing.names.size(); ++i)
            if (m_listing.names[i] == bone)
                return Place_Of(static_cast<int>(i));
        ADD_FAILURE() << "no bone " << bone;
        return {};
    }
    // The lower sole's height (the foot bones lie on the soles).
    float Lowest_Sole() const { return std::min(Place("skin_leftfoot").y, Place("skin_rightfoot").y); }
    float Highest_Sole() const { return std::max(Place("skin_leftfoot").y, Place("skin_rightfoot").y); }
    // How far the near foot is ahead of the far one.
    float Stride() const { return Place("skin_rightfoot").x - Place("skin_leftfoot").x; }

private:
    Bone_Place Place_Of(int i) const
    {
        const auto& frame = m_script.Final(static_cast<u32>(i));
        const float local = 2.0f * std::atan2(frame.m_q.z, frame.m_q.w);
        if (i == 0)
            return {frame.m_t[0], frame.m_t[1], local};
        const Bone_Place parent = Place_Of(m_listing.parents[static_cast<size_t>(i)]);
        const float c = std::cos(parent.angle), s = std::sin(parent.angle);
        return {parent.x + c * frame.m_t[0] - s * frame.m_t[1], parent.y + s * frame.m_t[0] + c * frame.m_t[1],
                parent.angle + local};
    }

    Pose_Listing m_listing;
    Anim_Test::Script_Instance m_script;
};

// The turn of a bone away from pointing straight down, in degrees within (-180, 180].
float Degrees_From_Down(const Bone_Place& b)
{
    float d = std::remainder(b.angle, 2.0f * Pose_Pi) * 180.0f / Pose_Pi;
    return d <= -180.0f ? d + 360.0f : d;
}

} // namespace

TEST(Player_Figure_Pose_Test, The_Feet_Stand_On_The_Ground_In_Every_Ground_Move)
{
    struct Case {
        const char* state;
        const char* action;
        const char* posted; ///< a function the player posts first, or null
    };
    const Case cases[] = {
        {"standing_normal", "action_none", nullptr},   {"running_start", "action_none", nullptr},
        {"running_normal", "action_none", nullptr},    {"stopping_normal", "action_none", nullptr},
        {"crouching", "action_none", nullptr},         {"pushing_wall", "action_none", nullptr},
        {"landing_fast", "action_none", nullptr},      {"none", "action_attack", "event_attack_slash_1"},
        {"none", "action_attack", "event_attack_slash_2"}, {"none", "action_attack", "event_attack_uppercut"},
        {"none", "action_hit", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.state) + " " + c.action + " " + (c.posted ? c.posted : ""));
        Posed_Figure figure;
        ASSERT_TRUE(figure.Script().m_bound);
        figure.Script().Set_Symbol("player_state", c.state);
        figure.Script().Set_Symbol("player_action", c.action);
        if (c.posted)
            figure.Script().Call(c.posted);
        float lowest = 1.0f, highest_low = -1.0f, settled = 0.0f;
        for (int i = 0; i < 50; ++i) {
            figure.Run(Pose_Step);
            lowest = std::min(lowest, figure.Lowest_Sole());
            highest_low = std::max(highest_low, figure.Lowest_Sole());
            if (i == 29)
                settled = figure.Lowest_Sole();
        }
        // Between two poses the turns blend, not the feet: a sole may dip a little, never by more
        // than the foot's own height; half a second in, the move stands on the ground.
        EXPECT_GT(lowest, -0.07f) << "no foot sinks into the ground";
        EXPECT_NEAR(settled, 0.0f, 0.04f) << "on the ground";
        // A run lifts both feet a little between steps, never far.
        EXPECT_LT(highest_low, 0.1f) << "a foot stays on the ground";
    }
}

TEST(Player_Figure_Pose_Test, Each_Move_Shows_Its_Own_Pose)
{
    // At rest: both feet flat under the body, the head on top of the body.
    Posed_Figure stand;
    stand.Script().Set_Symbol("player_state", "standing_normal");
    stand.Run(0.5f);
    EXPECT_NEAR(stand.Lowest_Sole(), 0.0f, 0.02f);
    EXPECT_NEAR(stand.Highest_Sole(), 0.0f, 0.02f);
    EXPECT_LT(std::fabs(stand.Stride()), 0.15f);
    const float head = stand.Place("skin_head").y;
    EXPECT_GT(head, 1.1f);

    // A run strides: each foot leads in turn, well apart.
    Posed_Figure run;
    run.Script().Set_Symbol("player_state", "running_normal");
    run.Run(0.3f);
    float most = -1.0f, least = 1.0f;
    for (int i = 0; i < 40; ++i) {
        run.Run(Pose_Step);
        most = std::max(most, run.Stride());
        least = std::min(least, run.Stride());
    }
    EXPECT_GT(most, 0.3f) << "the near foot ahead";
    EXPECT_LT(least, -0.3f) << "the far foot ahead";

    // A jump tucks both feet up.
    Posed_Figure jump;
    jump.Script().Set_Symbol("player_state", "jump_jumping");
    jump.Script().Set_Symbol("anim_state", "state_midair");
    jump.Run(0.3f);
    float tucked = 1.0f;
    for (int i = 0; i < 30; ++i) {
        jump.Run(Pose_Step);
        tucked = std::min(tucked, jump.Lowest_Sole());
    }
    EXPECT_GT(tucked, 0.1f);

    // Hanging from a ledge: both arms point up, the hands above the head, the legs dangle.
    Posed_Figure hang;
    hang.Script().Set_Symbol("player_action", "action_hang_ledge");
    hang.Script().Set_Symbol("ledge_state", "hanging_normal");
    hang.Run(0.5f);
    for (const char* arm : {"skin_lefthand", "skin_righthand"}) {
        SCOPED_TRACE(arm);
        EXPECT_GT(std::fabs(Degrees_From_Down(hang.Place(arm))), 150.0f);
    }
    EXPECT_GT(hang.Place("sword").y, hang.Place("skin_head").y + 0.3f) << "the hand above the head";
    EXPECT_LT(hang.Highest_Sole(), 0.05f) << "the legs hang";

    // Crouching lowers the head, and the crouch, played once, holds: it never springs back up.
    Posed_Figure crouch;
    crouch.Script().Set_Symbol("player_state", "crouching");
    crouch.Run(0.2f);
    float crouched_head = 0.0f;
    for (int i = 0; i < 60; ++i) {
        crouch.Run(Pose_Step);
        crouched_head = std::max(crouched_head, crouch.Place("skin_head").y);
    }
    EXPECT_LT(crouched_head, head - 0.2f);

    // Hurt: the body leans back, the head behind the feet.
    Posed_Figure hurt;
    hurt.Script().Set_Symbol("player_action", "action_hit");
    float back = 0.0f;
    for (int i = 0; i < 20; ++i) {
        hurt.Run(Pose_Step);
        back = std::min(back, hurt.Place("skin_head").x);
    }
    EXPECT_LT(back, -0.1f);

    // A swing: the sword sweeps through more than a quarter turn, and the feet part in a stance.
    Posed_Figure swing;
    swing.Script().Set_Symbol("player_action", "action_attack");
    swing.Script().Call("event_attack_slash_1");
    // The blade's turn, followed step by step so that it never jumps by a whole turn.
    float turn = 0.0f, low = 0.0f, high = 0.0f, apart = 0.0f;
    float last = swing.Place("sword").angle;
    for (int i = 0; i < 30; ++i) {
        swing.Run(Pose_Step);
        const float now = swing.Place("sword").angle;
        turn += std::remainder(now - last, 2.0f * Pose_Pi) * 180.0f / Pose_Pi;
        last = now;
        const float a = turn;
        low = std::min(low, a);
        high = std::max(high, a);
        apart = std::max(apart, swing.Stride());
    }
    EXPECT_GT(high - low, 90.0f);
    EXPECT_GT(apart, 0.4f);
}

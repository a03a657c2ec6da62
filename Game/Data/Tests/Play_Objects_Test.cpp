// The level objects as the real program draws them and a player meets them: the meadow's recorded
// walk east shows the health shrine with its crystal, the station and the signs' letters on the
// boards the level puts up behind them;
// the objects hall's recorded walk west meets the kinds placed there, with a door fading open beside
// a glowing switch, and goes on through its west gate; the cellar's walk breaks what breaks. Objects are found by their colours in the frames (positions depend on the
// camera, colours do not) and by the level script's log.
#include "Frame_Pixels.h"
#include "Play_Fixture.h"
#include "Scenery_Colours.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using Testing::Error_Colour;
using Testing::Lines_With;
using Testing::Program_Run;
using Testing::Rgb;

namespace {

// Pixels of the frame within 8 in every channel of the colour dimmed to some brightness from darkest
// to 1 (1: the colour itself), as objects that pulse or breathe are drawn.
int Count(const SDL_Surface* frame, const Rgb& colour, float darkest = 1.0f)
{
    const int sum = colour.r + colour.g + colour.b;
    return Testing::Count_Pixels(*frame, [&](const Rgb& c) {
        const float k = std::clamp(sum > 0 ? float(c.r + c.g + c.b) / float(sum) : 1.0f, darkest, 1.0f);
        return std::abs(c.r - int(colour.r * k)) <= 8 && std::abs(c.g - int(colour.g * k)) <= 8 &&
               std::abs(c.b - int(colour.b * k)) <= 8;
    });
}

// Pixels of the door's colour (8A6A4A) under the tint of a door part way open: the tint runs from
// the closed (0.2, 0.1, 0) to white as it opens, so its fraction shows in the blue channel.
int Count_Door_Fading(const SDL_Surface* frame, float from, float to)
{
    return Testing::Count_Pixels(*frame, [&](const Rgb& c) {
        const float t = float(c.b) / 74.0f;
        return t >= from && t <= to && std::abs(c.r - int(138.0f * (0.2f + 0.8f * t))) <= 6 &&
               std::abs(c.g - int(106.0f * (0.1f + 0.9f * t))) <= 6;
    });
}

// The mean column of the frame's pixels below the HUD's strip (the top sixth) within 8 in every
// channel of colour; -1 when there are none.
double Mean_Column(const SDL_Surface* frame, const Rgb& colour)
{
    double sum = 0.0;
    int count = 0;
    for (int y = frame->h / 6; y < frame->h; ++y)
        for (int x = 0; x < frame->w; ++x) {
            const Rgb c = Testing::Pixel_At(*frame, x, y);
            if (std::abs(c.r - colour.r) <= 8 && std::abs(c.g - colour.g) <= 8 && std::abs(c.b - colour.b) <= 8) {
                sum += x;
                ++count;
            }
        }
    return count > 0 ? sum / count : -1.0;
}

// Whether c is the door's colour (8A6A4A) under the tint of a door anywhere between shut and open.
bool Door_Colour(const Rgb& c)
{
    const float t = float(c.b) / 74.0f;
    return t <= 1.0f && std::abs(c.r - int(138.0f * (0.2f + 0.8f * t))) <= 6 &&
           std::abs(c.g - int(106.0f * (0.1f + 0.9f * t))) <= 6;
}

// Whether c is lit by the stomp switch's shaft of light (the neutral flow's yellow, half see-through,
// over the hall's grey wall or its stone ledge): much more green than blue, yet not the bare yellow of
// an opaque object, and not the bare sky's own orange (red well over green all down its gradient and
// haze, green not far over blue: the shaft's yellow over it lifts the green far over the blue).
bool Shaft_Light(const Rgb& c)
{
    const bool sky = c.r - c.g >= 48 && c.g - c.b <= 70;
    return c.g - c.b >= 40 && c.b >= 40 && c.r >= 120 && !sky;
}

// The mean column of the pixels below the HUD's strip that lie on the blend from over to colour, at
// least 0.4 of the way to colour (within 10 in every channel): a band thinner than a pixel is drawn
// only as such blends once the geometry has samples, and covers at least half of one pixel row.
// -1 when there are none.
double Mean_Blend_Column(const SDL_Surface* frame, const Rgb& colour, const Rgb& over)
{
    double sum = 0.0;
    int count = 0;
    for (int y = frame->h / 6; y < frame->h; ++y)
        for (int x = 0; x < frame->w; ++x) {
            const Rgb c = Testing::Pixel_At(*frame, x, y);
            // The share of colour that the red channel, the one that differs most, says.
            const float t = float(c.r - over.r) / float(colour.r - over.r);
            if (t < 0.4f || t > 1.05f)
                continue;
            auto near = [t](int got, int a, int b) { return std::abs(got - int(float(a) + t * float(b - a))) <= 10; };
            if (near(c.g, over.g, colour.g) && near(c.b, over.b, colour.b)) {
                sum += x;
                ++count;
            }
        }
    return count > 0 ? sum / count : -1.0;
}

// Where each "Input frames: step N at ... (x y)" line of the log puts the player.
std::vector<std::pair<double, double>> Player_Places(const std::string& log)
{
    std::vector<std::pair<double, double>> places;
    for (size_t at = log.find("Input frames: step "); at != std::string::npos;
         at = log.find("Input frames: step ", at + 1)) {
        const size_t open = log.find('(', at);
        if (open == std::string::npos)
            break;
        double x = 0.0, y = 0.0;
        if (std::sscanf(log.c_str() + open, "(%lf %lf)", &x, &y) == 2)
            places.emplace_back(x, y);
    }
    return places;
}

} // namespace

class Play_Objects_Test : public Testing::Play_Fixture {};

TEST_F(Play_Objects_Test, The_Meadows_Shrine_Station_And_Signs_Are_Drawn_In_Their_Colours)
{
    const std::string capture = m_run.Dir() + "/stations.bmp";
    Program_Run::Options options = Program_Run::Capture_Options(capture, "300");
    options.arguments.push_back("-startup_level:levels.meadow_gate");
    options.environment.push_back({"TESSERY_INPUT_FRAMES", Play_File("meadow_gate.frames")});
    options.environment.push_back({"TESSERY_RANDOM_SEED", "1"});
    ASSERT_EQ(0, m_run.Run(options));
    Testing::Expect_Play_In_Picture(m_run.Console());
    SDL_Surface* frame = Testing::Load_Capture(capture);
    ASSERT_NE(nullptr, frame);

    struct Expect {
        const char* what;
        Rgb colour;
        int at_least;
        float darkest = 1.0f;
    };
    const Expect expected[] = {
        // The health shrine: its stone, its red lintel and the crystal between its pillars.
        {"shrine stone", {184, 168, 160}, 40},
        {"shrine lintel", {224, 64, 80}, 15},
        {"crystal", {208, 32, 64}, 3},
        // The teleporter station's posts, breathing between full and 60 % brightness, and the signs'
        // boards with their rims.
        {"station post", {128, 144, 176}, 10, 0.6f},
        {"sign board", {42, 32, 24}, 40},
        {"sign rim", {138, 106, 64}, 10},
    };
    for (const Expect& e : expected)
        EXPECT_GE(Count(frame, e.colour, e.darkest), e.at_least) << e.what;
    // The signs' white letters stand on their boards, not on the sky: a board's dark within two
    // rows above or below a letter's pixel.
    const auto board = [](const Rgb& c) {
        return std::abs(c.r - 42) <= 8 && std::abs(c.g - 32) <= 8 && std::abs(c.b - 24) <= 8;
    };
    int on_board = 0;
    for (int y = 0; y < frame->h; ++y)
        for (int x = 0; x < frame->w; ++x) {
            const Rgb c = Testing::Pixel_At(*frame, x, y);
            if (std::min({c.r, c.g, c.b}) <= 230)
                continue;
            for (const int dy : {-2, -1, 1, 2})
                if (y + dy >= 0 && y + dy < frame->h && board(Testing::Pixel_At(*frame, x, y + dy))) {
                    ++on_board;
                    break;
                }
        }
    EXPECT_GE(on_board, 15) << "the signs' letters over their boards";
    SDL_FreeSurface(frame);
}

// The objects hall walked from its east gate to its west end by a recorded player: the button opens
// the door, the switch is struck, the pod it grows is burst by a blow, the multiplier and the flow
// pickup on the floor are taken, an energy ball and the rain's boulders hit the player, who lives
// on, the block the switch breaks lets the player on, and the invisible wall stops the walk at the hall's
// end, where the shrine teaches the ground stomp and the stomp switch, stomped, lifts the wall; a
// frame as the door opens shows it part way up and part way between its closed dark and its
// colours, the stomp switch's shaft of light west of it and the switch in its glow; a later one the
// generator tree's fruit; one by the west wall the shaft over the stomp switch there.
TEST_F(Play_Objects_Test, The_Hall_Is_Walked_Through_And_Its_Door_Fades_Open_Beside_A_Glowing_Switch)
{
    const std::string capture = m_run.Dir() + "/hall.bmp";
    Program_Run::Options options = Program_Run::Capture_Options(capture, "46,300,998,1631");
    options.console = Program_Run::Console_To::Terminal;
    options.arguments.push_back("-startup_level:levels.objects_hall");
    options.environment.push_back({"TESSERY_INPUT_FRAMES", Play_File("objects_hall.frames")});
    options.environment.push_back({"TESSERY_RANDOM_SEED", "1"});
    ASSERT_EQ(0, m_run.Run(options)) << m_run.Console();
    m_run.Close_Terminal();
    const std::string log = m_run.Console();
    Testing::Expect_Play_In_Picture(log);

    const size_t entered = log.find("levels.objects_hall: entered");
    const size_t opened = log.find("levels.objects_hall: the button opened the door");
    const size_t hit = log.find("levels.objects_hall: the switch was hit");
    const size_t learnt = log.find("levels.objects_hall: the ground stomp learnt");
    const size_t lifted = log.find("levels.objects_hall: the stomp switch lifted the invisible wall");
    const size_t cellar = log.find("levels.objects_cellar: entered");
    // The multiplier and the flow pickup lie on the floor on the way west: walked over, both taken.
    const size_t multiplier = log.find("levels.objects_hall: the score multiplier was taken");
    const size_t flow = log.find("levels.objects_hall: the flow pickup was taken");
    ASSERT_NE(std::string::npos, entered) << log;
    ASSERT_NE(std::string::npos, opened) << log;
    ASSERT_NE(std::string::npos, hit) << log;
    ASSERT_NE(std::string::npos, lifted) << log;
    ASSERT_NE(std::string::npos, multiplier) << log;
    ASSERT_NE(std::string::npos, flow) << log;
    EXPECT_LT(entered, opened);
    EXPECT_LT(opened, hit);
    EXPECT_LT(hit, multiplier);
    EXPECT_LT(multiplier, flow);
    // The switch grows the pod, which the player's blow on the way down bursts; under the energy
    // balls' generator it jumps into one; the rain further west hits it.
    const size_t pod = log.find("shake_generator 0x");
    const size_t ball = log.find("energy_ball 0x");
    const size_t boulder = log.find("boulder 0x");
    ASSERT_NE(std::string::npos, pod) << log;
    ASSERT_NE(std::string::npos, ball) << log;
    ASSERT_NE(std::string::npos, boulder) << log;
    EXPECT_NE(std::string::npos, log.find(": met by player 0 (bursts its pod)", pod)) << log.substr(pod, 80);
    EXPECT_LT(hit, pod);
    EXPECT_LT(pod, flow);
    EXPECT_LT(flow, ball);
    EXPECT_LT(ball, boulder);
    EXPECT_EQ(std::string::npos, log.find("Death conditions met")) << "the player lives through the hits";
    // The shrine by the west wall teaches the stomp, and only the stomp on the switch at the wall's
    // foot lifts the wall.
    ASSERT_NE(std::string::npos, learnt) << log;
    EXPECT_LT(flow, learnt);
    EXPECT_LT(learnt, lifted);
    // The lifted wall lets the player on through the gate behind it, into the cellar.
    EXPECT_NE(std::string::npos, cellar) << "the west gate leads to the cellar";
    EXPECT_LT(lifted, cellar);
    EXPECT_EQ("", Lines_With(log, Error_Colour)) << "no error line";

    // West past the door, the ledges and the broken block, up to the invisible wall at -37 (its
    // east face at -36.5) and no further while it stands.
    const std::vector<std::pair<double, double>> places = Player_Places(log.substr(0, lifted));
    ASSERT_GE(places.size(), 10u) << log;
    double westmost = places.front().first;
    for (const auto& place : places)
        westmost = std::min(westmost, place.first);
    EXPECT_LT(westmost, -35.0) << "the player walked the hall to its end";
    EXPECT_GT(westmost, -36.6) << "the invisible wall stopped the player";

    SDL_Surface* frame = Testing::Load_Capture(m_run.Dir() + "/hall_46.bmp");
    ASSERT_NE(nullptr, frame);
    EXPECT_GE(Count_Door_Fading(frame, 0.25f, 0.75f), 100) << "the door is part way open";
    // The geometry's samples blend a few pixels of the door's edge with what lies behind it; a door
    // in its full colours would fill hundreds.
    EXPECT_LT(Count_Door_Fading(frame, 0.95f, 1.0f), 20) << "and not yet in its full colours";
    // The switch: its colour (E0B030) times the neutral flow's (1, 0.8, 0) and its pulse.
    EXPECT_GE(Count(frame, {224, 141, 0}, 0.55f), 20) << "the switch glows";

    // The door's slab slides up as it opens: part way up, a gap of floor shows under it, more than a
    // tenth of its height and less than the slide's full height.
    // The slab is a solid block: its columns are the run about the fullest one that the door's colour
    // fills at least half as tall (a light over a textured floor's edge may make a few pixels of a
    // like brown elsewhere), its rows those it fills in them.
    std::vector<int> column_fill(static_cast<size_t>(frame->w), 0);
    int door_pixels = 0;
    for (int y = frame->h / 6; y < frame->h; ++y)
        for (int x = 0; x < frame->w; ++x)
            if (Door_Colour(Testing::Pixel_At(*frame, x, y))) {
                ++column_fill[static_cast<size_t>(x)];
                ++door_pixels;
            }
    ASSERT_GE(door_pixels, 100) << "the door is drawn";
    const int fullest = int(std::max_element(column_fill.begin(), column_fill.end()) - column_fill.begin());
    int left = fullest, right = fullest;
    while (left > 0 && column_fill[static_cast<size_t>(left - 1)] * 2 >= column_fill[static_cast<size_t>(fullest)])
        --left;
    while (right + 1 < frame->w && column_fill[static_cast<size_t>(right + 1)] * 2 >= column_fill[static_cast<size_t>(fullest)])
        ++right;
    int top = frame->h, bottom = -1;
    for (int y = frame->h / 6; y < frame->h; ++y)
        for (int x = left; x <= right; ++x)
            if (Door_Colour(Testing::Pixel_At(*frame, x, y))) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    const int door_x = (left + right) / 2;
    int ground = bottom + 1;
    // The floor: two rows of its earth in a row (the slab's softened lower edge over the ruins behind
    // it makes one pixel of a like brown).
    while (ground + 1 < frame->h) {
        if (Scenery_Colours::Golem_Soil(Testing::Pixel_At(*frame, door_x, ground)) &&
            Scenery_Colours::Golem_Soil(Testing::Pixel_At(*frame, door_x, ground + 1)))
            break;
        ++ground;
    }
    const int height = bottom - top + 1, gap = ground - bottom - 1;
    EXPECT_GT(gap, height / 10) << "the slab has left the floor";
    EXPECT_LT(gap, height * 9 / 10) << "and is still on its way up";

    // West of the door the stomp switch's shaft of light stands: columns lit from the floor up.
    int shaft_columns = 0;
    for (int x = 0; x < door_x; ++x) {
        int lit = 0;
        for (int y = frame->h / 6; y < frame->h; ++y)
            lit += Shaft_Light(Testing::Pixel_At(*frame, x, y)) ? 1 : 0;
        shaft_columns += lit >= frame->h / 6 ? 1 : 0;
    }
    EXPECT_GE(shaft_columns, 10) << "the light shaft stands over the stomp switch";
    SDL_FreeSurface(frame);

    // On the ledge by the struck switch the generator tree is in sight, its fruit, health packs
    // (F04060 and its shades, a crimson no leaf or stone has), hanging in its leaves.
    frame = Testing::Load_Capture(m_run.Dir() + "/hall_300.bmp");
    ASSERT_NE(nullptr, frame);
    const int fruit = Testing::Count_Pixels(*frame, [](const Rgb& c) {
        return c.r > 0xA0 && c.g >= 0x20 && c.g < 0x70 && c.b >= 0x38 && c.b < 0xA0 && c.r > c.b + 0x40;
    });
    // Each pack shows some 45 pixels of its crimson round its white cross and inside its outline.
    EXPECT_GE(fruit, frame->w * frame->h / 1200) << "the tree bears its fruit";
    SDL_FreeSurface(frame);

    // By the west wall, the stomp learnt and its explanation closed, the player stands in the shaft
    // of light over the stomp switch, just before stomping it.
    frame = Testing::Load_Capture(m_run.Dir() + "/hall_998.bmp");
    ASSERT_NE(nullptr, frame);
    int west_shaft_columns = 0;
    for (int x = 0; x < frame->w; ++x) {
        int lit = 0;
        for (int y = frame->h / 6; y < frame->h; ++y)
            lit += Shaft_Light(Testing::Pixel_At(*frame, x, y)) ? 1 : 0;
        west_shaft_columns += lit >= frame->h / 6 ? 1 : 0;
    }
    EXPECT_GE(west_shaft_columns, 10) << "the light shaft stands over the west stomp switch";
    SDL_FreeSurface(frame);
}

// The cellar walked from its east gate: sword blows break its vases and shatter the brittle stone
// (each blow strikes the solid stone as a wall, which the shattering kind asks of a swing), a
// charged blow the wall marked for it, and the bomb turrets' bombs the floor slab and the wall under
// them; each break reaches the level script in the order of the walk. Then the crumbling ledge falls
// apart under the player standing on it, and last a lift carries the player hanging from its hook,
// whose start drops a rock of the players' side on the drifter that crawls out below.
TEST_F(Play_Objects_Test, The_Cellars_Vases_Walls_And_Floor_Break_To_Blows_Charges_And_Bombs)
{
    const std::string capture = m_run.Dir() + "/cellar.bmp";
    Program_Run::Options options = Program_Run::Capture_Options(capture, "700,2300");
    options.console = Program_Run::Console_To::Terminal;
    options.arguments.push_back("-startup_level:levels.objects_cellar");
    options.environment.push_back({"TESSERY_INPUT_FRAMES", Play_File("objects_cellar.frames")});
    options.environment.push_back({"TESSERY_RANDOM_SEED", "1"});
    ASSERT_EQ(0, m_run.Run(options)) << m_run.Console();
    m_run.Close_Terminal();
    const std::string log = m_run.Console();
    EXPECT_EQ("", Lines_With(log, Error_Colour)) << "no error line";
    Testing::Expect_Play_In_Picture(log);

    const char* const in_order[] = {
        "levels.objects_cellar: entered",
        "levels.objects_cellar: a vase broke",
        "levels.objects_cellar: a vase broke",
        "levels.objects_cellar: the brittle stone shattered",
        "drop_bomb: bursts",
        "levels.objects_cellar: the charged blow broke its wall",
        "levels.objects_cellar: a bomb broke the wall",
        "levels.objects_cellar: a vase broke",
    };
    size_t at = 0;
    for (const char* line : in_order) {
        const size_t found = log.find(line, at);
        ASSERT_NE(std::string::npos, found) << "after " << at << ": " << line << "\n" << log;
        at = found + 1;
    }
    EXPECT_NE(std::string::npos, log.find("levels.objects_cellar: a bomb broke the floor")) << log;

    // Past both walls and the slab, the walk goes on from the west ledge onto the crumbling ledge
    // beyond it ([-25, -22], its top at the ledge's height, -4), stands there, and comes down on the
    // floor below (-6) when it has fallen apart.
    const size_t hook_lift = log.find("levels.objects_cellar: the hook lift rises", at);
    ASSERT_NE(std::string::npos, hook_lift) << "a player hanging from the lift's hook starts it\n" << log;
    const std::vector<std::pair<double, double>> places = Player_Places(log.substr(0, hook_lift));
    ASSERT_FALSE(places.empty()) << log;
    EXPECT_LT(places.back().first, -17.0) << "the player got past the bomb wall";
    size_t stood = places.size();
    for (size_t i = 0; i < places.size() && stood == places.size(); ++i)
        if (places[i].first > -25.0 && places[i].first < -22.0 && places[i].second > -4.6)
            stood = i;
    ASSERT_LT(stood, places.size()) << "the player stood on the crumbling ledge\n" << log;
    EXPECT_GT(places.back().first, -26.0);
    EXPECT_LT(places.back().first, -21.0);
    EXPECT_LT(places.back().second, -5.4) << "the ledge gave way under the player\n" << log;

    // West of it the lift carries the player hanging from its hook (at x -29.5, on the lift's east
    // edge; the hanging player's feet 2.2 below it): seen above any height a jump from the floor
    // reaches (-1.6), beside the hook, and last on the lift's top at the end of its rise.
    const std::vector<std::pair<double, double>> lift_places = Player_Places(log.substr(hook_lift));
    ASSERT_FALSE(lift_places.empty()) << log;
    int carried = 0;
    for (const auto& place : lift_places)
        carried += place.first > -30.0 && place.first < -28.5 && place.second > 0.0 && place.second < 1.5 ? 1 : 0;
    EXPECT_GE(carried, 2) << "hanging from the hook while the lift rises\n" << log;
    // On the lift ([-32.5, -29.5], its top at 3.5 less its sag under a player), at the top.
    EXPECT_GT(lift_places.back().first, -32.9);
    EXPECT_LT(lift_places.back().first, -29.1);
    EXPECT_GT(lift_places.back().second, 2.9) << "on the lift at the top\n" << log;
    EXPECT_LT(lift_places.back().second, 3.6) << "on the lift at the top\n" << log;
    // The rock breaks on the drifter rather than passing through it as an enemies' rock does.
    EXPECT_NE(std::string::npos, log.find("entities.drifter: struck by a rock", hook_lift)) << log;

    // (The last capture only keeps the program running to the walk's end.) At the charged wall the
    // turret over the slab hangs where it was placed, not at the level's origin: its iron (586070
    // under the neutral flow's tint, 584D00) lies about the same columns as the slab's red crack
    // (C03020, a band thinner than a pixel over the slab's grey 605858) below it.
    SDL_Surface* frame = Testing::Load_Capture(m_run.Dir() + "/cellar_700.bmp");
    ASSERT_NE(nullptr, frame);
    const double iron = Mean_Column(frame, {0x58, 0x4D, 0x00});
    const double crack = Mean_Blend_Column(frame, {0xC0, 0x30, 0x20}, {0x60, 0x58, 0x58});
    ASSERT_GE(iron, 0.0) << "the turret is drawn";
    ASSERT_GE(crack, 0.0) << "the slab is drawn";
    EXPECT_NEAR(iron, crack, 0.03 * frame->w);
    // Nothing hangs still on the screen as the walk goes on: no marker square of another level's
    // far layers (green 20E020, blue 2020E0) is drawn behind the cellar.
    EXPECT_EQ(0, Count(frame, {0x20, 0xE0, 0x20})) << "green square";
    EXPECT_EQ(0, Count(frame, {0x20, 0x20, 0xE0})) << "blue square";
    SDL_FreeSurface(frame);
}

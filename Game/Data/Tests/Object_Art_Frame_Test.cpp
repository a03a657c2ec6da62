// Objects once drawn as flat squares, as the real program draws them now at 960 x 540: the quarry's
// trial entrance, its teleporter station and the map page's picture, the golem's stone, parts,
// staff and spike wave, the key it leaves, the boss door that key opens and the HUD's mark of the key
// held, the stations of the hollow camp and of the spider's arena (a gate, the shrines with their
// crystals, the teleporter stations, the shaman's boss door), the marks of the spider turret's lit
// lamps, the stone blocks of the flying boss's run, the objects of the hall and the cellar and the
// coin counter's icon. Each object's area lies inside the flat square it once was (one colour then):
// drawn as a figure or a picture it holds many colours, none of them over most of it. The areas were read off frames of these runs (paced, the
// recorded players' seeds): they hold whatever the camera shows there, not exact pixels.
#include "Frame_Pixels.h"
#include "Program_Run.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;
using Testing::Rgb;

namespace {

constexpr int Width = 960, Height = 540;

// A rectangle of the frame in pixels: left, top, right, bottom (exclusive).
struct Area {
    const char* what;
    int x0, y0, x1, y1;
};

// The area's distinct colours, the largest share any one of them covers and its mean brightness.
struct Area_Look {
    size_t colours = 0;
    double dominant = 0.0;
    double brightness = 0.0;
};

Area_Look Look_Of(const SDL_Surface& frame, const Area& a)
{
    std::map<int, int> counts;
    double brightness = 0.0;
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0; x < a.x1; ++x) {
            const Rgb c = Testing::Pixel_At(frame, x, y);
            ++counts[c.r << 16 | c.g << 8 | c.b];
            brightness += 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
        }
    Area_Look look;
    const int pixels = (a.x1 - a.x0) * (a.y1 - a.y0);
    int most = 0;
    for (const auto& entry : counts)
        most = std::max(most, entry.second);
    look.colours = counts.size();
    look.dominant = pixels > 0 ? double(most) / pixels : 1.0;
    look.brightness = pixels > 0 ? brightness / pixels : 0.0;
    return look;
}

// A flat square is one colour over the whole area (a few more where its edge is softened); an
// object drawn as a figure or a picture is shaded, outlined and detailed.
void Expect_Drawn(const SDL_Surface& frame, const Area& a)
{
    const Area_Look look = Look_Of(frame, a);
    EXPECT_GT(look.colours, 8u) << a.what << " is drawn, not a flat square";
    EXPECT_LT(look.dominant, 0.8) << a.what << " is drawn, not a flat square";
}

// The area's pixels in the guardians' keys' gold (bright, warm, little blue): none in the evening sky.
int Count_Gold(const SDL_Surface& frame, const Area& a)
{
    int gold = 0;
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0; x < a.x1; ++x) {
            const Rgb c = Testing::Pixel_At(frame, x, y);
            gold += c.r > 0xC0 && c.g > 0x90 && c.g < c.r && c.b < 0x50 ? 1 : 0;
        }
    return gold;
}

std::string Play_File(const char* name)
{
    const char* dir = std::getenv("TESSERY_PLAY_DIR");
    return std::string(dir != nullptr ? dir : ".") + "/" + name;
}

class Object_Art_Frame_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (Program_Cannot_Run_Here())
            GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
        std::string error;
        ASSERT_TRUE(m_run.Prepare("object_art_", error)) << error;
        m_run.Write_Stream();
    }
    void TearDown() override
    {
        for (SDL_Surface* frame : m_frames)
            SDL_FreeSurface(frame);
    }

    // A recorded player's walk through the level from its start, drawing one step in four (or in
    // draw_every), with the frames (counted among those drawn) captured at 960 x 540 into
    // NAME_<count>.bmp, and those the capture keys name where they say.
    void Walk(const char* level, const char* frames_file, const char* seed, const char* captures,
              const char* draw_every = "4", const std::string& keys = "")
    {
        Program_Run::Options options = Program_Run::Capture_Options(m_run.Dir() + "/frame.bmp", captures);
        options.arguments = {"-w:960", "-h:540", std::string("-startup_level:") + level};
        options.environment.push_back({"TESSERY_INPUT_FRAMES", Play_File(frames_file)});
        options.environment.push_back({"TESSERY_RANDOM_SEED", seed});
        options.environment.push_back({"TESSERY_DRAW_EVERY", draw_every});
        if (!keys.empty())
            options.environment.push_back({"TESSERY_CAPTURE_KEYS", keys});
        ASSERT_EQ(0, m_run.Run(options)) << m_run.Console();
    }
    // The capture in the run's folder, at the window's size.
    const SDL_Surface* Frame(const std::string& name)
    {
        SDL_Surface* frame = Testing::Load_Capture(m_run.Dir() + "/" + name);
        if (frame != nullptr)
            m_frames.push_back(frame);
        EXPECT_NE(nullptr, frame) << name << ": " << SDL_GetError();
        if (frame != nullptr) {
            EXPECT_EQ(Width, frame->w);
            EXPECT_EQ(Height, frame->h);
        }
        return frame != nullptr && frame->w == Width && frame->h == Height ? frame : nullptr;
    }

    Program_Run m_run;
    std::vector<SDL_Surface*> m_frames;
};

} // namespace

// West of the quarry's start, past the launch pad: the trial's entrance (once a blue bar under a grey
// square) and the teleporter station on the main path; later the map's page, whose picture was a
// flat tan square.
TEST_F(Object_Art_Frame_Test, The_Quarrys_Trial_Entrance_And_The_Map_Pages_Picture)
{
    const std::string dir = m_run.Dir() + "/";
    Program_Run::Options options = Program_Run::Capture_Options(dir + "page.bmp", "30");
    options.arguments = {"-w:960", "-h:540", "-startup_level:levels.quarry_steps"};
    options.environment.push_back({"TESSERY_CAPTURE_KEYS", "Log=levels.quarry_steps: first update,A:80,Capture=" + dir +
                                                               "entrance.bmp:10,Log=Tutorial popup 22 shown"});
    options.environment.push_back({"TESSERY_CAPTURE_IN_LEVEL", "0"});
    ASSERT_EQ(0, m_run.Run(options)) << m_run.Console();
    if (const SDL_Surface* frame = Frame("entrance.bmp")) {
        Expect_Drawn(*frame, {"the entrance's plate", 200, 462, 282, 474});
        Expect_Drawn(*frame, {"the entrance's lamp", 229, 424, 243, 440});
        // West of it the teleporter station (once a see-through cyan box between two flat bars).
        Expect_Drawn(*frame, {"the teleporter station's post", 59, 395, 68, 465});
    }
    // The page's picture box ([-0.92, -0.52] x [0.02, 0.42] of the menus' 16:9 space).
    if (const SDL_Surface* frame = Frame("page.bmp"))
        Expect_Drawn(*frame, {"the map page's picture", 240, 165, 330, 255});
}

// The golem between its blows, its spike wave running: the golem once a near-black silhouette
// (its stone multiplied by its dim red glow) with flat yellow squares, the wave a flat red polygon,
// the staff in its hand a flat grey bar.
TEST_F(Object_Art_Frame_Test, The_Golems_Stone_And_Its_Spike_Wave)
{
    ASSERT_NO_FATAL_FAILURE(Walk("levels.golem_arena", "golem.frames", "66", "100"));
    const SDL_Surface* frame = Frame("frame.bmp");
    ASSERT_NE(nullptr, frame);
    const Area body = {"the golem's body", 460, 345, 500, 385};
    Expect_Drawn(*frame, body);
    // Its stone lit by the glow from half its colour up: brown stone, not a black cutout.
    EXPECT_GT(Look_Of(*frame, body).brightness, 35.0) << "the golem's stone between blows";
    Expect_Drawn(*frame, {"the golem's core", 500, 330, 530, 360});
    Expect_Drawn(*frame, {"a spike of the wave", 225, 430, 265, 480});
    Expect_Drawn(*frame, {"the staff's head", 576, 355, 586, 372});
}

// The golem beaten, a run drawn one step in 64 (its cost is the drawing; the frames drawn after the
// steps 19320 and 19500, 19328 and 19520, are drawn at any cadence dividing 64): the spider's key it
// left lies on the floor (once the relic's violet gem: a gold key now); the player, holding it (the
// HUD's mark of it once a flat square under the health bar), walks up to the arena's east gate, the
// spider's boss door (once a flat slab with a band).
TEST_F(Object_Art_Frame_Test, The_Beaten_Golems_Key_And_The_Boss_Door_It_Opens)
{
    const std::string dir = m_run.Dir() + "/";
    ASSERT_NO_FATAL_FAILURE(Walk("levels.golem_arena", "golem.frames", "66", "1", "64",
                                 "Log=Input frames: step 19320 at,Capture=" + dir +
                                     "key.bmp:1,Log=Input frames: step 19500 at,Capture=" + dir + "door.bmp:1"));
    if (const SDL_Surface* frame = Frame("key.bmp")) {
        const Area key = {"the spider's key", 798, 430, 814, 456};
        Expect_Drawn(*frame, key);
        EXPECT_GE(Count_Gold(*frame, key), 20) << "the key is gold";
    }
    if (const SDL_Surface* frame = Frame("door.bmp")) {
        Expect_Drawn(*frame, {"the HUD's key mark", 194, 38, 210, 54});
        Expect_Drawn(*frame, {"the spider's boss door", 878, 315, 940, 470});
    }
}

// The hollow camp's start, the player standing: the gate west of it (once a flat yellow pillar with a
// band), the flow shrine (grey bars under a flat blue lintel) with its crystal (two flat diamonds),
// and the teleporter station (a see-through cyan box between two flat grey bars). The teleporter's
// field lets the background through, as it did: its posts are checked.
TEST_F(Object_Art_Frame_Test, The_Camps_Gate_Shrine_And_Teleporter)
{
    Program_Run::Options options = Program_Run::Capture_Options(m_run.Dir() + "/frame.bmp", "100");
    options.arguments = {"-w:960", "-h:540", "-startup_level:levels.hollow_camp"};
    ASSERT_EQ(0, m_run.Run(options)) << m_run.Console();
    if (const SDL_Surface* frame = Frame("frame.bmp")) {
        Expect_Drawn(*frame, {"the west gate", 124, 400, 146, 465});
        Expect_Drawn(*frame, {"the flow shrine's lintel", 326, 305, 428, 321});
        Expect_Drawn(*frame, {"the flow shrine's crystal", 374, 348, 381, 372});
        Expect_Drawn(*frame, {"the teleporter station's post", 438, 395, 447, 470});
    }
}

// The spider's arena run east to its gate: the health shrine with its crystal, the teleporter station
// and the shaman's boss door (once a flat dark slab with a band).
TEST_F(Object_Art_Frame_Test, The_Spider_Arenas_Shrine_Teleporter_And_Boss_Door)
{
    const std::string dir = m_run.Dir() + "/";
    ASSERT_NO_FATAL_FAILURE(Walk("levels.spider_arena", "spider_arena_gate.frames", "66", "1", "4",
                                 "Log=Input frames: step 420 at,Capture=" + dir + "east.bmp:1"));
    if (const SDL_Surface* frame = Frame("east.bmp")) {
        Expect_Drawn(*frame, {"the health shrine's lintel", 500, 305, 600, 320});
        Expect_Drawn(*frame, {"the health shrine's crystal", 546, 348, 553, 372});
        Expect_Drawn(*frame, {"the teleporter station's post", 646, 395, 655, 465});
        Expect_Drawn(*frame, {"the shaman's boss door", 866, 315, 926, 400});
    }
}

// The spider's fight, the turret under it ready to fire: the marks of its two lit lamps stand on it
// (the arena has no lamps of its own), once a flat pale square.
TEST_F(Object_Art_Frame_Test, The_Spider_Turrets_Lamp_Marks)
{
    ASSERT_NO_FATAL_FAILURE(Walk("levels.spider_arena", "spider_arena.frames", "66", "200"));
    if (const SDL_Surface* frame = Frame("frame.bmp"))
        Expect_Drawn(*frame, {"the lamps' mark on the turret", 610, 428, 622, 444});
}

// The flying boss's run: a loose block (once a tan square with a dark cross) hanging over the run.
TEST_F(Object_Art_Frame_Test, The_Flying_Bosss_Run_Shows_Its_Blocks_As_Stones)
{
    ASSERT_NO_FATAL_FAILURE(Walk("levels.dragon_arena", "dragon_arena.frames", "66", "125"));
    if (const SDL_Surface* frame = Frame("frame.bmp"))
        Expect_Drawn(*frame, {"a loose stone block", 472, 262, 528, 318});
}

// The objects hall walked west: the hidden area's cover (once a flat green block), the flow pickup (a
// blue square), the generator tree (two green rectangles on a stick) and the shake generator's pod;
// later a platform of the light flow and the coin counter's icon (a flat tan square).
TEST_F(Object_Art_Frame_Test, The_Halls_Objects_And_The_Coin_Counters_Icon)
{
    ASSERT_NO_FATAL_FAILURE(Walk("levels.objects_hall", "objects_hall.frames", "1", "75,150"));
    if (const SDL_Surface* frame = Frame("frame_75.bmp")) {
        Expect_Drawn(*frame, {"the hidden area's cover", 165, 378, 258, 472});
        Expect_Drawn(*frame, {"the flow pickup", 108, 443, 120, 458});
        Expect_Drawn(*frame, {"the tree's crown", 640, 315, 745, 375});
        Expect_Drawn(*frame, {"the shake generator's pod", 890, 375, 912, 405});
    }
    if (const SDL_Surface* frame = Frame("frame_150.bmp")) {
        Expect_Drawn(*frame, {"the light flow's platform", 190, 352, 306, 362});
        Expect_Drawn(*frame, {"the coin counter's icon", 25, 63, 33, 71});
    }
}

// The cellar walked west: a vase, the wall a charged blow breaks (once a brown panel with a yellow
// plus), the brittle stone (a light blue window), a bomb turret (a yellow square under the ceiling),
// the bomb floor's slab and the bomb wall, and last the crumbling ledge's slabs.
TEST_F(Object_Art_Frame_Test, The_Cellars_Objects)
{
    ASSERT_NO_FATAL_FAILURE(Walk("levels.objects_cellar", "objects_cellar.frames", "1", "25,100,175,250,350"));
    if (const SDL_Surface* frame = Frame("frame_25.bmp"))
        Expect_Drawn(*frame, {"a vase", 222, 356, 258, 404});
    if (const SDL_Surface* frame = Frame("frame_100.bmp")) {
        Expect_Drawn(*frame, {"the charge wall", 128, 345, 186, 472});
        Expect_Drawn(*frame, {"the brittle stone", 402, 395, 464, 474});
    }
    if (const SDL_Surface* frame = Frame("frame_175.bmp")) {
        Expect_Drawn(*frame, {"a bomb turret", 66, 118, 111, 162});
        Expect_Drawn(*frame, {"the bomb floor", 24, 452, 152, 474});
    }
    if (const SDL_Surface* frame = Frame("frame_250.bmp"))
        Expect_Drawn(*frame, {"the bomb wall", 195, 345, 252, 470});
    if (const SDL_Surface* frame = Frame("frame_350.bmp"))
        Expect_Drawn(*frame, {"the crumbling ledge", 443, 413, 545, 429});
}

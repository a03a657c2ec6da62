// The player in the real program: a captured frame shows its figure on the ground at the level's
// entry in both sample levels with its cloth (and, when it is of a flow, its aura) on it, and after
// the right key was held, further right; mid-swing its sword, glowing, is in its hand and the
// sword's trail sweeps round the figure in its pale cyan.
#include "Program_Run.h"
#include "Scenery_Colours.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;

namespace {

// The figure's body colour; nothing near the middle of the picture has it.
constexpr Uint32 Body_Rgb = 0xF2F0E6;
// Body pixels that show the figure: its flow aura, cloth and sword trail may cover much of the rest.
constexpr int Body_Pixels = 20;
// The head's colour: its top row bounds the figure at rest.
constexpr Uint32 Head_Rgb = 0x303848;
// The sword trail's colour where its ribbon is fresh and drawn opaque.
constexpr Uint32 Trail_Rgb = 0x8CF2FF;
// Pixels per unit on the gameplay plane at 320 x 240 (the level frame test's projection).
const double Scale = 90.0 / (std::sqrt(std::pow(std::tan(10.0 * M_PI / 180.0), 2.0) / (16.0 / 9.0 + 1.0)) * 74.0);

bool Near(Uint32 argb, Uint32 rgb)
{
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((argb >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF)) > 10)
            return false;
    return true;
}

Uint32 Pixel(const SDL_Surface* s, int x, int y)
{
    return reinterpret_cast<const Uint32*>(static_cast<const unsigned char*>(s->pixels) + y * s->pitch)[x];
}

struct Figure {
    int count = 0;
    double centre_x = 0.0;
    int left = -1;
    int bottom = -1;
};

bool Is_Light_Aura(Uint32 argb);

// The body's pixels near the middle, where the camera keeps the player. A player of the light flow
// wears its aura over the whole figure, legs and all: the aura's sparks, which sit on the figure's
// bones, count as the figure then.
Figure Find_Body(const SDL_Surface* s, bool light = false)
{
    Figure f;
    for (int y = 40; y < 210; ++y)
        for (int x = 100; x < 220; ++x)
            if (Near(Pixel(s, x, y), Body_Rgb) || (light && Is_Light_Aura(Pixel(s, x, y)))) {
                ++f.count;
                f.centre_x += x;
                f.left = f.left < 0 ? x : std::min(f.left, x);
                f.bottom = std::max(f.bottom, y);
            }
    if (f.count > 0)
        f.centre_x /= f.count;
    return f;
}

// The top row of the head over the body, or -1.
int Head_Top(const SDL_Surface* s, const Figure& body)
{
    const int cx = static_cast<int>(std::lround(body.centre_x));
    for (int y = 20; y < 220; ++y)
        for (int x = cx - 6; x <= cx + 6; ++x)
            if (Near(Pixel(s, x, y), Head_Rgb))
                return y;
    return -1;
}

// Pixels around the resting figure (from 25 rows above its head to its feet, within 20 columns of
// its body) that differ between two frames.
int Changed_Near_Figure(const SDL_Surface* rest, const SDL_Surface* other, const Figure& body)
{
    const int cx = static_cast<int>(std::lround(body.centre_x));
    const int top = Head_Top(rest, body);
    EXPECT_GE(top, 0) << "the head is drawn";
    int changed = 0;
    for (int y = std::max(0, top - 25); y <= body.bottom; ++y)
        for (int x = cx - 20; x <= cx + 20; ++x)
            if (!Near(Pixel(rest, x, y), Pixel(other, x, y) & 0xFFFFFF))
                ++changed;
    return changed;
}

// Pixels of the colour within radius units of the figure's middle (a unit above its feet).
int Count_Near_Figure(const SDL_Surface* s, const Figure& body, double radius, bool (*matches)(Uint32))
{
    const double cy = body.bottom - 1.0 * Scale;
    int n = 0;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            if (std::hypot(x - body.centre_x, y - cy) <= radius * Scale && matches(Pixel(s, x, y)))
                ++n;
    return n;
}

// The cloth's colours. At 320 x 240 it is two or three pixels wide, so mostly its dark outline
// (12141C), with a little of its shaded off-white: both grey, neither as blue as the head's
// outline nor the sky, nor as coloured as the grass, the stone or the sunset.
bool Is_Cloth(Uint32 argb)
{
    const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    const int high = std::max({r, g, b}), low = std::min({r, g, b});
    return high - low <= 0x1C && b <= r + 12 && (high <= 0x50 || low >= 0x90);
}

// Cloth-coloured pixels where the cloth hangs at rest: the figure faces right at the entry, so
// behind it is left of its body, within a unit of it, from a unit over its head to half a unit
// over its feet. The figure's own outline stays out of that window.
int Count_Behind_Figure(const SDL_Surface* s, const Figure& body)
{
    const int top = Head_Top(s, body);
    EXPECT_GE(top, 0) << "the head is drawn";
    int n = 0;
    for (int y = std::max(0, static_cast<int>(top - 1.0 * Scale)); y < body.bottom - 0.5 * Scale; ++y)
        for (int x = std::max(0, static_cast<int>(body.left - 1.0 * Scale)); x < body.left; ++x)
            n += Is_Cloth(Pixel(s, x, y)) ? 1 : 0;
    return n;
}
// The neutral sword's blade (9CC8F0) brightened by its swing's glow: an icy white, redder than the
// trail's cyan and bluer than the cloth.
bool Is_Glowing_Blade(Uint32 argb)
{
    const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return r >= 0xB0 && r <= 0xE8 && g >= 0xE8 && b >= 0xF0;
}
// The light flow's aura: its sparks pile up to a saturated sky blue.
bool Is_Light_Aura(Uint32 argb)
{
    return ((argb >> 16) & 0xFF) < 80 && ((argb >> 8) & 0xFF) > 120 && (argb & 0xFF) > 220;
}

// Trail-coloured pixels within reach of the figure (the hilt is near the body and the blade two
// units long: 2.5 units of the body's middle), and those further off.
struct Trail_Pixels {
    int near = 0;
    int far = 0;
};

Trail_Pixels Find_Trail(const SDL_Surface* s, const Figure& body)
{
    const double reach = 2.5 * Scale;
    const double cy = body.bottom - 1.0 * Scale; // the figure's middle, a unit above its feet
    Trail_Pixels t;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            if (Near(Pixel(s, x, y), Trail_Rgb))
                ++(std::hypot(x - body.centre_x, y - cy) <= reach ? t.near : t.far);
    return t;
}

// The meadow's ground is edged with grass: green over red and blue.
bool Meadow_Grass(const Testing::Rgb& c)
{
    return c.g > c.r + 20 && c.g > c.b + 20;
}

struct Level_Case {
    const char* argument;
    const char* level;
    double entry_x;
    bool (*under)(const Testing::Rgb&);    ///< the colour class of what the figure stands on at the entry
    bool (*landmark)(const Testing::Rgb&); ///< the colour class of a block whose edge gives the camera's place
    double landmark_x;    ///< the edge's world x
    int landmark_row;     ///< a row the block crosses in every frame
    bool rightmost;       ///< the edge is the block's right one (else its left one)
    const char* standing_frames; ///< frames after entry until the figure stands
    bool runs;            ///< the run to the right is checked here too
    const char* run_key;  ///< the right key and how many frames it is held
    const char* ran_frames; ///< frames after the key's release until the run's frame
    bool light;           ///< the player enters of the light flow (else neutral, without an aura)
};

class World_Player_Run_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_run.Prepare("world_player_run_", error)) << error;
        m_run.Write_Stream();
    }
    // A capture's file in the run's folder.
    std::string File(const char* name) const { return m_run.Dir() + "/" + name + ".bmp"; }
    // "Capture=<file>:<frames>" among the keys.
    std::string Capture_Key(const char* name, const char* frames) const
    {
        return "Capture=" + File(name) + ":" + frames;
    }
    // One run in c's level: the keys (none when empty; captures among them write their files), then
    // the frame `frames` after them captured as `last`; true when the run ended well.
    bool Play(const Level_Case& c, const std::string& keys, const char* frames, const char* last)
    {
        Program_Run::Options options = Program_Run::Capture_Options(File(last), frames);
        options.arguments.push_back("-nocontrolfocus");
        if (c.argument != nullptr)
            options.arguments.push_back(c.argument);
        if (!keys.empty())
            options.environment.push_back({"TESSERY_CAPTURE_KEYS", keys});
        const int code = m_run.Run(options);
        EXPECT_EQ(0, code) << m_run.Console();
        return code == 0;
    }
    // The run's capture of that name, or null.
    SDL_Surface* Load(const char* name)
    {
        SDL_Surface* pixels = Testing::Load_Capture(File(name));
        EXPECT_NE(nullptr, pixels) << SDL_GetError() << m_run.Console();
        return pixels;
    }
    static double Player_X(const SDL_Surface* s, const Level_Case& c, const Figure& body)
    {
        int edge = -1;
        for (int x = 0; x < s->w; ++x)
            if (c.landmark(Testing::Pixel_At(*s, x, c.landmark_row)) && (c.rightmost || edge < 0))
                edge = x;
        EXPECT_GE(edge, 0) << "the landmark is in the picture";
        return c.landmark_x + (body.centre_x - edge) / Scale;
    }

    Program_Run m_run;
};

} // namespace

TEST_F(World_Player_Run_Test, The_Player_Stands_At_The_Entry_And_Runs_Right_On_The_Right_Key)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    const Level_Case cases[] = {
        // Meadow: the player lands in the dip before the yellow block and runs up against it.
        {nullptr, "levels.meadow_gate", 2.0, Meadow_Grass, Scenery_Colours::Fields_Pale_Stone, 4.0, 160, false, "60", true,
         "D:90", "60", false},
        // Quarry: the player is put on the top step's edge. Its level explains the map two seconds in,
        // over the middle of the picture where the camera keeps the player: the standing frame and a
        // short run along the top step come before that (each frame is one step, on any machine).
        {"-startup_level:levels.quarry_steps", "levels.quarry_steps", 2.0, Scenery_Colours::Quarry_Slate,
         Scenery_Colours::Quarry_Slate, 6.0, 150, true, "5", true, "D:30", "5", true},
    };
    for (const Level_Case& c : cases) {
        SCOPED_TRACE(c.level);
        // One run: the standing frame, then (where the run is checked) the right key held.
        if (c.runs)
            ASSERT_TRUE(Play(c, Capture_Key("standing", c.standing_frames) + "," + c.run_key, c.ran_frames, "ran"));
        else
            ASSERT_TRUE(Play(c, "", c.standing_frames, "standing"));
        SDL_Surface* standing = Load("standing");
        ASSERT_NE(nullptr, standing);
        const Figure still = Find_Body(standing, c.light);
        ASSERT_GT(still.count, Body_Pixels) << "the figure is drawn";
        const double still_x = Player_X(standing, c, still);
        EXPECT_NEAR(still_x, c.entry_x, 0.3) << "at the entry";
        // Just inside the feet: the quarry's entry lies on the top step's very edge.
        // (A grass edge's blades stand a little over the ground's top: the ground is among the few rows
        // under the feet.)
        const int under_x = static_cast<int>(std::lround(still.centre_x)) + 2;
        bool on_ground = false;
        for (int y = still.bottom + 1; y <= still.bottom + 6; ++y)
            on_ground = on_ground || c.under(Testing::Pixel_At(*standing, under_x, y));
        EXPECT_TRUE(on_ground) << "on the ground, found " << std::hex << Pixel(standing, under_x, still.bottom + 2);
        // The cloth hangs behind the shoulders; the aura's sparks sit on the body.
        EXPECT_GT(Count_Behind_Figure(standing, still), 3) << "the cloth is drawn";
        const int aura = Count_Near_Figure(standing, still, 2.0, Is_Light_Aura);
        if (c.light)
            EXPECT_GT(aura, 15) << "the light aura is drawn";
        else
            EXPECT_EQ(0, aura) << "no aura without a flow";
        SDL_FreeSurface(standing);
        if (!c.runs)
            continue;

        // Captured once the figure stands again: a frame taken just after the key's release could
        // catch the figure mid-stop, half drawn.
        SDL_Surface* ran = Load("ran");
        ASSERT_NE(nullptr, ran);
        const Figure moved = Find_Body(ran, c.light);
        ASSERT_GT(moved.count, Body_Pixels) << "the figure is drawn";
        EXPECT_GT(Player_X(ran, c, moved), still_x + 1.0) << "further right";
        SDL_FreeSurface(ran);
    }
}

TEST_F(World_Player_Run_Test, The_Figure_Swings_Its_Sword_And_Runs_On_After_An_Attack)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    const Level_Case meadow = {nullptr, "levels.meadow_gate", 2.0, Meadow_Grass, Scenery_Colours::Fields_Pale_Stone, 4.0, 160,
                               false, "60", true, "D:90", "60", false};
    // One run: an unbound key held first lets the player land; the frames three after it, three
    // after the attack's key, and five after the run that follows it.
    ASSERT_TRUE(Play(meadow,
                     "F13:60," + Capture_Key("standing", "3") + ",J," + Capture_Key("swinging", "3") +
                         ",F13:40,D:90,F13:40",
                     "5", "ran"));
    SDL_Surface* standing = Load("standing");
    ASSERT_NE(nullptr, standing);
    const Figure still = Find_Body(standing);
    ASSERT_GT(still.count, Body_Pixels) << "the figure is drawn";
    const double still_x = Player_X(standing, meadow, still);

    // A swing lasts 30 steps, a frame one: three frames after the press the arm and the blade (with
    // its trail) are mid-swing, far from where they rest. Standing frames differ by a few pixels at
    // most (the idle breath, the cloth).
    SDL_Surface* swinging = Load("swinging");
    ASSERT_NE(nullptr, swinging);
    EXPECT_GT(Changed_Near_Figure(standing, swinging, still), 60) << "the arm and the sword bone moved";
    // A resting blade leaves at most a faint ribbon; the swinging one a broad opaque sweep about
    // the figure, and nothing of it elsewhere.
    const Trail_Pixels at_rest = Find_Trail(standing, still);
    const Trail_Pixels swept = Find_Trail(swinging, still);
    EXPECT_EQ(0, at_rest.near + at_rest.far) << "no fresh trail at rest";
    EXPECT_GT(swept.near, 40) << "the trail is drawn mid-swing";
    EXPECT_EQ(0, swept.far) << "only within the blade's reach";
    // The blade is in the hand only while it is swung.
    EXPECT_EQ(0, Count_Near_Figure(standing, still, 2.5, Is_Glowing_Blade)) << "no sword at rest";
    EXPECT_GT(Count_Near_Figure(swinging, still, 2.5, Is_Glowing_Blade), 4) << "the sword is drawn mid-swing";
    SDL_FreeSurface(swinging);
    SDL_FreeSurface(standing);

    // After the swing the right key runs the player on; it then stands a moment, so that the sword's
    // trail has faded off the body when the frame is taken.
    SDL_Surface* ran = Load("ran");
    ASSERT_NE(nullptr, ran);
    const Figure moved = Find_Body(ran);
    ASSERT_GT(moved.count, Body_Pixels) << "the figure is drawn";
    EXPECT_GT(Player_X(ran, meadow, moved), still_x + 1.0) << "further right";
    SDL_FreeSurface(ran);
}

// The sample world played by the real program from input-frame files: a new game from the title
// goes through the meadow gate (where a burster's blast takes a bulwark), the quarry steps (where a
// stalker falls) and the hollow camp (buying its shrine's upgrade, then beating a pacer) into the
// golem's arena, each level entered in turn with no error line; every gate the player comes out of
// is saved, and a second run on the same preference folder continues beside the last
// one, the player and the HUD drawn. The gates walked both ways, each arrival saved and continued
// from beside its gate on the ground.
// The meadow's frames played again in a run that starts there step alike: the same step hashes and
// the same places of the player.
#include "Play_Fixture.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

using Testing::Program_Run;
using Testing::Error_Colour;

namespace {

// The splash skipped, the title, the main menu's first line (a new game without a save, Continue
// with one) and, for a new game, the first (empty) story slot.
const std::string To_Main_Menu = "Screen=Screen_Splash,Return,Return,Screen=Screen_Title,Return,Screen=Screen_Main,Return";
const std::string New_Game = To_Main_Menu + ",Screen=Screen_Game_Parameter_Select,Return";

// The levels in the order the journey enters them.
const char* const Journey[] = {"levels.meadow_gate", "levels.quarry_steps", "levels.hollow_camp",
                               "levels.golem_arena"};

// The frames files of the levels played, one after the other, as one file.
bool Join_Frames(const std::vector<std::string>& names, const std::string& path)
{
    const char* dir = std::getenv("TESSERY_PLAY_DIR");
    if (dir == nullptr)
        return false;
    std::vector<std::string> paths;
    for (const std::string& name : names)
        paths.push_back(std::string(dir) + "/" + name);
    const std::string joined = Testing::Joined_Frames(paths);
    if (joined.empty())
        return false;
    std::ofstream(path, std::ios::binary) << joined;
    return true;
}

// Where "text" first stands in the log (npos: nowhere).
size_t At(const std::string& log, const std::string& text) { return log.find(text); }

Uint32 Pixel(const SDL_Surface* s, int x, int y)
{
    return reinterpret_cast<const Uint32*>(static_cast<const unsigned char*>(s->pixels) + y * s->pitch)[x];
}

bool Near(Uint32 argb, Uint32 rgb)
{
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((argb >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF)) > 10)
            return false;
    return true;
}

// Pixels of the colour in the part of the picture given in fractions of its size.
int Count(const SDL_Surface* s, Uint32 rgb, double x0, double y0, double x1, double y1)
{
    int n = 0;
    for (int y = int(y0 * s->h); y < int(y1 * s->h); ++y)
        for (int x = int(x0 * s->w); x < int(x1 * s->w); ++x)
            n += Near(Pixel(s, x, y), rgb) ? 1 : 0;
    return n;
}

// Pixels of a colour class in the part of the picture given in fractions of its size.
int Count_Where(const SDL_Surface* s, bool (*matches)(Uint32), double x0, double y0, double x1, double y1)
{
    int n = 0;
    for (int y = int(y0 * s->h); y < int(y1 * s->h); ++y)
        for (int x = int(x0 * s->w); x < int(x1 * s->w); ++x)
            n += matches(Pixel(s, x, y)) ? 1 : 0;
    return n;
}

// Distinct colours in the part of the picture given in fractions of its size.
size_t Colours_In(const SDL_Surface* s, double x0, double y0, double x1, double y1)
{
    std::set<Uint32> colours;
    for (int y = int(y0 * s->h); y < int(y1 * s->h); ++y)
        for (int x = int(x0 * s->w); x < int(x1 * s->w); ++x)
            colours.insert(Pixel(s, x, y) & 0xFFFFFF);
    return colours.size();
}

// A box of pixels, in pixels, ends included; empty while x0 > x1.
struct Box {
    int x0 = 1, y0 = 1, x1 = 0, y1 = 0;
    bool Found() const { return x0 <= x1; }
};

// The box around the pixels of a colour class in the part of the picture given in fractions.
Box Box_Where(const SDL_Surface* s, bool (*matches)(Uint32), double x0, double y0, double x1, double y1)
{
    Box box{s->w, s->h, -1, -1};
    for (int y = int(y0 * s->h); y < int(y1 * s->h); ++y)
        for (int x = int(x0 * s->w); x < int(x1 * s->w); ++x)
            if (matches(Pixel(s, x, y)))
                box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
    return box;
}

// Pixels of a colour class in a box given in pixels (ends included, clipped to the picture).
int Count_In(const SDL_Surface* s, bool (*matches)(Uint32), int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = std::max(y0, 0); y <= std::min(y1, s->h - 1); ++y)
        for (int x = std::max(x0, 0); x <= std::min(x1, s->w - 1); ++x)
            n += matches(Pixel(s, x, y)) ? 1 : 0;
    return n;
}

// The cloth's dark outline, alone or blended with the aura's sparks over it: darker than anything of
// the arena's sunset sky and hills about the player.
bool Is_Cloth_Dark(Uint32 argb)
{
    return std::max({(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF}) < 0x60;
}

// The light flow's aura over the player's body: its sparks a saturated sky blue, unlike anything
// of the arena's sunset, stone or golem.
bool Is_Light_Flow_Blue(Uint32 argb)
{
    const int r = (argb >> 16) & 0xFF, b = argb & 0xFF;
    return b >= 0xC0 && b - r >= 0x80;
}

// The log's lines that start with prefix, in order, up to (not with) the first that holds stop.
std::vector<std::string> Lines(const std::string& log, const std::string& prefix, const std::string& stop)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < log.size()) {
        const size_t end = std::min(log.find('\n', at), log.size());
        const std::string line = log.substr(at, end - at);
        at = end + 1;
        if (line.find(stop) != std::string::npos)
            break;
        const size_t start = line.find(prefix);
        if (start != std::string::npos)
            lines.push_back(line.substr(start));
    }
    return lines;
}

// The player's cloth's dark outline, all that shows of the cloth at 160 x 90, and the HUD's
// health bar.
constexpr Uint32 Cloth_Outline_Rgb = 0x12141C;
constexpr Uint32 Health_Rgb = 0xC71F1A;
// The golem's stone body (its figure's trunk, 0x807060) as a charge lights it: the charge's glow, red
// 0.3 and no green or blue until the charge nearly peaks, raises the stone from half its colours.
constexpr Uint32 Golem_Rgb = 0x533830;

// Where each "Input frames: step N at ... (x y)" line of the log puts the player.
std::vector<std::pair<double, double>> Player_Places(const std::string& log)
{
    std::vector<std::pair<double, double>> places;
    for (size_t at = log.find("Input frames: step "); at != std::string::npos;
         at = log.find("Input frames: step ", at + 1)) {
        const size_t open = log.find('(', at);
        double x = 0.0, y = 0.0;
        if (open != std::string::npos && std::sscanf(log.c_str() + open, "(%lf %lf)", &x, &y) == 2)
            places.emplace_back(x, y);
    }
    return places;
}

// A gate of a level: where it stands and which way it leads (0 west, 1 east); it stands on the
// ground, and whoever comes out of it walks in 4.7 units from it (a game continued from it starts
// there too), clear of where it counts players.
struct Gate {
    double x;
    int dir;
    double Continued_At() const { return dir != 0 ? x - 4.7 : x + 4.7; }
};

// A walk continued from a save beside a gate of a level: the player pushes the stick through that
// gate (`push`) into the level beyond.
struct Gate_Walk {
    const char* level;
    Gate gate;
    const char* push;
    const char* beyond;
};

// The ground of the sample world's levels but the last boss's arena lies at -6.
constexpr double Ground_Y = -6.0;

class Play_World_Test : public Testing::Play_Fixture {
protected:
    // Continue from the save of the folder's story slot, which was made at walk's gate: the player
    // stands beside that gate on the ground, the gate leads on into the level beyond, the arrival
    // is saved in its turn, and nowhere did the player fall.
    // `push` is the whole walk where it names a recorded play's frames file.
    void Continue_Through(const Gate_Walk& walk)
    {
        const std::string frames = m_run.Dir() + "/gate_walk.frames";
        const std::string push = walk.push;
        const bool recorded = push.size() > 7 && push.substr(push.size() - 7) == ".frames";
        if (recorded) {
            ASSERT_TRUE(Join_Frames({push}, frames));
            std::string text = Testing::Read_Whole_File(frames);
            text.replace(text.rfind("end\n"), 4, "600 idle\nend\n");
            std::ofstream(frames, std::ios::binary | std::ios::trunc) << text;
        } else {
            // The level's fade in; into the gate; the level change, the walk in and the save.
            std::ofstream(frames) << "tessery-input-frames 1\n60 idle\n150 " << push << "\n600 idle\nend\n";
        }
        ASSERT_EQ(0, Play(To_Main_Menu + ",Log=ended at step", frames, m_run.Dir() + "/gate_walk.bmp"))
            << m_run.Console();
        const std::string log = m_run.Console();
        EXPECT_EQ(std::string::npos, At(log, Error_Colour)) << log;
        EXPECT_EQ(std::string::npos, At(log, "fell out of the level")) << log;
        EXPECT_NE(std::string::npos, At(log, "starting a story game (continued, slot 0)")) << log;
        const size_t here = At(log, std::string(walk.level) + ": entered");
        ASSERT_NE(std::string::npos, here) << log;
        const std::vector<std::pair<double, double>> places = Player_Places(log);
        ASSERT_FALSE(places.empty()) << log;
        EXPECT_NEAR(places.front().first, walk.gate.Continued_At(), 1.0) << "beside the gate saved at";
        EXPECT_NEAR(places.front().second, Ground_Y, 0.5) << "on the ground";
        const size_t beyond = log.find(std::string(walk.beyond) + ": entered", here);
        ASSERT_NE(std::string::npos, beyond) << "on through the gate\n" << log;
        EXPECT_EQ(std::string::npos, log.find(std::string(walk.level) + ": entered", beyond)) << "not sent back";
        // The walk in from the gate stops clear of the level's teleporter station: arriving, the
        // player neither stands on it nor gets its tip. (A recorded play walks on after it.)
        if (!recorded) {
            EXPECT_EQ(std::string::npos, log.find("Enter teleporter", beyond)) << "the arrival stepped onto a station\n"
                                                                               << log.substr(beyond);
        }
        const size_t saved = log.find("Starting save point save (Single)", beyond);
        EXPECT_NE(std::string::npos, saved) << "the arrival is saved\n" << log;
        EXPECT_NE(std::string::npos, log.find("Saving finished: Success.", saved)) << log;
        for (const auto& [x, y] : places)
            EXPECT_GT(y, Ground_Y - 0.5) << "at x " << x << ": fallen below the ground";
        // Neither level's camera looked below its floor's strip, the arrival through the gate
        // included, nor lost the player for more than a moment.
        Testing::Expect_View_Above_Floor(log);
        Testing::Expect_Play_In_Picture(log);
    }


    // A run through the menus with keys, fed frames, capturing `frames` drawn frames once the
    // keys are through (the last key may be a log gate) into capture.
    int Play(const std::string& keys, const std::string& frames_file, const std::string& capture)
    {
        const Program_Run::Options options = Program_Run::Menu_Play_Options(keys, frames_file, capture, "4");
        const int code = m_run.Run(options);
        m_run.Close_Terminal();
        return code;
    }
};

} // namespace

TEST_F(Play_World_Test, A_New_Game_Reaches_The_Golems_Arena_Continue_Resumes_And_The_Meadow_Replays_Alike)
{
    const std::string journey = m_run.Dir() + "/journey.frames";
    ASSERT_TRUE(Join_Frames({"meadow_gate.frames", "quarry_steps.frames", "hollow_camp.frames"}, journey))
        << "TESSERY_PLAY_DIR names the frames";

    // The new game, until the golem's arena has started.
    // On the way, a picture as the quarry's spike block strikes up in front of the player (who
    // stands in its area at step 1800), and a frame of the camp as the player leaps away from its
    // upgrade shrine, the upgrade bought.
    ASSERT_EQ(0, Play(New_Game + ",Log=Input frames: step 1800 at,Capture=" + m_run.Dir() + "/spikes.bmp:8" +
                          ",Log=Upgrade purchased,Capture=" + m_run.Dir() + "/shrine.bmp:56" +
                          ",Log=levels.golem_arena: first update",
                      journey, m_run.Dir() + "/arena.bmp"))
        << m_run.Console();
    const std::string log = m_run.Console();
    EXPECT_EQ(std::string::npos, At(log, Error_Colour)) << log;
    Testing::Expect_Play_In_Picture(log);
    size_t last = 0;
    for (const char* level : Journey) {
        const size_t entered = At(log, std::string(level) + ": entered");
        ASSERT_NE(std::string::npos, entered) << level << " entered\n" << log;
        EXPECT_GT(entered, last) << level << " after the level before";
        last = entered;
    }
    // The meadow's and the camp's checkpoints were reached on the way.
    const size_t meadow = At(log, "levels.meadow_gate: entered");
    const size_t quarry = At(log, "levels.quarry_steps: entered");
    const size_t camp = At(log, "levels.hollow_camp: entered");
    const size_t arena = At(log, "levels.golem_arena: entered");
    const size_t meadow_checkpoint = log.find("Checkpoint activated.", meadow);
    EXPECT_LT(meadow_checkpoint, quarry) << "the meadow's checkpoint";
    EXPECT_LT(log.find("Checkpoint activated.", camp), arena) << "the camp's checkpoint";
    // Each chapter's region was discovered on first entry, which opens its arcade chapter.
    const size_t fields = log.find("Feature_Unlocker: region of group 1 discovered", meadow);
    EXPECT_LT(fields, quarry) << "the fields, in the meadow";
    EXPECT_EQ(std::string::npos, log.find("Feature_Unlocker: region of group 1 discovered", fields + 1)) << "once";
    const size_t hollow = log.find("Feature_Unlocker: region of group 2 discovered", camp);
    EXPECT_LT(hollow, arena) << "the hollow, in the camp";
    // In the meadow the burster's blast took the bulwark, whose shield the sword does not pass, and
    // the burster itself.
    const size_t burst = log.find("entities.burster: bursts", meadow);
    EXPECT_LT(burst, quarry) << "the meadow's burster bursts";
    EXPECT_LT(log.find("entities.bulwark: beaten", burst), quarry) << "and takes the bulwark";
    EXPECT_LT(log.find("entities.burster: beaten", burst), quarry) << "and itself";
    // The shooters fell to the sword on the way, each to the flow that beats it: the quarry's dark
    // one to the light flow the quarry gives; in the camp the light one to the dark flow its shrine
    // teaches first, then the dark one.
    EXPECT_LT(log.find("entities.shooter: beaten", quarry), camp) << "the quarry's shooter beaten";
    // Past the steps the stalker ran at the player, fled from each blow and came back, until it fell.
    const size_t flees = log.find("entities.stalker: flees", quarry);
    EXPECT_LT(flees, camp) << "the quarry's stalker flees a blow";
    EXPECT_LT(log.find("entities.stalker: beaten", flees), camp) << "the quarry's stalker beaten";
    const size_t dark_flow = log.find("levels.hollow_camp: the dark flow learnt", camp);
    const size_t light_shooter = log.find("entities.shooter_light: beaten", camp);
    EXPECT_LT(dark_flow, light_shooter) << "the dark flow learnt before the light shooter fell";
    EXPECT_LT(light_shooter, arena) << "the camp's light shooter beaten";
    EXPECT_LT(log.find("entities.shooter: beaten", camp), arena) << "the camp's shooter beaten";
    // The coins picked up on the way bought the camp shrine's upgrade; past the shrine the dark
    // pacer fell to the light flow's blows.
    const size_t upgrade = log.find("Upgrade purchased.", camp);
    EXPECT_LT(upgrade, arena) << "the camp's upgrade shrine sells";
    EXPECT_LT(log.find("entities.pacer: beaten", upgrade), arena) << "the camp's pacer beaten past the shrine";
    // The player walked through: no frames ran out and no restart after a death.
    EXPECT_EQ(std::string::npos, At(log, "ended at step")) << "the frames last to the arena";
    EXPECT_EQ(std::string::npos, At(log, "Death conditions met")) << log;
    // Each gate the player came out of was saved, the arena's last.
    EXPECT_NE(std::string::npos, log.find("Starting save point save (Single)", arena)) << log;
    EXPECT_NE(std::string::npos, At(log, "Saving finished: Success."));

    // Continue: the save brings the player back into the arena beside its west gate, where the
    // walk in through it ends, and the gate does not send them straight back.
    const std::string idle = m_run.Dir() + "/idle.frames";
    // Long enough for the level's fade-in to end before the picture.
    std::ofstream(idle) << "tessery-input-frames 1\n90 idle\nend\n";
    ASSERT_EQ(0, Play(To_Main_Menu + ",Log=ended at step", idle, m_run.Dir() + "/continued.bmp")) << m_run.Console();
    const std::string again = m_run.Console();
    EXPECT_EQ(std::string::npos, At(again, Error_Colour)) << again;
    Testing::Expect_Play_In_Picture(again);
    EXPECT_NE(std::string::npos, At(again, "starting a story game (continued, slot 0)")) << again;
    EXPECT_NE(std::string::npos, At(again, "levels.golem_arena: entered")) << again;
    EXPECT_EQ(std::string::npos, At(again, "levels.meadow_gate: entered")) << "not a new game";
    EXPECT_EQ(std::string::npos, At(again, "levels.hollow_camp: entered")) << "the gate stays shut behind";
    const size_t step_0 = At(again, "Input frames: step 0 at ");
    ASSERT_NE(std::string::npos, step_0) << again;
    const size_t open = again.find('(', step_0);
    double x = 0.0, y = 0.0;
    ASSERT_EQ(2, std::sscanf(again.c_str() + open, "(%lf %lf)", &x, &y)) << again.substr(step_0, 80);
    // The gate stands at -36 and leads west; its walk in ends some 4.7 further east.
    EXPECT_GT(x, -33.0) << "clear of the arena's west gate";
    EXPECT_LT(x, -30.0) << "beside the arena's west gate";
    EXPECT_NEAR(y, -6.0, 0.5) << "on the ground";

    // From that save, the golem beaten and its key taken east through the boss door into the
    // spider's arena, continued beside the arena's gate, on the ground. (The arena's west gate
    // shuts as the golem wakes and stays shut until it is dead.)
    for (const Gate_Walk& walk : {Gate_Walk{"levels.golem_arena", {-36.0, 0}, "golem.frames", "levels.spider_arena"}}) {
        SCOPED_TRACE(std::string("continued in ") + walk.level);
        Continue_Through(walk);
    }

    // The meadow's frames once more, in a run that starts there: the player steps as it did at the
    // start of the new game, step by step (the same places, the same step hashes), up to the gate;
    // it draws one frame in eight rather than four, which changes nothing in the game.
    Program_Run::Options meadow_run;
    meadow_run.paced = true;
    meadow_run.console = Program_Run::Console_To::Terminal;
    meadow_run.arguments = {"-w:160", "-h:90", "-startup_level:levels.meadow_gate"};
    meadow_run.environment = {{"TESSERY_CAPTURE_FRAMES", "1"},
                              {"TESSERY_CAPTURE_PATH", m_run.Dir() + "/meadow.bmp"},
                              {"TESSERY_CAPTURE_KEYS", "Log=levels.meadow_gate: left"},
                              {"TESSERY_INPUT_FRAMES", std::string(std::getenv("TESSERY_PLAY_DIR")) + "/meadow_gate.frames"},
                              {"TESSERY_DRAW_EVERY", "8"},
                              {"TESSERY_PROGRAM_GRAPHICS_QUALITY", "1"},
                              {"TESSERY_RANDOM_SEED", "66"}};
    ASSERT_EQ(0, m_run.Run(meadow_run)) << m_run.Console();
    m_run.Close_Terminal();
    const std::string meadow_log = m_run.Console();
    EXPECT_EQ(std::string::npos, At(meadow_log, Error_Colour)) << meadow_log;
    Testing::Expect_Play_In_Picture(meadow_log);
    for (const char* prefix : {"Input frames: step ", "Step_Hash: step "}) {
        SCOPED_TRACE(prefix);
        const std::vector<std::string> first = Lines(log, prefix, "levels.meadow_gate: left");
        const std::vector<std::string> second = Lines(meadow_log, prefix, "levels.meadow_gate: left");
        // The meadow lasts some 500 steps: a line a second says where it stands.
        ASSERT_GE(first.size(), 8u) << log;
        EXPECT_EQ(first, second);
    }

    // The camp's upgrade shrine is drawn as its figure, not a flat slab: its gold pillar on its stone
    // plinth, in the middle of the picture below the player's leap.
    SDL_Surface* shrine = Testing::Load_Capture(m_run.Dir() + "/shrine.bmp");
    ASSERT_NE(nullptr, shrine) << SDL_GetError();
    EXPECT_GT(Count(shrine, 0xC8A040, 0.4, 0.65, 0.55, 0.9), 10) << "the shrine's gold pillar";
    EXPECT_GT(Count(shrine, 0x8C8070, 0.4, 0.65, 0.55, 0.9), 6) << "the shrine's stone plinth";
    SDL_FreeSurface(shrine);

    SDL_Surface* picture = Testing::Load_Capture(m_run.Dir() + "/continued.bmp");
    ASSERT_NE(nullptr, picture) << SDL_GetError();
    // The player stands by the left edge of the picture, the golem further right; the health bar is
    // at the top left, the golem's along the bottom. The player was saved in the light flow: at this
    // size its body is the aura's blue, and its cloth behind it a dark stroke.
    EXPECT_GT(Count_Where(picture, Is_Light_Flow_Blue, 0.0, 0.3, 0.5, 0.9), 10) << "the player is drawn";
    // The cloth hangs from the shoulders, behind the body: its dark stroke, alone or under the
    // aura's sparks, in the upper part of the body's box. (The figure's pose, and so how much of the
    // stroke the sparks cover, is not the same in every run at the same step.)
    const Box body = Box_Where(picture, Is_Light_Flow_Blue, 0.0, 0.3, 0.5, 0.9);
    ASSERT_TRUE(body.Found()) << "the player is drawn";
    const int cloth = Count_In(picture, Is_Cloth_Dark, body.x0 - 3, body.y0 - 3, body.x1 + 3, body.y0 + (body.y1 - body.y0) * 2 / 3);
    std::printf("cloth: %d dark pixels, %d of the outline's colour\n", cloth, Count(picture, Cloth_Outline_Rgb, 0.0, 0.3, 0.5, 0.9));
    EXPECT_GE(cloth, 3) << "the player's cloth is drawn";
    EXPECT_GT(Count(picture, Health_Rgb, 0.0, 0.0, 0.4, 0.2), 20) << "the HUD's health bar is drawn";
    // The arena's enemy charges further in, dim red.
    EXPECT_GT(Count(picture, Golem_Rgb, 0.3, 0.2, 1.0, 1.0), 20) << "the golem is drawn";
    SDL_FreeSurface(picture);

    // The spikes' tips over the ground right of the player: a figure of outlined shapes, where a
    // flat block shows one red and its softened edges.
    SDL_Surface* spikes = Testing::Load_Capture(m_run.Dir() + "/spikes.bmp");
    ASSERT_NE(nullptr, spikes) << SDL_GetError();
    EXPECT_GT(Colours_In(spikes, 0.40, 0.88, 0.46, 0.93), 8u) << "the spike block is drawn as a figure";
    SDL_FreeSurface(spikes);
}

// The gates between the quarry and the camp, both ways: walking back west out of the camp comes
// out of the quarry's east gate onto its ground, and a jump into that gate still takes the player
// on into the camp. Nowhere on the way does the player fall below the ground.
TEST_F(Play_World_Test, Walking_West_Out_Of_The_Camp_And_Jumping_Back_Through_The_Quarrys_East_Gate)
{
    const std::string frames = m_run.Dir() + "/gates.frames";
    // The camp's fade in; west from its entry into its west gate; the level change and the walk in
    // at the quarry's east end; a jump east into the quarry's east gate; the level change back.
    std::ofstream(frames) << "tessery-input-frames 1\n"
                             "60 idle\n"
                             "150 x=-1\n"
                             "600 idle\n"
                             "x=1 jump jump_held\n"
                             "30 x=1 jump_held\n"
                             "20 x=1\n"
                             "600 idle\n"
                             "end\n";
    Program_Run::Options run;
    run.paced = true;
    run.console = Program_Run::Console_To::Terminal;
    run.arguments = {"-w:160", "-h:90", "-startup_level:levels.hollow_camp"};
    run.environment = {{"TESSERY_CAPTURE_FRAMES", "1"},
                       {"TESSERY_CAPTURE_PATH", m_run.Dir() + "/gates.bmp"},
                       {"TESSERY_CAPTURE_KEYS", "Log=ended at step"},
                       {"TESSERY_INPUT_FRAMES", frames},
                       {"TESSERY_DRAW_EVERY", "8"},
                       {"TESSERY_PROGRAM_GRAPHICS_QUALITY", "1"},
                       {"TESSERY_RANDOM_SEED", "66"}};
    ASSERT_EQ(0, m_run.Run(run)) << m_run.Console();
    m_run.Close_Terminal();
    const std::string log = m_run.Console();
    EXPECT_EQ(std::string::npos, At(log, Error_Colour)) << log;
    Testing::Expect_Play_In_Picture(log);
    const size_t camp = At(log, "levels.hollow_camp: entered");
    ASSERT_NE(std::string::npos, camp) << log;
    const size_t quarry = log.find("levels.quarry_steps: entered", camp);
    ASSERT_NE(std::string::npos, quarry) << "west out of the camp into the quarry\n" << log;
    const size_t back = log.find("levels.hollow_camp: entered", quarry);
    EXPECT_NE(std::string::npos, back) << "the jump into the quarry's east gate led on into the camp\n" << log;
    EXPECT_EQ(std::string::npos, At(log, "Death conditions met")) << log;
    const std::vector<std::pair<double, double>> places = Player_Places(log);
    ASSERT_GE(places.size(), 15u) << log;
    for (const auto& [x, y] : places) {
        EXPECT_GT(y, -6.5) << "at x " << x << ": fallen below the ground";
        EXPECT_LT(std::fabs(x), 48.0) << "past the ground's ends";
    }
}

// The gates of the fields and the camp both ways in a story game, each run continuing from the save
// the one before it made: the new game walks through the meadow's gate into the quarry; back west
// into the meadow and east again; across the quarry into the camp; back west into the quarry and
// east again. Each continue finds the player beside the gate the save was made at, and no arrival
// ends on a teleporter station.
TEST_F(Play_World_Test, The_Gates_Both_Ways_Each_Arrival_Saved_And_Continued_Beside_Its_Gate)
{
    const std::string frames = m_run.Dir() + "/meadow.frames";
    ASSERT_TRUE(Join_Frames({"meadow_gate.frames"}, frames)) << "TESSERY_PLAY_DIR names the frames";
    // Time after the walk for the level change and the save.
    std::string text = Testing::Read_Whole_File(frames);
    text.replace(text.rfind("end\n"), 4, "600 idle\nend\n");
    std::ofstream(frames, std::ios::binary) << text;
    ASSERT_EQ(0, Play(New_Game + ",Log=ended at step", frames, m_run.Dir() + "/quarry.bmp")) << m_run.Console();
    const std::string log = m_run.Console();
    EXPECT_EQ(std::string::npos, At(log, Error_Colour)) << log;
    Testing::Expect_Play_In_Picture(log);
    const size_t quarry = At(log, "levels.quarry_steps: entered");
    ASSERT_NE(std::string::npos, quarry) << log;
    ASSERT_NE(std::string::npos, log.find("Saving finished: Success.", quarry)) << log;

    for (const Gate_Walk& walk : {Gate_Walk{"levels.quarry_steps", {-30.0, 0}, "x=-1", "levels.meadow_gate"},
                                  Gate_Walk{"levels.meadow_gate", {30.0, 1}, "x=1", "levels.quarry_steps"},
                                  Gate_Walk{"levels.quarry_steps", {-30.0, 0}, "quarry_steps.frames", "levels.hollow_camp"},
                                  Gate_Walk{"levels.hollow_camp", {-36.0, 0}, "x=-1", "levels.quarry_steps"},
                                  Gate_Walk{"levels.quarry_steps", {38.0, 1}, "x=1", "levels.hollow_camp"}}) {
        SCOPED_TRACE(std::string("continued in ") + walk.level);
        Continue_Through(walk);
    }
}


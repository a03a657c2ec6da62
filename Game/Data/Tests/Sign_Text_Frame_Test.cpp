// The meadow's two signs in frames the real program draws at 640 x 360, the smallest picture, where a
// sign's glyphs are a third of the atlas's size: played past the checkpoint, the view scrolls under
// the signs by fractions of a pixel from frame to frame, and each sign's text is drawn pixel for
// pixel the same in every frame (read off its board, from the text's top left ink).
#include "Frame_Pixels.h"
#include "Program_Run.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;
using Testing::Rgb;

// The boards' inside, as the level's sign board picture paints it.
constexpr Rgb Board = {42, 32, 24};
// The picture's pixels the view stands on as the play passes: the frames it captures, so many apart.
constexpr int Captures = 40, Frames_Apart = 4;

bool Is_Board(const Rgb& c)
{
    return std::abs(c.r - Board.r) <= 6 && std::abs(c.g - Board.g) <= 6 && std::abs(c.b - Board.b) <= 6;
}
int Grey(const Rgb& c) { return (c.r + c.g + c.b) / 3; }

struct Box {
    int x0, y0, x1, y1;
};

// The boards in the frame, left to right: areas of the board's colour wider than 60 pixels and
// higher than 15.
std::vector<Box> Boards(const SDL_Surface& frame)
{
    std::vector<Box> boards;
    std::vector<char> seen(size_t(frame.w) * size_t(frame.h), 0);
    std::vector<std::pair<int, int>> stack;
    for (int y = 0; y < frame.h; ++y)
        for (int x = 0; x < frame.w; ++x) {
            if (seen[size_t(y) * size_t(frame.w) + size_t(x)] || !Is_Board(Testing::Pixel_At(frame, x, y)))
                continue;
            Box box = {x, y, x, y};
            seen[size_t(y) * size_t(frame.w) + size_t(x)] = 1;
            stack.push_back({x, y});
            while (!stack.empty()) {
                const auto [cx, cy] = stack.back();
                stack.pop_back();
                box = {std::min(box.x0, cx), std::min(box.y0, cy), std::max(box.x1, cx), std::max(box.y1, cy)};
                for (const auto& [nx, ny] : {std::pair{cx + 1, cy}, std::pair{cx - 1, cy}, std::pair{cx, cy + 1},
                                             std::pair{cx, cy - 1}}) {
                    if (nx < 0 || ny < 0 || nx >= frame.w || ny >= frame.h)
                        continue;
                    char& s = seen[size_t(ny) * size_t(frame.w) + size_t(nx)];
                    if (!s && Is_Board(Testing::Pixel_At(frame, nx, ny))) {
                        s = 1;
                        stack.push_back({nx, ny});
                    }
                }
            }
            if (box.x1 - box.x0 > 60 && box.y1 - box.y0 > 15)
                boards.push_back(box);
        }
    std::sort(boards.begin(), boards.end(), [](const Box& a, const Box& b) { return a.x0 < b.x0; });
    return boards;
}

// The text on a board: the grey of each pixel from its ink's top left to its bottom right (ink: well
// brighter than the board). Empty when the board holds none.
struct Board_Text {
    int width = 0, height = 0;
    std::vector<int> grey;
};

Board_Text Text_On(const SDL_Surface& frame, const Box& board)
{
    const auto ink = [&](int x, int y) { return Grey(Testing::Pixel_At(frame, x, y)) > Grey(Board) + 60; };
    int x0 = frame.w, y0 = frame.h, x1 = -1, y1 = -1;
    for (int y = board.y0 + 1; y < board.y1; ++y)
        for (int x = board.x0 + 1; x < board.x1; ++x)
            if (ink(x, y)) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    Board_Text text;
    if (x1 < 0)
        return text;
    text.width = x1 - x0 + 1;
    text.height = y1 - y0 + 1;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            text.grey.push_back(Grey(Testing::Pixel_At(frame, x, y)));
    return text;
}

// The pixels of two texts whose grey differs by more than a faint edge's: -1 when their sizes differ.
int Differing_Pixels(const Board_Text& a, const Board_Text& b)
{
    if (a.width != b.width || a.height != b.height)
        return -1;
    int n = 0;
    for (size_t i = 0; i < a.grey.size(); ++i)
        n += std::abs(a.grey[i] - b.grey[i]) > 24 ? 1 : 0;
    return n;
}

} // namespace

TEST(Sign_Text_Frame_Test, A_Signs_Text_Reads_The_Same_Wherever_The_View_Stands)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    const char* play = std::getenv("TESSERY_PLAY_DIR");
    ASSERT_NE(nullptr, play) << "TESSERY_PLAY_DIR names the frames";
    Program_Run run;
    std::string error;
    ASSERT_TRUE(run.Prepare("sign_text_", error)) << error;
    run.Write_Stream();
    const std::string dir = run.Dir() + "/";
    // From the checkpoint the recorded walk goes east under the shrine's sign and the teleporter's.
    std::string keys = "Log=Checkpoint activated.";
    for (int i = 0; i < Captures; ++i)
        keys += ",Capture=" + dir + "sign_" + std::to_string(i) + ".bmp:" + std::to_string(Frames_Apart);
    Program_Run::Options options;
    options.paced = true;
    options.arguments = {"-w:640", "-h:360", "-startup_level:levels.meadow_gate"};
    options.environment = {{"TESSERY_CAPTURE_FRAMES", "1"},
                           {"TESSERY_CAPTURE_PATH", dir + "end.bmp"},
                           {"TESSERY_CAPTURE_KEYS", keys},
                           {"TESSERY_INPUT_FRAMES", std::string(play) + "/meadow_gate.frames"},
                           {"TESSERY_RANDOM_SEED", "66"}};
    ASSERT_EQ(0, run.Run(options)) << run.Console();

    const char* const names[2] = {"the shrine's sign", "the teleporter's sign"};
    Board_Text first[2];
    std::set<int> lefts;
    for (int i = 0; i < Captures; ++i) {
        SCOPED_TRACE("capture " + std::to_string(i));
        SDL_Surface* frame = Testing::Load_Capture(dir + "sign_" + std::to_string(i) + ".bmp");
        ASSERT_NE(nullptr, frame) << SDL_GetError();
        ASSERT_EQ(640, frame->w);
        const std::vector<Box> boards = Boards(*frame);
        ASSERT_EQ(2u, boards.size()) << "both signs' boards in the picture";
        lefts.insert(boards[0].x0);
        for (int s = 0; s < 2; ++s) {
            const Board_Text text = Text_On(*frame, boards[s]);
            EXPECT_GT(text.width, 40) << names[s] << ": its text is drawn";
            if (i == 0) {
                first[s] = text;
                continue;
            }
            EXPECT_EQ(0, Differing_Pixels(first[s], text))
                << names[s] << " drawn otherwise than in the first capture (-1: another size, " << first[s].width << " x "
                << first[s].height << " then, " << text.width << " x " << text.height << " now)";
        }
        SDL_FreeSurface(frame);
    }
    // The view scrolled: the boards stood at many places of the picture, most between two pixels.
    EXPECT_GE(lefts.size(), 10u);
}

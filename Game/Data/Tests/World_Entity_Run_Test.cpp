// The real program over the built data shows the drifter: a frame captured in the first level holds
// the drifter's colour, and only in one square the drifter's size somewhere along its path.
#include "Core/Poll_Until.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// An instrumented program under the emulator cannot start threads once Mesa made its context.
bool Program_Cannot_Run_Here() { return getenv("TESSERY_SANITIZED_EMULATOR") != nullptr; }

// The drifter's vertex colour; nothing else in the level has it.
constexpr Uint32 Drifter_Rgb = 0x9030F0;

bool Is_Drifter(Uint32 argb)
{
    for (int shift : {16, 8, 0}) {
        const int got = static_cast<int>((argb >> shift) & 0xFF);
        const int want = static_cast<int>((Drifter_Rgb >> shift) & 0xFF);
        if (std::abs(got - want) > 8)
            return false;
    }
    return true;
}

class World_Entity_Run_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* program = getenv("TESSERY_PROGRAM");
        const char* stream = getenv("TESSERY_STREAM_FILE");
        ASSERT_NE(nullptr, program);
        ASSERT_NE(nullptr, stream);
        char folder[] = "world_entity_run_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_dir = fs::absolute(folder).string();
        m_program = m_dir + "/Tessery";
        if (link(program, m_program.c_str()) != 0)
            fs::copy_file(program, m_program);
        fs::copy_file(stream, m_dir + "/stream.dat");
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // Runs the program in its folder until it quits after capturing frame `frames` of the level;
    // returns its exit code (-1 when the guard gave up).
    int Run_With_Capture(const std::string& capture, const char* frames)
    {
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("XDG_DATA_HOME", (m_dir + "/home").c_str(), 1);
            setenv("TESSERY_ONLINE_DIR", (m_dir + "/online").c_str(), 1);
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("ALSOFT_DRIVERS", "null", 1);
            setenv("TESSERY_ASSERT_ANSWER", "ignore", 1);
            setenv("TESSERY_CAPTURE_FRAMES", frames, 1);
            setenv("TESSERY_CAPTURE_IN_LEVEL", "1", 1);
            setenv("TESSERY_CAPTURE_PATH", capture.c_str(), 1);
            if (chdir(m_dir.c_str()) != 0 || !freopen("console.txt", "w", stdout) || !freopen("console.txt", "a", stderr))
                _exit(126);
            execl(m_program.c_str(), m_program.c_str(), "-windowed", "-w:320", "-h:240", static_cast<char*>(nullptr));
            _exit(127);
        }
        if (pid < 0)
            return -1;
        int status = 0;
        // A run under a software rasteriser and an emulator on a busy machine: a long guard.
        if (Testing::Poll_Until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::milliseconds(600000)))
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }

    std::string Console()
    {
        std::ifstream in(m_dir + "/console.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string m_dir;
    std::string m_program;
};

} // namespace

TEST_F(World_Entity_Run_Test, A_Frame_Of_The_First_Level_Shows_The_Drifter_Once)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    const std::string capture = m_dir + "/level.bmp";
    ASSERT_EQ(0, Run_With_Capture(capture, "60")) << Console();
    SDL_Surface* image = SDL_LoadBMP(capture.c_str());
    ASSERT_NE(nullptr, image) << SDL_GetError() << Console();
    SDL_Surface* pixels = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(image);
    ASSERT_NE(nullptr, pixels);
    // The box around every pixel of the drifter's colour.
    int count = 0, left = pixels->w, right = -1, top = pixels->h, bottom = -1;
    for (int y = 0; y < pixels->h; ++y) {
        const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const unsigned char*>(pixels->pixels) + y * pixels->pitch);
        for (int x = 0; x < pixels->w; ++x) {
            if (!Is_Drifter(row[x]))
                continue;
            ++count;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    SDL_FreeSurface(pixels);
    ASSERT_GT(count, 0) << "the drifter is drawn";
    // One filled square: as wide as high, and filled but for its edges' rounding.
    const int width = right - left + 1, height = bottom - top + 1;
    EXPECT_NEAR(width, height, 2);
    EXPECT_GE(count, (width - 2) * (height - 2));
    EXPECT_LE(width, 40) << "one drifter, not a smear";
}

// The real program's benchmark run over the built data, headless from a folder of its own: it
// reports its boot and step figures on one log line, then ends by itself. The figures are printed,
// never held to a time: only their sense is checked.
#include "Core/Poll_Until.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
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

std::string Read_File(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Figures {
    double boot_ms = -1.0;
    double mean_ms = -1.0;
    double max_ms = -1.0;
    int steps = 0;
};

class World_Bench_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* program = getenv("TESSERY_PROGRAM");
        const char* stream = getenv("TESSERY_STREAM_FILE");
        ASSERT_NE(nullptr, program);
        ASSERT_NE(nullptr, stream);
        char folder[] = "world_bench_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_dir = fs::absolute(folder).string();
        // The program finds its data in its own folder.
        m_program = m_dir + "/Tessery";
        if (link(program, m_program.c_str()) != 0)
            fs::copy_file(program, m_program);
        fs::copy_file(stream, m_dir + "/stream.dat");
        m_log = m_dir + "/home/Quillometra/Umbrane/log.txt";
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // Starts the program with the benchmark asked for, its output in a file.
    pid_t Start()
    {
        // Else the child would write what the test has buffered a second time.
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("XDG_DATA_HOME", (m_dir + "/home").c_str(), 1);
            setenv("TESSERY_ONLINE_DIR", (m_dir + "/online").c_str(), 1);
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("ALSOFT_DRIVERS", "null", 1);
            setenv("TESSERY_ASSERT_ANSWER", "ignore", 1);
            setenv("TESSERY_BENCHMARK", "1", 1);
            if (chdir(m_dir.c_str()) != 0 || !freopen("console.txt", "w", stdout) || dup2(fileno(stdout), 2) < 0)
                _exit(126);
            execl(m_program.c_str(), m_program.c_str(), "-windowed", "-w:320", "-h:240", static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid;
    }

    // The exit code, or -1 when it did not end before the guard gave up (it is then killed).
    static int Wait_For_Exit(pid_t pid)
    {
        // A run under a software rasteriser and an emulator on a busy machine: a long guard.
        int status = 0;
        if (Testing::Poll_Until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::minutes(30)))
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }

    std::string m_dir;
    std::string m_program;
    std::string m_log;
};

} // namespace

TEST_F(World_Bench_Test, Reports_Boot_And_Step_Figures_Of_The_Start_Level_Then_Ends_By_Itself)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = Start();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(0, Wait_For_Exit(pid)) << Read_File(m_dir + "/console.txt");
    const double run_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();

    const std::string log = Read_File(m_log);
    const size_t line = log.find("Benchmark: boot ");
    ASSERT_NE(std::string::npos, line) << log;
    Figures f;
    ASSERT_EQ(4, std::sscanf(log.c_str() + line, "Benchmark: boot %lf ms, step mean %lf ms, max %lf ms over %d steps",
                             &f.boot_ms, &f.mean_ms, &f.max_ms, &f.steps))
        << log.substr(line, 120);
    const bool emulated = getenv("TESSERY_UNDER_EMULATOR") != nullptr;
    std::printf("Benchmark%s: boot %.1f ms, step mean %.3f ms, max %.3f ms over %d steps\n", emulated ? " (under qemu)" : "",
                f.boot_ms, f.mean_ms, f.max_ms, f.steps);
    RecordProperty("boot_ms", std::to_string(f.boot_ms));
    RecordProperty("step_mean_ms", std::to_string(f.mean_ms));
    RecordProperty("step_max_ms", std::to_string(f.max_ms));

    EXPECT_EQ(600, f.steps);
    // Boot ends in the level: after the level script's entry, before the game is left.
    const size_t entered = log.find("levels.meadow_gate: entered");
    const size_t left = log.find("levels.meadow_gate: left");
    ASSERT_NE(std::string::npos, entered);
    ASSERT_NE(std::string::npos, left);
    EXPECT_LT(entered, line);
    EXPECT_LT(line, left);
    // The figures are milliseconds of this run: each part fits inside the run as the test saw it,
    // and a step takes some time, the longest no less than the mean.
    for (double figure : {f.boot_ms, f.mean_ms, f.max_ms})
        EXPECT_TRUE(std::isfinite(figure)) << figure;
    EXPECT_GT(f.boot_ms, 0.0);
    EXPECT_LT(f.boot_ms, run_ms);
    EXPECT_GT(f.mean_ms, 0.0);
    EXPECT_LE(f.mean_ms, f.max_ms);
    EXPECT_LT(f.boot_ms + f.mean_ms * f.steps, run_ms);
}

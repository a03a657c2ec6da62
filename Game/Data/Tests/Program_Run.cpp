// How the real program is run in its own folder: see Program_Run.h.
#include "Program_Run.h"

#include <algorithm>

#include "Core/Poll_Until.h"
#include "Core/Thread_Stacks.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <pty.h>
#include <sstream>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Testing {

namespace {

// The test binary's start, near enough: static objects are made before main.
const std::chrono::steady_clock::time_point g_binary_start = std::chrono::steady_clock::now();

// How long Start waits for a forked child to reach its program: far beyond any machine's, short
// of the waits' own limits.
constexpr std::chrono::seconds Start_Limit{60};

// What the input-frame feed logs once the recorded frames have run out.
constexpr const char* Input_End_Head = "Input frames: ";
constexpr const char* Input_End_Marker = " ended at step ";

// A report's frame, step and whether a level runs its steps ("frame 1200 step 1130 playing").
struct Report_Fields {
    long frame = -1;
    long step = -1;
    bool playing = false;
};

Report_Fields Parse_Report(const std::string& report)
{
    Report_Fields fields;
    if (std::sscanf(report.c_str(), "frame %ld step %ld", &fields.frame, &fields.step) != 2)
        return Report_Fields();
    fields.playing = report.find(" playing") != std::string::npos;
    return fields;
}

std::string Seconds(std::chrono::milliseconds span)
{
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(span).count());
}

} // namespace

bool Program_Cannot_Run_Here() { return getenv("TESSERY_SANITIZED_EMULATOR") != nullptr; }

bool Program_Is_Emulated() { return getenv("TESSERY_TEST_I386_EMULATED") != nullptr; }

std::string Read_Whole_File(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Lines_With(const std::string& text, const char* needle)
{
    std::istringstream in(text);
    std::string line;
    std::string found;
    while (std::getline(in, line))
        if (line.find(needle) != std::string::npos)
            found += line + "\n";
    return found;
}

SDL_Surface* Load_Capture(const std::string& path)
{
    SDL_Surface* image = SDL_LoadBMP(path.c_str());
    if (image == nullptr)
        return nullptr;
    SDL_Surface* pixels = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(image);
    return pixels;
}

Program_Run::Options Program_Run::Capture_Options(const std::string& path, const char* frames)
{
    Options options;
    // Frames are counted from the level's entry (its fade-in instant), and each frame is one step,
    // whatever the speed of the machine.
    options.environment = {{"TESSERY_CAPTURE_FRAMES", frames},
                           {"TESSERY_CAPTURE_IN_LEVEL", "1"},
                           {"TESSERY_CAPTURE_PATH", path}};
    options.paced = true;
    options.skip_level_waits = true;
    return options;
}

Program_Run::Options Program_Run::Menu_Play_Options(const std::string& keys, const std::string& frames_file,
                                                    const std::string& capture_path, const char* draw_every)
{
    Options options;
    options.menus = true;
    options.paced = true;
    options.console = Console_To::Terminal;
    options.arguments = {"-w:160", "-h:90"};
    // The enemies step alike in every run of the frames.
    options.environment = {{"TESSERY_CAPTURE_FRAMES", "2"},
                           {"TESSERY_CAPTURE_PATH", capture_path},
                           {"TESSERY_CAPTURE_KEYS", keys},
                           {"TESSERY_INPUT_FRAMES", frames_file},
                           {"TESSERY_DRAW_EVERY", draw_every},
                           {"TESSERY_PROGRAM_GRAPHICS_QUALITY", "1"},
                           {"TESSERY_RANDOM_SEED", "66"}};
    return options;
}

Program_Run::Options Program_Run::Level_Play_Options(const std::string& level, const std::string& frames_file,
                                                     const std::string& keys, const std::string& capture_path,
                                                     const char* draw_every)
{
    Options options;
    options.paced = true;
    options.console = Console_To::Terminal;
    options.arguments = {"-w:160", "-h:90", "-startup_level:" + level};
    options.environment = {{"TESSERY_INPUT_FRAMES", frames_file},
                           {"TESSERY_DRAW_EVERY", draw_every},
                           {"TESSERY_PROGRAM_GRAPHICS_QUALITY", "1"},
                           {"TESSERY_RANDOM_SEED", "66"},
                           {"TESSERY_CAPTURE_KEYS", keys},
                           {"TESSERY_CAPTURE_FRAMES", "1"},
                           {"TESSERY_CAPTURE_PATH", capture_path}};
    return options;
}

Program_Run::Program_Run()
    : m_deadline(g_binary_start + Run_Time_Out), m_last_resort(Seconds(Run_Time_Out) + " s from the test binary's start")
{
}

void Program_Run::Set_Wait_Limits(std::chrono::milliseconds stall, std::chrono::milliseconds last_resort,
                                  long idle_steps)
{
    m_stall_time_out = stall;
    const auto own = std::chrono::steady_clock::now() + last_resort;
    if (own < g_binary_start + Run_Time_Out) {
        m_deadline = own;
        m_last_resort = Seconds(last_resort) + " s from when the test set it";
    }
    m_idle_steps = idle_steps;
}

Program_Run::~Program_Run()
{
    Close_Terminal();
    Keep_Log();
    if (!m_dir.empty() && !m_keep_folder) {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
}

bool Program_Run::Prepare(const std::string& prefix, std::string& error)
{
    const char* program = getenv("TESSERY_PROGRAM");
    const char* stream = getenv("TESSERY_STREAM_FILE");
    if (program == nullptr || stream == nullptr) {
        error = "TESSERY_PROGRAM and TESSERY_STREAM_FILE name the program and its data";
        return false;
    }
    m_stream = Read_Whole_File(stream);
    if (m_stream.empty()) {
        error = std::string("no data in ") + stream;
        return false;
    }
    std::string folder = prefix + "XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) {
        error = "no scratch folder";
        return false;
    }
    m_dir = fs::absolute(folder).string();
    m_program_source = program;
    m_program = m_dir + "/Tessery";
    if (link(program, m_program.c_str()) != 0) {
        std::error_code failed;
        fs::copy_file(program, m_program, failed);
        if (failed) {
            error = "cannot place the program: " + failed.message();
            return false;
        }
    }
    return true;
}

void Program_Run::Link_Sounds()
{
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(m_program_source).parent_path()))
        if (entry.path().extension() == ".fev" || entry.path().extension() == ".ogg")
            fs::create_symlink(entry.path(), m_dir + "/" + entry.path().filename().string());
}

void Program_Run::Write_Stream(size_t bytes)
{
    std::ofstream(m_dir + "/stream.dat", std::ios::binary).write(m_stream.data(), static_cast<std::streamsize>(bytes));
}

pid_t Program_Run::Start(const Options& options)
{
    Close_Terminal();
    Clear_Console();
    m_kept = false;
    m_pid = -1;
    m_ended = false;
    m_status = 0;
    m_crash_reported = false;
    m_input_scan = 0;
    m_input_end_step = -1;
    m_steps_after_input = 0;
    m_last_step = -1;
    m_console_file = options.console == Console_To::File ? m_dir + "/" + options.console_file : std::string();
    // All that goes to the child is made before the fork.
    // A window of the headless display never has the keyboard focus: the game takes its input
    // regardless, and does not pause for it.
    std::vector<std::string> arguments = {m_program, "-windowed", "-w:320", "-h:240", "-nocontrolfocus"};
    arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
    // A run goes straight into the game (the world's start level unless a test names one), not
    // through the menus, unless the test asks for them.
    const bool level_named = std::any_of(options.arguments.begin(), options.arguments.end(),
                                         [](const std::string& a) { return a.rfind("-startup_level:", 0) == 0; });
    if (!options.menus && !level_named)
        arguments.push_back("-startup_level:");
    if (options.skip_level_waits)
        arguments.push_back("-skip_level_waits");
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::pair<std::string, std::string>> environment = {
        {"XDG_DATA_HOME", m_dir + "/home"},
        {"TESSERY_ONLINE_DIR", m_dir + "/online"},
        {"SDL_VIDEODRIVER", "offscreen"},
        {"SDL_AUDIODRIVER", "dummy"},
        {"ALSOFT_DRIVERS", "null"},
        // llvmpipe draws on the program's own thread: its rasterizer threads race on a scene's
        // fence now and then (docs/llvmpipe-fence-race.md). A test may set its own.
        {"LP_NUM_THREADS", "0"},
        // A report is answered without a dialog, and the program goes on.
        {"TESSERY_ASSERT_ANSWER", "ignore"}};
    if (options.paced)
        environment.push_back({"TESSERY_PACED_FRAMES", "1"});
    // The program reports its frames there, so that a wait tells a slow run from a hung one.
    environment.push_back({"TESSERY_PROGRESS_FILE", m_dir + "/" + Progress_File});
    std::error_code ignored;
    fs::remove(m_dir + "/" + Progress_File, ignored);
    environment.insert(environment.end(), options.environment.begin(), options.environment.end());
    Write_Graphics_Quality(options);

    // Else the child would write what the test has buffered a second time.
    std::fflush(stdout);
    // Closed by the child's exec: Start returns once the program runs, so that a wait's stall
    // clock does not count the child's way to it (under an emulator on a busy machine a forked
    // child may take seconds to get there).
    int started[2] = {-1, -1};
    if (pipe2(started, O_CLOEXEC) != 0)
        started[0] = started[1] = -1;
    const bool terminal = options.console == Console_To::Terminal;
    const pid_t pid = terminal ? forkpty(&m_terminal, nullptr, nullptr, nullptr) : fork();
    if (pid == 0) {
        signal(SIGINT, SIG_DFL);
        for (const auto& [name, value] : environment)
            setenv(name.c_str(), value.c_str(), 1);
        if (chdir(m_dir.c_str()) != 0)
            _exit(126);
        if (!terminal && (!freopen(m_console_file.c_str(), "w", stdout) || dup2(fileno(stdout), 2) < 0))
            _exit(126);
        execv(m_program.c_str(), argv.data());
        _exit(127);
    }
    if (started[1] >= 0)
        close(started[1]);
    if (started[0] >= 0) {
        // Until the exec (or the child's end) closes its end; a child that never gets there is
        // left to the wait's limits.
        if (pid > 0) {
            pollfd until_exec{started[0], POLLIN, 0};
            const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(Start_Limit).count();
            while (poll(&until_exec, 1, static_cast<int>(limit)) < 0 && errno == EINTR) {
            }
        }
        close(started[0]);
    }
    if (pid > 0 && terminal)
        m_reader = std::thread([this] {
            char buffer[4096];
            for (;;) {
                const ssize_t n = read(m_terminal, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break; // EIO once the program and its children have closed the terminal
                std::lock_guard<std::mutex> lock(m_mutex);
                m_console.append(buffer, static_cast<size_t>(n));
            }
        });
    m_pid = pid < 0 ? -1 : pid;
    return m_pid;
}

int Program_Run::Wait_For_Exit(pid_t pid)
{
    return Wait_For_End(pid, false);
}

std::string Program_Run::Progress_Report() const
{
    std::string report = Read_Whole_File(m_dir + "/" + Progress_File);
    while (!report.empty() && (report.back() == '\n' || report.back() == '\r'))
        report.pop_back();
    return report;
}

size_t Program_Run::Console_Size()
{
    if (!m_console_file.empty()) {
        std::error_code failed;
        const auto size = fs::file_size(m_console_file, failed);
        return failed ? 0 : static_cast<size_t>(size);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_console.size();
}

std::string Program_Run::Console_From(size_t offset)
{
    if (!m_console_file.empty()) {
        std::ifstream in(m_console_file, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(offset));
        std::stringstream text;
        if (in)
            text << in.rdbuf();
        return text.str();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return offset < m_console.size() ? m_console.substr(offset) : std::string();
}

void Program_Run::Look_For_Input_End()
{
    if (m_input_end_step >= 0)
        return;
    // A console cleared since is read again from its start.
    if (Console_Size() < m_input_scan)
        m_input_scan = 0;
    const std::string text = Console_From(m_input_scan);
    // Only whole lines are read: the rest is read again at the next look.
    const size_t last_newline = text.rfind('\n');
    if (last_newline == std::string::npos)
        return;
    for (size_t at = text.find(Input_End_Marker); at != std::string::npos && at < last_newline;
         at = text.find(Input_End_Marker, at + 1)) {
        const size_t line = text.rfind('\n', at);
        const size_t head = text.find(Input_End_Head, line == std::string::npos ? 0 : line + 1);
        if (head != std::string::npos && head < at) {
            m_input_end_step = std::strtol(text.c_str() + at + std::strlen(Input_End_Marker), nullptr, 10);
            return;
        }
    }
    m_input_scan += last_newline + 1;
}

bool Program_Run::Reap(bool block)
{
    if (m_ended)
        return true;
    if (m_pid <= 0)
        return false;
    const pid_t reaped = waitpid(m_pid, &m_status, block ? 0 : WNOHANG);
    if (reaped == m_pid || (reaped < 0 && errno == ECHILD)) {
        // A program the test reaped itself has no status here: it counts as a clean end.
        if (reaped < 0)
            m_status = 0;
        m_ended = true;
    }
    return m_ended;
}

int Program_Run::Exit_Code() const
{
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : 128 + WTERMSIG(m_status);
}

bool Program_Run::Crashed() const
{
    if (WIFEXITED(m_status))
        return WEXITSTATUS(m_status) == Crash_Exit_Code;
    // The signals of a fault, where no crash guard answered them.
    const int signal_number = WIFSIGNALED(m_status) ? WTERMSIG(m_status) : 0;
    return signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGFPE ||
           signal_number == SIGILL || signal_number == SIGABRT;
}

Program_Run::Wait_End Program_Run::Wait_While_Progressing(const std::function<bool()>& ended,
                                                          const std::function<bool()>& done)
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point next_look = Clock::now();
    Clock::time_point last_progress = next_look;
    std::string last_report = Progress_Report();
    Report_Fields last = Parse_Report(last_report);
    size_t last_console = Console_Size();
    if (m_last_step < 0)
        m_last_step = last.step;
    Wait_End end = Wait_End::Last_Resort;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now());
    Poll_Until(
        [&] {
            if (ended()) {
                end = Wait_End::Ended;
                return true;
            }
            const Clock::time_point now = Clock::now();
            if (now < next_look)
                return false;
            next_look = now + std::chrono::seconds(1);
            if (done()) {
                end = Wait_End::Done;
                return true;
            }
            std::string report = Progress_Report();
            const Report_Fields fields = Parse_Report(report);
            const size_t console = Console_Size();
            // The game's steps since the input ended, counted from the look that found its end (a new
            // game counts again from its first step).
            const bool had_ended = m_input_end_step >= 0;
            Look_For_Input_End();
            if (!had_ended && m_input_end_step >= 0) {
                m_last_step = fields.step;
            } else if (fields.step >= 0) {
                if (m_input_end_step >= 0)
                    m_steps_after_input += fields.step >= m_last_step && m_last_step >= 0 ? fields.step - m_last_step
                                                                                         : fields.step;
                m_last_step = fields.step;
            }
            if (m_input_end_step >= 0 && m_steps_after_input >= m_idle_steps) {
                end = Wait_End::Idle;
                return true;
            }
            // In a level only a new step is progress; elsewhere any new report.
            const bool moved = fields.playing && last.playing ? fields.step != last.step : report != last_report;
            if (moved || console != last_console) {
                last_report = std::move(report);
                last = fields;
                last_console = console;
                last_progress = now;
                return false;
            }
            if (now - last_progress < m_stall_time_out)
                return false;
            end = Wait_End::Stalled;
            return true;
        },
        std::max(left, std::chrono::milliseconds(0)));
    return end;
}

std::string Program_Run::Wait_Failure(Wait_End end)
{
    const std::string report = Progress_Report();
    std::string text;
    switch (end) {
    case Wait_End::Stalled:
        text = "made no progress for " + Seconds(m_stall_time_out) +
               " s (no new step in a level, no new frame elsewhere, no new console text): it hung";
        break;
    case Wait_End::Idle:
        text = "ran " + std::to_string(m_steps_after_input) + " game steps past the end of its input frames (at step " +
               std::to_string(m_input_end_step) + ") without it: the recording went another way";
        break;
    default:
        text = "was still running at the last resort (" + m_last_resort + "), though not hung";
        break;
    }
    text += "; its last progress report: " + (report.empty() ? std::string("none") : report);
    return text + "\nits console ended with:\n" + Console_Tail();
}

void Program_Run::Stop_Failed_Run(Wait_End end, const std::string& waited_for)
{
    std::string stacks;
    // The stacks of a run that hung say where it waited; they are taken before it is killed, by a
    // stop at the last resort at the latest (a later one ends at once: its stacks would push the
    // binary past CTest's time-out; see Run_Time_Out). A look at the run takes a moment beyond it.
    const bool in_time = std::chrono::steady_clock::now() <= g_binary_start + Run_Time_Out + std::chrono::seconds(5);
    if (end != Wait_End::Idle && m_pid > 0 && !m_ended && !in_time) {
        stacks = "\nno stacks: the test binary's last resort had passed, and taking them could outlast its time-out";
    } else if (end != Wait_End::Idle && m_pid > 0 && !m_ended) {
        std::string debugger_said;
        const bool debugger = !Stack_Debugger().empty();
        if (debugger && Take_Thread_Stacks(m_pid, m_dir + "/stacks.txt", debugger_said)) {
            stacks = "\nits threads' stacks (kept in " + m_dir + "/stacks.txt):\n" + debugger_said;
        } else {
            // Without a debugger's stacks the program's crash guard writes them: it answers an abort
            // (sent to the main thread, as qemu-user may hold back one that lands elsewhere) with a
            // crash report holding every thread's stack. A stopped program is continued to answer.
            syscall(SYS_tgkill, m_pid, m_pid, SIGABRT);
            kill(m_pid, SIGCONT);
            Poll_Until([&] { return Reap(false); }, Stacks_Time_Out);
            m_crash_reported = true;
            const std::string reports = Crash_Reports();
            stacks = debugger ? "\n" + debugger_said + "\nthe program was then aborted"
                              : std::string("\ngdb is not installed here: the program was aborted");
            stacks += " for its crash guard's report of its threads' stacks; " +
                      (reports.empty() ? std::string("it wrote none") : reports);
        }
    }
    if (m_pid > 0 && !m_ended) {
        kill(m_pid, SIGKILL);
        Reap(true);
    }
    Close_Terminal();
    m_keep_folder = true;
    ADD_FAILURE() << "waited for " << waited_for << " of the program in " << m_dir << ", which " << Wait_Failure(end)
                  << "\nit was killed; its folder is kept: " << m_dir << stacks;
}

int Program_Run::Wait_For_End(pid_t pid, bool stop_at_error_screen)
{
    if (pid <= 0)
        return -1;
    if (pid != m_pid) {
        // Not the program of the last Start (a test that started two): waited on by itself.
        const pid_t own = m_pid;
        const bool own_ended = m_ended;
        const int own_status = m_status;
        m_pid = pid;
        m_ended = false;
        const int code = Wait_For_End(pid, stop_at_error_screen);
        m_pid = own;
        m_ended = own_ended;
        m_status = own_status;
        return code;
    }
    std::string error_line;
    const Wait_End end = Wait_While_Progressing([&] { return Reap(false); },
                                                [&] {
                                                    if (!stop_at_error_screen)
                                                        return false;
                                                    error_line = Lines_With(Console(), "Screen_Game: the game stopped (text ");
                                                    return !error_line.empty();
                                                });
    if (end == Wait_End::Ended) {
        const int code = Exit_Code();
        if (Crashed())
            Report_Crash();
        return code;
    }
    if (end == Wait_End::Done) {
        kill(pid, SIGKILL);
        Reap(true);
        ADD_FAILURE() << "the program in " << m_dir << " stopped on its error screen, where it would wait for a "
                      << "player, and was killed: " << error_line.substr(0, error_line.find('\n'))
                      << "\nits console ended with:\n" << Console_Tail();
        return -1;
    }
    Stop_Failed_Run(end, "the end");
    return -1;
}

std::string Program_Run::Crash_Reports() const
{
    std::string reports;
    std::error_code failed;
    for (fs::recursive_directory_iterator it(m_dir, failed), end; !failed && it != end; it.increment(failed)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("crash_", 0) == 0 && it->path().extension() == ".txt")
            reports += "its crash report " + it->path().string() + " (with every thread's stack, the crashed one's first):\n" +
                       Read_Whole_File(it->path().string()) + "\n";
    }
    return reports;
}

void Program_Run::Report_Crash()
{
    if (m_crash_reported)
        return;
    m_crash_reported = true;
    m_keep_folder = true;
    const std::string reports = Crash_Reports();
    ADD_FAILURE() << "the program in " << m_dir << " crashed (exit code " << Exit_Code() << "); its folder is kept: "
                  << m_dir << "\n"
                  << (reports.empty() ? std::string("it wrote no crash report\n") : reports) << "its console ended with:\n"
                  << Console_Tail();
}

int Program_Run::Interrupt_And_Wait(pid_t pid)
{
    // To the main thread: qemu-user may hold back a signal that lands on a thread blocked in a wait.
    EXPECT_EQ(0, syscall(SYS_tgkill, pid, pid, SIGINT));
    return Wait_For_Exit(pid);
}

void Program_Run::Write_Graphics_Quality(const Options& options) const
{
    // The run's own choice first, then the build's (TESSERY_PROGRAM_GRAPHICS_QUALITY).
    const char* quality = getenv("TESSERY_PROGRAM_GRAPHICS_QUALITY");
    for (const auto& entry : options.environment)
        if (entry.first == "TESSERY_PROGRAM_GRAPHICS_QUALITY")
            quality = entry.second.c_str();
    if (quality == nullptr || *quality == 0)
        return;
    // The program reads its quality from the settings in its preference folder.
    const fs::path folder = fs::path(m_dir) / "home" / "Quillometra" / "Umbrane";
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    std::ofstream(folder / "settings.cfg") << "graphics_quality " << quality << "\n";
}

int Program_Run::Run(const Options& options)
{
    return Wait_For_End(Start(options), true);
}

std::string Program_Run::Console()
{
    if (!m_console_file.empty())
        return Read_Whole_File(m_console_file);
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_console;
}

bool Program_Run::Wait_For_Console(const char* text)
{
    // Only the text written since the last look is searched (from a little before it, for a text
    // cut between looks).
    const size_t length = std::strlen(text);
    size_t searched = 0;
    return Wait_Until(
        [&] {
            if (Console_Size() < searched)
                searched = 0; // cleared since
            const size_t from = searched > length ? searched - length : 0;
            const std::string part = Console_From(from);
            searched = from + part.size();
            return part.find(text) != std::string::npos;
        },
        "\"" + std::string(text) + "\" in the console");
}

bool Program_Run::Wait_Until(const std::function<bool()>& done, const std::string& waited_for)
{
    const Wait_End end = Wait_While_Progressing([&] { return Reap(false); }, done);
    if (end == Wait_End::Done)
        return true;
    if (end != Wait_End::Ended) {
        Stop_Failed_Run(end, waited_for);
        return false;
    }
    // It ended: all it wrote is read first, since what was waited for may have come last.
    Close_Terminal();
    if (done())
        return true;
    const int code = Exit_Code();
    if (Crashed())
        Report_Crash();
    m_keep_folder = true;
    ADD_FAILURE() << "waited for " << waited_for << " of the program in " << m_dir << ", which ended first (exit code "
                  << code << ")\nits console ended with:\n" << Console_Tail() << "\nits folder is kept: " << m_dir;
    return false;
}

std::string Program_Run::Console_Tail()
{
    const std::string text = Console();
    size_t start = text.size();
    for (int lines = 0; lines < 20 && start > 0; ++lines) {
        const size_t newline = text.rfind('\n', start - 1);
        start = newline == std::string::npos ? 0 : newline;
    }
    return text.substr(start);
}

void Program_Run::Close_Terminal()
{
    if (m_reader.joinable())
        m_reader.join();
    if (m_terminal >= 0) {
        close(m_terminal);
        m_terminal = -1;
    }
}

void Program_Run::Clear_Console()
{
    Keep_Log();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_console.clear();
}

void Program_Run::Keep_Logs_In(const std::string& path)
{
    m_keep_path = path;
    std::ofstream(path, std::ios::binary | std::ios::trunc);
}

void Program_Run::Keep_Log()
{
    if (m_keep_path.empty() || m_kept)
        return;
    m_kept = true;
    std::ofstream(m_keep_path, std::ios::binary | std::ios::app) << Console();
}

Program_Throttle::Program_Throttle(pid_t pid, std::string report_path, std::chrono::milliseconds stop)
{
    m_thread = std::thread([this, pid, report_path, stop] {
        while (!m_ended) {
            const std::string before = Read_Whole_File(report_path);
            if (kill(pid, SIGSTOP) != 0)
                return; // it has ended
            ++m_stops;
            // The length of a stop only shapes the run: the waits allow stops many times longer.
            Poll_Until([&] { return m_ended.load(); }, stop);
            kill(pid, SIGCONT);
            // Stopped again only once it has moved on: two new reports, since the first comes at once
            // for the frame that spanned the stop (or it ended: then its report stays as it is and the
            // end of the throttle or of the program ends this wait).
            std::string last = before;
            int reports = 0;
            Poll_Until([&] {
                const std::string now = Read_Whole_File(report_path);
                if (now != last) {
                    last = now;
                    ++reports;
                }
                return m_ended || reports >= 2 || kill(pid, 0) != 0;
            });
        }
    });
}

Program_Throttle::~Program_Throttle()
{
    m_ended = true;
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace Testing

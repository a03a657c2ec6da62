// A run of the real program over the built data, headless, from a scratch folder of its own: the
// folder, the program's start with the tests' common environment, waiting on it while it moves on
// (a hang, not the clock, ends a wait), its console text and its captured frames.
//
// How a wait decides that a run will not get there (each ends the run, naming what it waited for,
// the program's last progress report and its console's last lines):
// - Hung: no progress for the stall time-out (120 s). Progress is new console text, or a new
//   report in the progress file; while the report says a level runs its steps ("playing"), only a
//   new step counts, not a new frame: a game stuck in a level (a load that never ends, a wait on a
//   thread that is gone) still draws its frames.
// - Idle after its input: a run fed recorded input frames logs "Input frames: <path> ended at step
//   N" when they run out. The recording holds its own idle steps at its end, so whatever it was
//   made to reach comes within a few seconds of game time after that; a wait still not over
//   Idle_Steps_After_Input steps later waits for what will never come (the recording went another
//   way, and the game sits in the level). Counted in the game's steps, so the same on any machine.
// - The last resort, for a run that goes on and on: one budget for the whole test binary, counted
//   from its start (Run_Time_Out, well under CTest's 600 s), so that the failure still says what it
//   waited for, with the hung run's stacks, however many waits the binary makes.
// - A console wait knows its program: one that ends before the text comes fails at once, with its
//   exit code and its console's last lines.
// The program's progress and console are looked at once a second (its console can grow to megabytes).
//
// Evidence: before a hung run is killed, every thread's stack is taken and shown in the failure:
// by gdb in batch mode where it is installed and can attach, else (no gdb, ptrace refused, gdb too
// slow) by the program's crash guard, which answers an abort with a crash report holding every
// thread's stack. A crashed run shows each crash report its crash guard wrote (every thread's stack
// again). Either way the run's folder is kept, and the failure names it.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <utility>
#include <vector>

namespace Testing {

/// An instrumented program under the emulator cannot start threads once Mesa made its context.
bool Program_Cannot_Run_Here();
/// Whether this 32-bit program runs under an emulator here (every GL pixel then costs much).
bool Program_Is_Emulated();

/// The whole file, or empty when it cannot be read.
std::string Read_Whole_File(const std::string& path);

/// The console marks error lines bright red where its output is a terminal.
constexpr const char* Error_Colour = "\x1b[91m";
/// The exit code of a program its crash guard ended.
constexpr int Crash_Exit_Code = 255;
/// The lines of text that hold needle, each with its newline.
std::string Lines_With(const std::string& text, const char* needle);

/// The capture at path as ARGB8888 pixels (the caller frees them), or null.
SDL_Surface* Load_Capture(const std::string& path);

/// Keys that skip the splash clip, then the auto-save notice, and wait until the title is shown: a
/// run from the start whose checks are not about the splash spends its seconds elsewhere.
inline constexpr const char* Skip_To_Title_Keys = "Screen=Screen_Splash,Return,Return,Screen=Screen_Title";

class Program_Run {
public:
    /// A run that shows no progress this long (see the top of this file) is hung: it is stopped, and
    /// the test fails naming what it last reported. A slow run (a busy machine, the sanitizers)
    /// never stalls this long while it runs at all.
    static constexpr std::chrono::milliseconds Stall_Time_Out{120000};
    /// The last resort, for runs that go on making progress but never end: counted from the test
    /// binary's start across all its waits, far above any sound binary's runs. CTest kills the binary
    /// at 600 s and nothing it had to say gets out, so the run it stops must have its stacks and its
    /// failure out well before: gdb gets at most Stacks_Time_Out (30 s), and where it took none the
    /// crash guard as long again, so the failure is out by 540 s at the latest, leaving a minute for
    /// what the binary does around it (its start before this clock, the ends of its other tests).
    /// A stop later than this takes no stacks.
    static constexpr std::chrono::milliseconds Run_Time_Out{480000};
    /// Game steps a wait may go on once the replayed input frames ended (two minutes of game time):
    /// many times what a recording's end waits for (the play runs' waits end within 160 steps of
    /// it), and reached within seconds at a play run's pace, long before the last resort.
    static constexpr long Idle_Steps_After_Input = 7200;
    /// Where the program reports its progress, in its folder (TESSERY_PROGRESS_FILE).
    static constexpr const char* Progress_File = "progress.txt";

    /// Where the program's console goes: a terminal of its own (so that it colours its lines), or
    /// a file in the folder.
    enum class Console_To { Terminal, File };

    struct Options {
        std::vector<std::string> arguments; ///< after the window's
        std::vector<std::pair<std::string, std::string>> environment; ///< beyond the common one
        Console_To console = Console_To::File;
        std::string console_file = "console.txt"; ///< in the folder
        bool menus = false; ///< start at the splash and title rather than in the game
        /// Every frame one step at full speed (TESSERY_PACED_FRAMES): the run reaches the same game
        /// time at the same frame on any machine, in less time. Off where the run is about real time.
        bool paced = false;
        /// A level loads without its least time on the load screen and the screen transitions end
        /// at once ("-skip_level_waits"): for runs whose checks are not about them.
        bool skip_level_waits = false;
    };

    /// The options for a run that writes the capture of frame `frames` in the level to path, then
    /// quits; paced, without the level waits.

    static Options Capture_Options(const std::string& path, const char* frames);
    /// The options for a recorded play through the menus: the keys (the last may wait on a log
    /// line), then the input frames of frames_file, ending two drawn frames after the keys with
    /// their capture at capture_path; paced, drawing every draw_every-th step, at the lowest
    /// graphics quality, with the random seed every recording was made with.
    static Options Menu_Play_Options(const std::string& keys, const std::string& frames_file,
                                     const std::string& capture_path, const char* draw_every);
    /// The options for a recorded play from the start of level (its name): the input frames of
    /// frames_file, the keys (the last may wait on a log line) and one capture at capture_path;
    /// paced, its console on a terminal, 160 x 90, drawing every draw_every-th step, at the lowest
    /// graphics quality, with the random seed every recording was made with.
    static Options Level_Play_Options(const std::string& level, const std::string& frames_file,
                                      const std::string& keys, const std::string& capture_path,
                                      const char* draw_every = "8");

    Program_Run();
    Program_Run(const Program_Run&) = delete;
    Program_Run& operator=(const Program_Run&) = delete;
    /// Ends the console's reading and removes the folder, unless a failed run keeps it.
    ~Program_Run();

    /// Makes the folder (named from prefix) beside the test holding the program, linked so that it
    /// finds its data in its own folder, where it goes at start, and reads the data file
    /// (TESSERY_PROGRAM, TESSERY_STREAM_FILE). False, with the reason, when it cannot.
    bool Prepare(const std::string& prefix, std::string& error);
    /// Links the sound event project and its sounds, which the build puts beside the program.
    void Link_Sounds();
    /// Writes the first bytes of the built data file into the folder; all of it by default.
    void Write_Stream(size_t bytes);
    void Write_Stream() { Write_Stream(m_stream.size()); }

    const std::string& Dir() const { return m_dir; }
    const std::string& Stream() const { return m_stream; }
    /// The folder the program keeps its log and preferences in.
    std::string Pref_Dir() const { return m_dir + "/home/Quillometra/Umbrane/"; }

    /// Starts the program in the folder; -1 when it could not.
    pid_t Start(const Options& options);
    /// The exit code, or -1 when it hung, idled after its input or outlived the last resort (it is
    /// then killed, and the test fails: see the top of this file). A crash (the crash guard's exit
    /// code, or a fatal signal) fails the test showing its crash reports.
    int Wait_For_Exit(pid_t pid);
    /// SIGINT, then the exit code as Wait_For_Exit gives it.
    int Interrupt_And_Wait(pid_t pid);
    /// Start then Wait_For_Exit, except that a game that stops on its error screen (where it would
    /// wait for a player) is killed at once and the test fails naming the error.
    int Run(const Options& options);
    /// Other limits for the waits from now on (the fixture's own tests make a hang show sooner): the
    /// stall time-out, the last resort counted from now (never past the binary's) and the steps
    /// after the input's end.
    void Set_Wait_Limits(std::chrono::milliseconds stall, std::chrono::milliseconds last_resort,
                         long idle_steps = Idle_Steps_After_Input);

    /// What the program wrote to its console so far (the terminal's, or the file's of the last run).
    std::string Console();
    /// The console file's text of the run that wrote it.
    std::string Console_File(const std::string& name) const { return Read_Whole_File(m_dir + "/" + name); }
    /// True once the console holds text; false, with a failure naming the text, when the program
    /// of the last Start ended first, or was stopped as hung or idle (or at the last resort).
    bool Wait_For_Console(const char* text);
    /// The same wait for any condition: true once done() answers true (asked about once a second,
    /// and once more after the program ended); false, with a failure naming waited_for, as above.
    bool Wait_Until(const std::function<bool()>& done, const std::string& waited_for);
    /// Whether a failed run keeps the folder (for the failure to name).
    bool Keeps_Folder() const { return m_keep_folder; }
    /// Once the program has ended: waits until its terminal's output is all read, and closes it.
    void Close_Terminal();
    /// Forgets the console's text so far (kept first where logs are kept).
    void Clear_Console();
    /// From now on every run's console text is added to the file at path (emptied here) when the
    /// next run starts, the console is cleared, or this ends: for checks over many runs' logs.
    void Keep_Logs_In(const std::string& path);

private:
    /// How a wait on the program ended.
    enum class Wait_End { Done, Ended, Stalled, Idle, Last_Resort };
    /// Until done() answers true (Done; asked about once a second), ended() does (Ended; asked
    /// between looks, every millisecond: it must be cheap), or the run hung, idled after its input
    /// or met the last resort (see the top of this file).
    Wait_End Wait_While_Progressing(const std::function<bool()>& ended, const std::function<bool()>& done);
    /// What a failed wait says about the program: why it was stopped, its last progress report
    /// and its console's last lines.
    std::string Wait_Failure(Wait_End end);
    /// The program's last progress report, or empty.
    std::string Progress_Report() const;
    /// How much console text there is so far.
    size_t Console_Size();
    /// The console's text from offset on.
    std::string Console_From(size_t offset);
    /// Reads the console written since the last look for the end of the input frames.
    void Look_For_Input_End();
    /// Whether the program of the last Start has ended (reaped, its status kept; a pid
    /// another wait reaped counts as ended).
    bool Reap(bool block);
    /// The exit code of the ended program: its own, or 128 + the signal that ended it.
    int Exit_Code() const;
    /// Whether the ended program crashed: the crash guard's exit code, or a fault's signal.
    bool Crashed() const;
    int Wait_For_End(pid_t pid, bool stop_at_error_screen);
    /// After a wait that failed: takes every thread's stack, kills the program, keeps the folder
    /// and fails the test naming what it waited for.
    void Stop_Failed_Run(Wait_End end, const std::string& waited_for);
    /// The console's last lines, for a failure's message.
    std::string Console_Tail();
    /// Each crash report the run wrote, with its path, or empty.
    std::string Crash_Reports() const;
    /// After a crash (the crash guard's exit, a fatal signal): a failure showing each crash report
    /// the run wrote and the console's last lines; the folder is kept. Once a run.
    void Report_Crash();
    /// Writes the settings file with the graphics quality the run or the build asks for, if any.
    void Write_Graphics_Quality(const Options& options) const;
    /// Adds the last run's console text to the kept log, once.
    void Keep_Log();

    std::string m_dir;
    std::string m_program;
    std::string m_program_source;
    std::string m_stream;
    std::string m_console_file;
    int m_terminal = -1;
    std::thread m_reader;
    std::mutex m_mutex;
    std::string m_console;
    std::string m_keep_path;
    bool m_kept = true;
    std::chrono::milliseconds m_stall_time_out = Stall_Time_Out;
    /// When the last resort ends every wait.
    std::chrono::steady_clock::time_point m_deadline;
    std::string m_last_resort; ///< the last resort, named for a failure
    long m_idle_steps = Idle_Steps_After_Input;
    /// The program of the last Start, and once it ended its wait status.
    pid_t m_pid = -1;
    bool m_ended = false;
    int m_status = 0;
    bool m_crash_reported = false;
    bool m_keep_folder = false;
    /// The console read so far for the input's end, the step the input ended at (-1: not yet), the
    /// game's steps run since, and the step last counted.
    size_t m_input_scan = 0;
    long m_input_end_step = -1;
    long m_steps_after_input = 0;
    long m_last_step = -1;
};

/// Stands for a busy machine: stops the program for a while, continues it, and stops it again only
/// once it has written two new progress reports (report_path), so that it moves on between stops however
/// late this thread or the program is woken; until it ends or this is destroyed.
class Program_Throttle {
public:
    Program_Throttle(pid_t pid, std::string report_path, std::chrono::milliseconds stop);
    Program_Throttle(const Program_Throttle&) = delete;
    Program_Throttle& operator=(const Program_Throttle&) = delete;
    /// Continues the program and ends the throttle.
    ~Program_Throttle();
    /// How many times the program was stopped.
    int Stops() const { return m_stops; }

private:
    std::atomic<bool> m_ended{false};
    std::atomic<int> m_stops{0};
    std::thread m_thread;
};

} // namespace Testing

// Thread_Stacks: gdb in batch mode, attached for one backtrace of every thread, then detached.
#include "Core/Thread_Stacks.h"

#include "Core/Poll_Until.h"
#include "Core/Scratch_Folder.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace Testing {

// Finds gdb on the PATH and runs it once against a live process to collect a backtrace of every
// thread. Take_Thread_Stacks sends the debugger's output to a scratch file, waits through
// Poll_Until, then reads the file back and judges from its text whether the attach worked. On
// failure, text holds the reason, followed by whatever the debugger printed if it was started.
std::string Stack_Debugger()
{
    const char* path = std::getenv("PATH");
    std::string list = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= list.size()) {
        // An absent colon gives npos, which min turns into the end of the list. An empty entry, as
        // in "/usr/bin::/bin", stands for the current folder.
        const size_t end = std::min(list.find(':', start), list.size());
        const std::string folder = end > start ? list.substr(start, end - start) : std::string(".");
        const std::string candidate = folder + "/gdb";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::string();
}

bool Take_Thread_Stacks(pid_t pid, const std::string& save_path, std::string& text)
{
    const std::string debugger = Stack_Debugger();
    if (debugger.empty()) {
        text = "no stacks: gdb is not installed here";
        return false;
    }
    std::string scratch = Temp_Root() + "/tessery_stacks_XXXXXX";
    const int out = mkstemp(scratch.data());
    if (out < 0) {
        text = "no stacks: no file for the debugger's output";
        return false;
    }
    // Batch mode reads no init file and asks nothing: no pager, no download of debug information.
    std::vector<std::string> words = {debugger, "-nx", "-batch", "-iex", "set debuginfod enabled off",
                                      "-ex", "set pagination off", "-ex", "info threads",
                                      "-ex", "thread apply all bt", "-p", std::to_string(pid)};
    // These pointers refer into words, which must stay unchanged until execv has used them.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(out, 1);
        dup2(out, 2);
        const int none = open("/dev/null", O_RDONLY);
        if (none >= 0)
            dup2(none, 0);
        execv(argv[0], argv.data());
        // _exit leaves the forked copy without running the parent's exit handlers or flushing its
        // buffered output a second time.
        _exit(127);
    }
    close(out);
    int status = 0;
    // WNOHANG makes each poll return at once; the poll that returns child has also reaped it.
    bool finished = child > 0 && Poll_Until([&] { return waitpid(child, &status, WNOHANG) == child; },
                                            Stacks_Time_Out);
    if (child > 0 && !finished) {
        // The blocking wait after SIGKILL reaps the child, so no zombie remains.
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    std::ifstream in(scratch);
    std::stringstream read;
    read << in.rdbuf();
    unlink(scratch.c_str());
    text = read.str();
    // The raw output is saved before a failure reason is put in front of it.
    if (!save_path.empty())
        std::ofstream(save_path) << text;
    if (child <= 0)
        text = "no stacks: gdb could not be started";
    else if (!finished)
        text = "no stacks: gdb did not finish within " +
               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(Stacks_Time_Out).count()) + " s; it said:\n" + text;
    else if (text.find("#0 ") == std::string::npos)
        text = "no stacks: gdb could not attach to process " + std::to_string(pid) + "; it said:\n" + text;
    else
        return true;
    return false;
}

} // namespace Testing

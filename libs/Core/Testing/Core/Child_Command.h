// The command line that starts one of our own programs from a test: under TESSERY_TEST_EMULATOR
// (set when the suite runs under qemu by choice) the child runs under the same emulator.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace Testing {

// argv for execv/posix_spawn: [emulator] program args...
inline std::vector<std::string> Child_Command(const std::string& program, const std::vector<std::string>& args = {})
{
    std::vector<std::string> command;
    const char* emulator = std::getenv("TESSERY_TEST_EMULATOR");
    if (emulator != nullptr && emulator[0] != 0)
        command.push_back(emulator);
    command.push_back(program);
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

// The same as one shell word list, for std::system; every word is single-quoted.
inline std::string Child_Shell_Command(const std::string& program, const std::string& shell_args = "")
{
    std::string line;
    for (const std::string& word : Child_Command(program)) {
        std::string quoted = "'";
        for (char c : word)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += quoted + "' ";
    }
    return line + shell_args;
}

} // namespace Testing

// Progress_Report: the frame count written to a file now and then.
#include "Main/Progress_Report.h"

#include "Game/Game_Manager.h"
#include "Network/Lockstep/Step_Hash_Exchange.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Often enough that a watcher sees a slow run move (a slow frame is reported within a second of
// the last report), seldom enough to cost nothing.
constexpr unsigned long Frames_Between_Reports = 60;
constexpr std::chrono::seconds Most_Between_Reports{1};

std::string g_path;
unsigned long g_frames = 0;
std::chrono::steady_clock::time_point g_last_report;

void Write_Report()
{
    const Game_Manager* game = Game_Manager::Get();
    const Step_Hash_Exchange* steps = game != nullptr ? game->Get_Step_Hash_Exchange() : nullptr;
    // Written whole under another name, then moved over the report: a reader never sees half of it.
    const std::string temporary = g_path + ".new";
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    if (file == nullptr)
        return;
    // "playing" while a level runs its steps: a watcher then counts steps, not frames, as progress
    // (a game stuck in a level's load or a lost wait still draws its frames).
    const bool playing = game != nullptr && game->Is_In_Gameplay() && !game->Is_Paused();
    std::fprintf(file, "frame %lu step %ld%s\n", g_frames, steps != nullptr ? long(steps->Get_Step()) : -1L,
                 playing ? " playing" : "");
    if (std::fclose(file) == 0)
        std::rename(temporary.c_str(), g_path.c_str());
    g_last_report = std::chrono::steady_clock::now();
}

} // namespace

void Install_Progress_Report_If_Asked()
{
    const char* path = std::getenv("TESSERY_PROGRESS_FILE");
    if (path == nullptr || *path == '\0')
        return;
    g_path = path;
    Write_Report();
}

void Report_Progress_Frame()
{
    if (g_path.empty())
        return;
    if (++g_frames % Frames_Between_Reports == 0 ||
        std::chrono::steady_clock::now() - g_last_report >= Most_Between_Reports)
        Write_Report();
}

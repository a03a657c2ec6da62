// tessery_videogen: writes the sample world's cinematic clips as Ogg Theora files.
#include "Clip_Encoder.h"

#include "Tool_Output.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// Pairs clips with their output folders first, then encodes and writes them one by one. The first
// failure ends the run with 1, leaving files already written in place; a wrong argument count
// gives 2.
int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fputs("usage: tessery_videogen <output folder> [<splash folder>]\n"
                   "  writes opening.ogv and ending.ogv (Theora pictures with a Vorbis sound), and the\n"
                   "  splash clip into the splash folder when it is given\n",
                   stderr);
        return 2;
    }
    std::vector<std::pair<std::string, Video_Gen::Named_Clip>> clips;
    // The returned vector lives until the loop ends, so its clips can be moved out rather than
    // copied.
    for (Video_Gen::Named_Clip& clip : Video_Gen::Make_Cinematic_Clips())
        clips.emplace_back(argv[1], std::move(clip));
    // Queued last, so the splash clip is written only after both cinematics succeed.
    if (argc == 3)
        clips.emplace_back(argv[2], Video_Gen::Make_Splash_Clip());
    for (const auto& [out_dir, clip] : clips) {
        // Declared inside the loop so that every clip starts with an empty buffer and error text.
        std::vector<JQZ_ORVO::u8> bytes;
        std::string error;
        if (!Video_Gen::Encode_Clip(clip.spec, bytes, error)) {
            std::fprintf(stderr, "tessery_videogen: %s: %s\n", clip.file_name.c_str(), error.c_str());
            return 1;
        }
        if (!Tool_Output::Write_File(out_dir + "/" + clip.file_name, bytes)) {
            std::fprintf(stderr, "tessery_videogen: cannot write '%s' into '%s'\n", clip.file_name.c_str(),
                         out_dir.c_str());
            return 1;
        }
    }
    return 0;
}

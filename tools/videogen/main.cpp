// tessery_videogen: writes the sample world's cinematic clips as Ogg Theora files.
#include "Clip_Encoder.h"

#include "Tool_Output.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: tessery_videogen <output folder>\n"
                   "  writes opening.ogv and ending.ogv (Theora pictures with a Vorbis sound)\n",
                   stderr);
        return 2;
    }
    const std::string out_dir = argv[1];
    for (const Video_Gen::Named_Clip& clip : Video_Gen::Make_Cinematic_Clips()) {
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

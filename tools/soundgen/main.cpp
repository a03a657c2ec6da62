// tessery_soundgen: writes the sample world's sounds as Ogg Vorbis files.
#include "Ogg_Encoder.h"
#include "Sound_Synth.h"

#include "Tool_Output.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: tessery_soundgen <output folder>\n"
                   "  writes chime.ogg, click.ogg, thump.ogg, wind_loop.ogg (mono) and\n"
                   "  music_meadow.ogg, music_quarry.ogg, music_hollow.ogg,\n"
                   "  music_arena.ogg (stereo loops), all at 22050 Hz\n",
                   stderr);
        return 2;
    }
    const std::string out_dir = argv[1];
    int serial = 1;
    for (const Sound_Gen::Sound& sound : Sound_Gen::Make_All_Sounds()) {
        std::vector<JQZ_ORVO::u8> bytes;
        std::string error;
        // A low quality keeps the files small; these simple tones lose little by it.
        if (!Sound_Gen::Encode_Ogg(sound, 0.2f, serial++, bytes, error)) {
            std::fprintf(stderr, "tessery_soundgen: %s\n", error.c_str());
            return 1;
        }
        if (!Tool_Output::Write_File(out_dir + "/" + sound.file_name, bytes)) {
            std::fprintf(stderr, "tessery_soundgen: cannot write '%s' into '%s'\n", sound.file_name.c_str(),
                         out_dir.c_str());
            return 1;
        }
    }
    return 0;
}

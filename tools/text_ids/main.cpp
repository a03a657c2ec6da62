// tessery_text_ids: writes the text ids the game's own tables can show, one "<id> <table>" line
// each, for the build's check that every one of them is in every language. The level names come
// from the world's data, which the check reads itself.
#include "Game/Text_Ids_In_Use.h"

#include "Tool_Output.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tessery_text_ids <output file>\n");
        return 2;
    }
    std::string text;
    for (const Text_Use& use : Get_Text_Ids_In_Use(nullptr))
        text += std::to_string(use.id) + " " + use.table + "\n";
    if (!Tool_Output::Write_File(argv[1], std::vector<JQZ_ORVO::u8>(text.begin(), text.end()))) {
        std::fprintf(stderr, "tessery_text_ids: cannot write '%s'\n", argv[1]);
        return 1;
    }
    return 0;
}

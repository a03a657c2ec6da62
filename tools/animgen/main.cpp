// tessery_animgen: writes a figure's scene, box meshes and animation set as packer text.
#include "Figure_Writer.h"

#include "Tool_Output.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

// Reads the whole figure description into memory, has Write_Figure turn it into text, and touches
// the output path only after that succeeded, so a description with errors leaves an earlier output
// in place. Exit code 2 means a wrong argument count, 1 a failed open, generation or write.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: tessery_animgen <figure description> <packer text out>\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tessery_animgen: cannot read '%s'\n", argv[1]);
        return 1;
    }
    const std::string description((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text, error;
    if (!Anim_Gen::Write_Figure(description, text, error)) {
        std::fprintf(stderr, "%s:%s\n", argv[1], error.c_str());
        return 1;
    }
    if (!Tool_Output::Write_File(argv[2], std::vector<JQZ_ORVO::u8>(text.begin(), text.end()))) {
        std::fprintf(stderr, "tessery_animgen: cannot write '%s'\n", argv[2]);
        return 1;
    }
    return 0;
}

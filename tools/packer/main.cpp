// tessery_pack: packs a text description of blocks into a stream file, or lists one.
#include "Packer.h"
#include "Tool_Output.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Runs the packer from the command line: prints the help, lists a stream file, or packs a
// description into one. Read_File loads the input whole, as bytes, for the last two. Packing
// passes the text, the description's own folder and the -I folders to Pack_Description, and opens
// the output only after that succeeds, so a failed pack leaves an older output file as it was. The
// exit code is 0 on success, 1 when reading, listing, packing or writing fails, and 2 on wrong
// usage.
bool Read_File(const char* path, std::string& out)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::fputs(JQZ_Packer::Packer_Help_Text(), stdout);
        return 0;
    }
    if (argc == 3 && !std::strcmp(argv[1], "--list")) {
        std::string bytes;
        if (!Read_File(argv[2], bytes)) {
            std::fprintf(stderr, "tessery_pack: cannot read '%s'\n", argv[2]);
            return 1;
        }
        std::vector<JQZ_ORVO::u8> file(bytes.begin(), bytes.end());
        std::vector<std::string> lines;
        std::string error;
        const bool ok = JQZ_Packer::List_Stream_File(file, lines, error);
        // Whatever lines the listing gave are printed even when it failed, ahead of the error.
        for (const std::string& line : lines)
            std::printf("%s\n", line.c_str());
        if (!ok) {
            std::fprintf(stderr, "tessery_pack: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        return 0;
    }
    std::vector<std::string> search_dirs;
    int arg = 1;
    // An -I without a word after it ends the loop and falls to the usage check.
    while (arg + 1 < argc && !std::strcmp(argv[arg], "-I")) {
        search_dirs.push_back(argv[arg + 1]);
        arg += 2;
    }
    // The count is tested first, so argv[arg] exists when its first character is read.
    if (argc - arg != 2 || argv[arg][0] == '-') {
        std::fputs("usage: tessery_pack [-I <folder>]... <description.txt> <stream.dat> | --list <stream.dat> | --help\n",
                   stderr);
        return 2;
    }
    const char* description = argv[arg];
    std::string text;
    if (!Read_File(description, text)) {
        std::fprintf(stderr, "tessery_pack: cannot read '%s'\n", description);
        return 1;
    }
    std::string base = description;
    const size_t slash = base.rfind('/');
    // The folder of "art/ways.txt" is "art"; a bare file name gives the current folder.
    base = slash == std::string::npos ? std::string(".") : base.substr(0, slash);
    JQZ_Packer::Pack_Result result;
    if (!JQZ_Packer::Pack_Description(text, base, result, search_dirs)) {
        std::fprintf(stderr, "tessery_pack: %s: %s\n", description, result.m_error.c_str());
        return 1;
    }
    const std::string out_path = argv[arg + 1];
    if (!Tool_Output::Write_File(out_path, result.m_file)) {
        std::fprintf(stderr, "tessery_pack: cannot write '%s'\n", out_path.c_str());
        return 1;
    }
    std::printf("%zu blocks, %zu bytes\n", result.m_blocks.size(), result.m_file.size());
    return 0;
}

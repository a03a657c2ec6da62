// tessery_picturegen: writes the menus' pictures (the gallery's views of the levels, its locked picture and
// the controls screen's pad and keyboard) as DDS textures with the stream description of their
// scenes (the keyboard's as the chart of its description, lettered in the given font), and the screen pictures (loading pictures, menu backgrounds and the journey's landmarks, the title's emblem, and the icons
// of an icons' description: the tutorial pages' pictures and the HUD's) with theirs. With --scenery, paints the levels' textures from their description and writes their layers' blocks.
#include "Icon_Picture.h"
#include "Key_Chart.h"
#include "Picture_Painter.h"
#include "Scenery_Blocks.h"
#include "Scenery_Painter.h"
#include "Scenery_View.h"

#include "Tool_Output.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Copies the file's whole content into text. On failure it reports to stderr and leaves text as it
// was; an empty file is not a failure and gives an empty string.
bool Read_Text(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tessery_picturegen: cannot read '%s'\n", path.c_str());
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

bool Read_Scenery(const std::string& description_path, Picture_Gen::Scenery& scenery)
{
    std::ifstream in(description_path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tessery_picturegen: cannot read '%s'\n", description_path.c_str());
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    if (!Picture_Gen::Parse_Scenery(text.str(), scenery, error)) {
        std::fprintf(stderr, "tessery_picturegen: %s: %s\n", description_path.c_str(), error.c_str());
        return false;
    }
    return true;
}

// Returns the process's exit code: 0 when everything is written, 1 on the first failure. Textures
// go out one by one before the blocks, so a failure part way leaves the files already written in
// the folder.
int Write_Scenery(const std::string& description_path, const std::string& out_dir)
{
    using namespace Picture_Gen;
    Scenery scenery;
    if (!Read_Scenery(description_path, scenery))
        return 1;
    // Each texture's name is its file name too. The parser refuses a name used twice, so no
    // texture overwrites another's file.
    for (const Scenery_Texture& t : scenery.textures) {
        const std::string file = t.name + ".dds";
        if (!Tool_Output::Write_File(out_dir + "/" + file, DDS_File(Paint_Scenery_Texture(t)))) {
            std::fprintf(stderr, "tessery_picturegen: cannot write '%s' into '%s'\n", file.c_str(), out_dir.c_str());
            return 1;
        }
    }
    const std::string blocks = Scenery_Stream_Description(scenery);
    // Write_File is given bytes, so the text is copied into a byte vector first.
    if (!Tool_Output::Write_File(out_dir + "/level_scenery.txt", std::vector<JQZ_ORVO::u8>(blocks.begin(), blocks.end()))) {
        std::fprintf(stderr, "tessery_picturegen: cannot write 'level_scenery.txt' into '%s'\n", out_dir.c_str());
        return 1;
    }
    return 0;
}

} // namespace

// Paints everything into memory first, as two lists: outputs for menu_pictures.txt and screens for
// screen_pictures.txt. Only when all the inputs have been read and each named view was found does
// it write, screens first and then outputs, each list's textures before its description. Exit
// codes are 0 for success, 1 for a failed read, parse, paint or write, and 2 for wrong arguments.
int main(int argc, char** argv)
{
    // Tested before the argument count below, because four arguments are also valid in the
    // ordinary form with an icons description. The order differs as well: here the description
    // comes before the output folder.
    if (argc == 4 && std::string(argv[1]) == "--scenery")
        return Write_Scenery(argv[2], argv[3]);
    // Five is refused: a key chart description needs its font with it, and both come after the
    // icons description.
    if (argc != 3 && argc != 4 && argc != 6) {
        std::fputs("usage: tessery_picturegen <output folder> <scenery description> [<icons description>\n"
                   "                          [<key chart description> <text font.ttf>]]\n"
                   "       tessery_picturegen --scenery <scenery description> <output folder>\n"
                   "  writes concept_art_1.dds .. concept_art_10.dds (the description's views of those\n"
                   "  names, as loading_N), concept_art_locked.dds,\n"
                   "  controller_pad.dds, controller_keyboard.dds and menu_pictures.txt; loading_1.dds ..\n"
                   "  loading_9.dds, menu_sky_N.dds, menu_hills_N.dds, menu_progress_N.dds, menu_page.dds,\n"
                   "  title_emblem.dds, cursor_arrow.dds, gamma_chart.dds, each described icon NAME.dds and\n"
                   "  screen_pictures.txt;\n"
                   "  with --scenery: each described texture NAME.dds and level_scenery.txt\n",
                   stderr);
        return 2;
    }
    using namespace Picture_Gen;
    const std::string out_dir = argv[1];
    Scenery scenery;
    if (!Read_Scenery(argv[2], scenery))
        return 1;
    // The gallery's and the loading pictures are views of the levels, named in the description.
    std::string missing;
    // A picture of width 0 means the scenery has no view of that name. Only the first such name is
    // kept and painting goes on; the check before the writing turns it into an error.
    auto view = [&](const std::string& name, JQZ_ORVO::u32 width, JQZ_ORVO::u32 height) {
        Picture p = Paint_Scenery_View(scenery, name, width, height);
        if (p.width == 0 && missing.empty())
            missing = name;
        return p;
    };
    struct Output {
        Picture picture;
        Picture_Entry entry;
    };
    // The order of this list is the order of the entries in menu_pictures.txt.
    std::vector<Output> outputs;
    // The gallery's first three pictures are known by their ids alone, the others by their scene names.
    const char* const fixed_ids[3] = {"id:0x7181A94A", "id:0x0584F0BA", "id:0x7DCA15AD"};
    // Sizes are relative to a width of 1, so a picture twice as wide as it is high would get 1 and
    // 0.5.
    const float art_x = 1.0f, art_y = float(Concept_Art_Height) / float(Concept_Art_Width);
    for (JQZ_ORVO::u32 i = 0; i < Concept_Art_Count; ++i) {
        const std::string number = std::to_string(i + 1);
        // The index starts at 0 but the names at 1: i = 3 is the first to take a scene name,
        // "MENU.CONCEPT_ART.PIC_4", with the quotes as part of the id.
        const std::string id = i < 3 ? fixed_ids[i] : "\"MENU.CONCEPT_ART.PIC_" + number + "\"";
        outputs.push_back({view("concept_art_" + number, Concept_Art_Width, Concept_Art_Height),
                           {"concept_art_" + number + ".dds", "concept_art_" + number, id, art_x, art_y}});
    }
    outputs.push_back({Paint_Locked_Picture(), {"concept_art_locked.dds", "concept_art_locked", "id:0x9FE8B3E4",
                                                art_x, art_y}});
    const float pad_y = float(Controller_Height) / float(Controller_Width);
    outputs.push_back({Paint_Controller_Picture(true), {"controller_pad.dds", "controller_pad",
                                                        "\"menu.controller_xbox\"", 1.0f, pad_y}});
    // The keyboard's picture: the chart of which keys give each pad button, where one is described.
    if (argc == 6) {
        std::string text, error;
        Key_Chart chart;
        Picture keyboard;
        if (!Read_Text(argv[4], text))
            return 1;
        // The chart is painted only if it parsed, and both steps report through the same error
        // string, so one message serves either failure.
        if (!Parse_Key_Chart(text, chart, error) || !Paint_Key_Chart(chart, argv[5], keyboard, error)) {
            std::fprintf(stderr, "tessery_picturegen: %s: %s\n", argv[4], error.c_str());
            return 1;
        }
        // The chart's proportions come from its own described size, not from the pad picture's.
        const float chart_y = float(chart.height) / float(chart.width);
        outputs.push_back({std::move(keyboard), {"controller_keyboard.dds", "controller_keyboard",
                                                 "\"menu.controller_pc\"", 1.0f, chart_y}});
    } else {
        // Same file name, entry name and scene id as the chart above, so what follows does not
        // depend on which keyboard picture was made.
        outputs.push_back({Paint_Controller_Picture(false), {"controller_keyboard.dds", "controller_keyboard",
                                                             "\"menu.controller_pc\"", 1.0f, pad_y}});
    }
    // The screen pictures: the loading pictures, the menus' background layers and page, and the title's emblem.
    struct Screen_Output {
        Picture picture;
        Screen_Picture_Entry entry;
    };
    std::vector<Screen_Output> screens;
    for (JQZ_ORVO::u32 i = 0; i < Loading_Picture_Count; ++i) {
        const std::string number = std::to_string(i + 1);
        // The loading painter picks its own size and fades the edges, so it is called directly and
        // the missing view is noted here as the view lambda does.
        Picture p = Paint_Loading_Picture(scenery, "loading_" + number);
        if (p.width == 0 && missing.empty())
            missing = "loading_" + number;
        screens.push_back({std::move(p), {"loading_" + number + ".dds", "loading_" + number}});
    }
    for (JQZ_ORVO::u32 k = 0; k < Menu_Background_Kinds; ++k) {
        const std::string number = std::to_string(k + 1);
        // The painters count kinds from 0 and the file names from 1: kind 0 becomes menu_sky_1.dds
        // and menu_hills_1.dds.
        screens.push_back({Paint_Menu_Sky(k), {"menu_sky_" + number + ".dds", "menu_sky_" + number}});
        screens.push_back({Paint_Menu_Hills(k), {"menu_hills_" + number + ".dds", "menu_hills_" + number}});
    }
    for (JQZ_ORVO::u32 p = 1; p <= Menu_Progress_Count; ++p) {
        const std::string number = std::to_string(p);
        // Unlike the kinds above, progress pictures are numbered from 1 for the painter as well.
        screens.push_back({Paint_Menu_Progress(p), {"menu_progress_" + number + ".dds", "menu_progress_" + number}});
    }
    screens.push_back({Paint_Menu_Page(), {"menu_page.dds", "menu_page"}});
    screens.push_back({Paint_Title_Emblem(), {"title_emblem.dds", "title_emblem"}});
    screens.push_back({Paint_Cursor_Arrow(), {"cursor_arrow.dds", "cursor_arrow"}});
    screens.push_back({Paint_Gamma_Chart(), {"gamma_chart.dds", "gamma_chart"}});
    // Only 3, 4 or 6 arguments get this far, so this holds whenever an icons description was
    // given, with or without a key chart.
    if (argc >= 4) {
        std::ifstream in(argv[3], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "tessery_picturegen: cannot read '%s'\n", argv[3]);
            return 1;
        }
        std::ostringstream text;
        text << in.rdbuf();
        std::vector<Icon> icons;
        std::string error;
        if (!Parse_Icons(text.str(), icons, error)) {
            std::fprintf(stderr, "tessery_picturegen: %s: %s\n", argv[3], error.c_str());
            return 1;
        }
        for (const Icon& icon : icons) {
            // An icon may show a view of the levels, hence the scenery; a width of 0 is reported
            // as that view missing.
            Picture p = Paint_Icon(icon, scenery);
            if (p.width == 0 && missing.empty())
                missing = icon.view;
            screens.push_back({std::move(p), {icon.name + ".dds", icon.name}});
        }
    }
    // This has to stay ahead of the first write: a misspelt view name then ends the run with the
    // output folder untouched.
    if (!missing.empty()) {
        std::fprintf(stderr, "tessery_picturegen: %s: no view '%s'\n", argv[2], missing.c_str());
        return 1;
    }
    std::vector<Screen_Picture_Entry> screen_entries;
    // Entries are gathered in the same pass that writes the textures, so the description lists
    // them in the same order and is written only once all its textures are.
    for (const Screen_Output& o : screens) {
        screen_entries.push_back(o.entry);
        if (!Tool_Output::Write_File(out_dir + "/" + o.entry.file_name, DDS_File(o.picture))) {
            std::fprintf(stderr, "tessery_picturegen: cannot write '%s' into '%s'\n", o.entry.file_name.c_str(),
                         out_dir.c_str());
            return 1;
        }
    }
    const std::string screen_description = Screen_Picture_Description(screen_entries);
    if (!Tool_Output::Write_File(out_dir + "/screen_pictures.txt",
                                 std::vector<JQZ_ORVO::u8>(screen_description.begin(), screen_description.end()))) {
        std::fprintf(stderr, "tessery_picturegen: cannot write 'screen_pictures.txt' into '%s'\n", out_dir.c_str());
        return 1;
    }

    std::vector<Picture_Entry> entries;
    // By now the screen pictures and their description are on disk, and a failure here does not
    // remove them.
    for (const Output& o : outputs) {
        entries.push_back(o.entry);
        if (!Tool_Output::Write_File(out_dir + "/" + o.entry.file_name, DDS_File(o.picture))) {
            std::fprintf(stderr, "tessery_picturegen: cannot write '%s' into '%s'\n", o.entry.file_name.c_str(),
                         out_dir.c_str());
            return 1;
        }
    }
    const std::string description = Picture_Description(entries);
    if (!Tool_Output::Write_File(out_dir + "/menu_pictures.txt",
                                 std::vector<JQZ_ORVO::u8>(description.begin(), description.end()))) {
        std::fprintf(stderr, "tessery_picturegen: cannot write 'menu_pictures.txt' into '%s'\n", out_dir.c_str());
        return 1;
    }
    return 0;
}

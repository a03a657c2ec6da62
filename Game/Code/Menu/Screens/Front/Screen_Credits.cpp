// Screen_Credits: assembled from the English texts, scrolled with a speed that eases to its target.
#include "Menu/Screens/Front/Screen_Credits.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Game/Game_Manager.h"
#include "Input/Devices.h"
#include "Input/Input.h"
#include "Localization/Tag_DB.h"
#include "Menu/Menu_Manager.h"
#include "Menu/Menu_Navigator.h"
#include "System/Audio/Sub_Category_Mixer.h"
#include "System/Input/Controller.h"
#include "System/Localization/Localization_Ids.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using namespace JQZ_ORVO;

namespace {

// Turns the English credits texts into a list of lines and scrolls it up the screen. Enter
// assembles and parses the texts, Update_Logic eases the speed towards a target set by stick or
// keys and adds it to one position, and Display works out where a line stands from that position
// and the line's index. The mode given at construction decides whether the music changes and where
// the screen goes when it closes. The lines live from Enter to Exit.
constexpr s32 English = 7;
constexpr size_t Max_Credits_Chars = 65535;
// Keys of the input service: W and the up arrow scroll up, S and the down arrow down.
constexpr s32 Key_W = 32, Key_S = 28, Key_Up = 56, Key_Down = 57;

struct Credits_Block {
    const char* name;
    const char* separator;
};
// The separator follows the line end that closes a block, so its line breaks become blank lines:
// two after most blocks, five after the third and the fifth.
constexpr Credits_Block g_blocks[] = {
    {"credits_list_1", "\n\n"}, {"credits_list_2", "\n\n"}, {"credits_list_3", "\n\n\n\n\n"},
    {"credits_list_4", "\n\n"}, {"credits_list_5", "\n\n\n\n\n"}, {"credits_6_pc", ""},
};

String Sub(const char* begin, const char* end)
{
    return String(std::string(begin, size_t(end - begin)).c_str());
}

} // namespace

Credit_Line Parse_Credit_Line(const char* begin, const char* end)
{
    Credit_Line line;
    const char* rest = begin;
    // Searches only from rest onwards, so markers already read are not found again; null means the
    // marker does not occur in what remains.
    auto find = [&](const char* marker) {
        const char* at = std::search(rest, end, marker, marker + std::strlen(marker));
        return at == end ? nullptr : at;
    };
    auto add_column = [&](const char* b, const char* e) {
        if (line.column_count < 2)
            line.columns[line.column_count++] = Sub(b, e);
    };
    // A header marker is looked for before a tab wherever the two stand, and moving past it drops
    // the text before it. "a##TAB##b##HEADER##c" therefore gives a header with the single column
    // "c". The steps 10, 15 and 7 are the lengths of the markers and must change with them.
    for (;;) {
        const char* header = find("##HEADER##");
        const char* small = find("##HEADERSMALL##");
        const char* tab = find("##TAB##");
        if (header) {
            line.header = line.small_header = true;
            rest = header + 10;
        } else if (small) {
            line.small_header = true;
            rest = small + 15;
        } else if (tab) {
            add_column(rest, tab);
            rest = tab + 7;
        } else {
            break;
        }
    }
    // Text after the last marker becomes a column, but a line ending in a tab gains no empty one.
    // A line beginning with a tab does get an empty first column, which puts its text in the
    // second.
    if (rest != end)
        add_column(rest, end);
    return line;
}

std::vector<Credit_Line> Parse_Credits(const char* text)
{
    std::vector<Credit_Line> lines;
    if (!text)
        return lines;
    const char* end = text + std::strlen(text);
    for (const char* at = text; at < end;) {
        const char* stop = std::find(at, end, '\n');
        lines.push_back(Parse_Credit_Line(at, stop));
        // Steps over the line break only when there is one. A break at the very end of the text
        // adds no further line, while two breaks in a row give an empty line.
        at = stop + (stop < end ? 1 : 0);
    }
    return lines;
}

std::vector<Credit_Line> Assemble_Credits()
{
    std::string text;
    for (const Credits_Block& block : g_blocks) {
        const s32 id = Localization_Ids::Find_String_Id(block.name);
        const char* part = id >= 0 ? L10n::Tag_DB::Get_Text_In_Language(English, u32(id), true) : nullptr;
        text += part ? part : "";
        // Closes the block's last line first, so that the gap is the same whether or not the text
        // ends in a line break. A block without text still adds its line end and its separator.
        if (text.empty() || text.back() != '\n')
            text += '\n';
        text += block.separator;
    }
    if (text.size() > Max_Credits_Chars)
        text.resize(Max_Credits_Chars);
    return Parse_Credits(text.c_str());
}

Ref_Ptr<Menu_Screen> Create_Screen_Credits(s32 mode) { return Ref_Ptr<Menu_Screen>(new Screen_Credits(mode)); }

Screen_Credits::Screen_Credits(s32 mode) : m_mode(mode)
{
    Create_Menu_Layer_Full_Screen_Quad(m_black, 6, JQZ_Core_Dec_2005::Generate_MiniMD5("BLACK"), 0.0f,
                                       Menu_Quad_Render_Slot);
    // Without the input service m_keyboard stays null, and Update_Logic then goes by the
    // controller alone.
    if (JQZ_Pivrex_Sep_2002::Input* input = JQZ_Pivrex_Sep_2002::Input::Instance())
        m_keyboard = input->Create_Keyboard();
}

Screen_Credits::~Screen_Credits() = default;

void Screen_Credits::Enter()
{
    Menu_Screen::Enter();
    JQZ_LOG("Enter Screen_Credits");
    m_gui.Set_Page("TemplateButtonHelp");
    m_lines = Assemble_Credits();
    // Mode 0 leaves the music as it is; Exit makes the same test, so only a mode that changed the
    // music here sets the title music afterwards.
    if (m_mode != 0)
        if (Sub_Category_Mixer* mixer = Sub_Category_Mixer::Instance())
            mixer->Set_Music_Mode(Music_Mode_Credits, false);
    if (m_black)
        m_black->Set_Alpha(1.0f);
}

void Screen_Credits::Exit()
{
    Menu_Screen::Exit();
    m_lines.clear();
    if (m_mode != 0)
        if (Sub_Category_Mixer* mixer = Sub_Category_Mixer::Instance())
            mixer->Set_Music_Mode(Music_Mode_Title, false);
    if (m_black)
        m_black->Set_Alpha(0.0f);
}

// After the ending the game is asked to quit before the pop to its screen is requested; the other
// modes only ask for a pop. Both reach here through the end of the scroll, Back or accept.
void Screen_Credits::Leave()
{
    Screen_Change_Request request;
    if (m_mode == 2) {
        if (Game_Manager* game = Game_Manager::Get())
            game->Request_Quit();
        request = Make_Pop_Request("Screen_Game", Screen_Change_Request::Fade_Out_In);
    } else {
        request = Make_Pop_Request("", Screen_Change_Request::Fade_Out_In);
    }
    request.style = 1;
    Set_Change_Request(request, true);
}

void Screen_Credits::Update_Logic(float dt, Menu_Navigator& navigator)
{
    Menu_Screen::Update_Logic(dt, navigator);
    if (Has_Change_Request())
        return;
    Game_Controller& controller = navigator.Get_Controller();
    const float axis = controller.Get_Value(Menu_Navigator::Control_Axis_Y);
    float target = 0.08f;
    // Past the dead zone of 0.2 the stick's sign alone counts: 0.3 and 1.0 both give full speed.
    // The stick goes before the keys, and up before down; with neither the target stays at the
    // slow upward 0.08.
    if (std::fabs(axis) > 0.2f)
        target = axis > 0.0f ? 1.0f : -1.0f;
    else if (m_keyboard && (m_keyboard->Is_Down(Key_Up) || m_keyboard->Is_Down(Key_W)))
        target = 1.0f;
    else if (m_keyboard && (m_keyboard->Is_Down(Key_Down) || m_keyboard->Is_Down(Key_S)))
        target = -1.0f;
    // Covers 3% of the remaining gap in a step, whatever dt is. From 0.08 towards 1.0 the first
    // step gives 0.08 + 0.92 * 0.03 = 0.1076.
    m_speed += (target - m_speed) * 0.03f;
    m_position += m_speed * dt;
    // Lines stand 0.1 apart. With 100 lines the screen leaves once the position passes 11.0, when
    // the last line, index 99, is at 11.0 - 9.9 = 1.1.
    if (m_position - 1.0f > 0.1f * float(m_lines.size())) {
        Leave();
        return;
    }
    // Scrolling back stops at the starting position, so the list cannot be pushed out of sight
    // below.
    m_position = std::max(m_position, -1.05f);
    if (navigator.Back_Pressed() || navigator.Accept_Pressed())
        Leave();
}

void Screen_Credits::Display(float dt)
{
    Menu_Screen::Display(dt);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Credit_Line& line = m_lines[i];
        const float size = line.header ? 0.15f : 0.1f;
        const float y = m_position - 0.1f * float(i);
        // f is how far the line has faded, 0 being fully visible. At the top it rises from 0 to 1
        // between y 1.2 and 1.22, so 1.21 gives about a half; at the bottom it does so between
        // -2.0 and -2.02.
        const float f = y > 0.0f ? std::clamp((y - 1.2f) * 50.00005f, 0.0f, 1.0f)
                                 : 1.0f - std::clamp((y + 2.02f) * 50.00005f, 0.0f, 1.0f);
        // Blank lines draw nothing, yet they keep their index and thereby their gap.
        if (1.0f - f <= 0.0f || line.column_count == 0)
            continue;
        const float sizes[2] = {size, size};
        Text_Color colour = Text_Color::Default;
        colour.a *= 1.0f - f;
        for (s32 j = 0; j < line.column_count; ++j) {
            float x = 0.0f;
            s32 align = 1;
            // Both header kinds set small_header and stay at x 0. Ordinary columns stand 0.06 to
            // either side of 0.35, at 0.29 and 0.41, with different alignments.
            if (!line.small_header) {
                x = j == 0 ? 0.35f - 0.06f : 0.35f + 0.06f;
                align = j == 0 ? 2 : 0;
            }
            const float position[2] = {x, y};
            m_gui.Draw_Free_Text(line.columns[j].C_Str(), position, sizes, colour, align, 8);
        }
    }
}

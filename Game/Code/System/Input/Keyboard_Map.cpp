// The 13 keyboard bindings of pad 0 and their file "KeyboardMap.ini".
#include "System/Input/Controller.h"
#include "System/Input/Keyboard_Map.h"

#include "Core/Log.h"
#include "SDL_Platform/SDL_Platform.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace {

// Keeps two keys for each keyboard binding in g_bindings and answers queries from there, with the
// defaults in place until a file is loaded. Load_Keyboard_Map puts the defaults back, lays each
// line that Parse_Line accepts over them, and calls Save_Keyboard_Map when no file opens or a
// binding had no accepted line. Key names and scancodes convert through Named_Keys first, then
// through SDL's key layout. A binding's number is its row in Default_Bindings, and a key of 0
// means none.
struct Binding {
    const char* name;
    s32 keys[2];
};

// The row order is tied to the binding numbers in Get_Pad_Value_Key, where 4 means the "jump" row.
// Lines in the file are matched against these names, so a renamed row no longer picks up its old
// line.
constexpr Binding Default_Bindings[Keyboard_Binding_Count] = {
    {"move_left", {SDL_SCANCODE_A, SDL_SCANCODE_LEFT}},
    {"move_up", {SDL_SCANCODE_W, SDL_SCANCODE_UP}},
    {"move_right", {SDL_SCANCODE_D, SDL_SCANCODE_RIGHT}},
    {"move_down", {SDL_SCANCODE_S, SDL_SCANCODE_DOWN}},
    {"jump", {SDL_SCANCODE_SPACE, SDL_SCANCODE_RCTRL}},
    {"attack", {SDL_SCANCODE_J, SDL_SCANCODE_V}},
    {"swap_alignment", {SDL_SCANCODE_I, SDL_SCANCODE_F}},
    {"resurrect", {SDL_SCANCODE_U, SDL_SCANCODE_R}},
    {"smite", {SDL_SCANCODE_O, SDL_SCANCODE_G}},
    {"beam", {SDL_SCANCODE_K, SDL_SCANCODE_C}},
    {"shield", {SDL_SCANCODE_L, SDL_SCANCODE_X}},
    {"charge_attack", {SDL_SCANCODE_H, SDL_SCANCODE_B}},
    {"book", {SDL_SCANCODE_M, SDL_SCANCODE_Z}},
};

Binding g_bindings[Keyboard_Binding_Count] = {
    Default_Bindings[0], Default_Bindings[1], Default_Bindings[2],  Default_Bindings[3],
    Default_Bindings[4], Default_Bindings[5], Default_Bindings[6],  Default_Bindings[7],
    Default_Bindings[8], Default_Bindings[9], Default_Bindings[10], Default_Bindings[11],
    Default_Bindings[12],
};

struct Key_Name {
    const char* name;
    s32 scancode;
};

// Serves both directions, so a name written from here reads back as the same key. Case must match:
// "SPACE" is a key, "space" is not.
constexpr Key_Name Named_Keys[] = {
    {"LEFT", SDL_SCANCODE_LEFT},       {"UP", SDL_SCANCODE_UP},         {"RIGHT", SDL_SCANCODE_RIGHT},
    {"DOWN", SDL_SCANCODE_DOWN},       {"LSHIFT", SDL_SCANCODE_LSHIFT}, {"RSHIFT", SDL_SCANCODE_RSHIFT},
    {"LCONTROL", SDL_SCANCODE_LCTRL},  {"RCONTROL", SDL_SCANCODE_RCTRL}, {"LALT", SDL_SCANCODE_LALT},
    {"RALT", SDL_SCANCODE_RALT},       {"SPACE", SDL_SCANCODE_SPACE},   {"TAB", SDL_SCANCODE_TAB},
};

constexpr const char File_Name[] = "KeyboardMap.ini";
// Longer lines cannot be a binding; they are skipped rather than read in part.
constexpr std::size_t Max_Line_Length = 128;
// A bindings file is a few hundred bytes; more is not read.
constexpr std::size_t Max_File_Size = 16 * 1024;

// The scancode a key name stands for, 0 when the name is not a key.
s32 Scancode_From_Name(std::string_view name)
{
    for (const Key_Name& key : Named_Keys)
        if (name == key.name)
            return key.scancode;
    if (name.size() != 1 || !std::isgraph(static_cast<unsigned char>(name[0])))
        return 0;
    // SDL keycodes for letters are the lower-case characters, so "k" and "K" both find the K key.
    const SDL_Keycode keycode = std::tolower(static_cast<unsigned char>(name[0]));
    return SDL_GetScancodeFromKey(keycode);
}

// The name written for a scancode, empty when it has none that reads back.
std::string Name_From_Scancode(s32 scancode)
{
    for (const Key_Name& key : Named_Keys)
        if (key.scancode == scancode)
            return key.name;
    const SDL_Keycode keycode = SDL_GetKeyFromScancode(SDL_Scancode(scancode));
    // Keeps to the visible ASCII characters 0x21 to 0x7e; keys without a character, such as the
    // function keys, have keycodes outside this range.
    if (keycode <= 0x20 || keycode >= 0x7f)
        return {};
    return std::string(1, char(std::toupper(int(keycode))));
}

// Parses "name=key" or "name=key,key"; false (with the reason) when the line is not a binding.
bool Parse_Line(std::string_view line, s32& binding, s32 (&keys)[2], const char*& reason)
{
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        reason = "no '='";
        return false;
    }
    const std::string_view name = line.substr(0, equals);
    binding = -1;
    for (s32 i = 0; i < Keyboard_Binding_Count; ++i)
        if (name == Default_Bindings[i].name)
            binding = i;
    if (binding < 0) {
        reason = "unknown binding";
        return false;
    }
    std::string_view value = line.substr(equals + 1);
    // Only the first comma splits, so "jump=J,K,L" has "K,L" as its second name and is refused.
    const std::size_t comma = value.find(',');
    const std::string_view first = value.substr(0, comma);
    const std::string_view second = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
    keys[0] = Scancode_From_Name(first);
    // A line with one key clears the second slot: "jump=K" gives {K, 0} and drops the default
    // right Ctrl. "jump=K," is refused below, since a comma needs a key after it.
    keys[1] = comma == std::string_view::npos ? 0 : Scancode_From_Name(second);
    if (keys[0] == 0 || (comma != std::string_view::npos && keys[1] == 0)) {
        reason = "unknown key";
        return false;
    }
    return true;
}

std::FILE* Open_For_Reading()
{
    // A file in the working directory wins over the one in the preference folder, which is where
    // Save_Keyboard_Map writes. The caller closes the file and must handle null.
    if (std::FILE* file = std::fopen(File_Name, "rb"))
        return file;
    const std::string path = std::string(vzn::Get_Preference_Path()) + File_Name;
    return std::fopen(path.c_str(), "rb");
}

void Use_Defaults()
{
    for (s32 i = 0; i < Keyboard_Binding_Count; ++i)
        g_bindings[i] = Default_Bindings[i];
}

} // namespace

const char* Get_Keyboard_Binding_Name(s32 binding)
{
    return binding >= 0 && binding < Keyboard_Binding_Count ? Default_Bindings[binding].name : "";
}

s32 Get_Keyboard_Binding_Key(s32 binding, s32 key)
{
    if (binding < 0 || binding >= Keyboard_Binding_Count || key < 0 || key > 1)
        return 0;
    return g_bindings[binding].keys[key];
}

s32 Get_Pad_Value_Key(u32 value, Key_Use use)
{
    // As Pad_Controller::Poll reads the keyboard: bindings by pad value, fixed keys first.
    constexpr s32 None = -1;
    struct Source {
        s32 binding;
        s32 fixed;
    };
    // Indexed by pad value, so each row must stay in its place. For value 10, row {4,
    // SDL_SCANCODE_RETURN}, Key_Use::Play gives the first "jump" key, Space by default, and any
    // other use gives Return. Rows of {None, 0} give 0 either way.
    constexpr Source Sources[Controller_Value_Count] = {
        {1, 0},    {3, 0},    {0, 0},    {2, 0},    {None, SDL_SCANCODE_ESCAPE}, {12, 0},
        {None, SDL_SCANCODE_F}, {None, SDL_SCANCODE_R}, {10, 0}, {6, 0},
        {4, SDL_SCANCODE_RETURN}, {9, SDL_SCANCODE_ESCAPE}, {5, 0}, {8, 0},
        {None, 0}, {None, 0}, {None, 0}, {None, 0}, {11, 0}, {7, 0},
    };
    if (value >= Controller_Value_Count)
        return 0;
    const Source& source = Sources[value];
    // None is -1 and must be caught before it indexes g_bindings.
    const s32 bound = source.binding == None ? 0 : g_bindings[source.binding].keys[0];
    if (use == Key_Use::Play)
        return bound != 0 ? bound : source.fixed;
    return source.fixed != 0 ? source.fixed : bound;
}

const char* Get_Key_Display_Name(s32 scancode)
{
    if (scancode <= 0 || scancode >= SDL_NUM_SCANCODES)
        return "";
    if (scancode == SDL_SCANCODE_RETURN)
        return "Enter";
    if (scancode == SDL_SCANCODE_ESCAPE)
        return "Esc";
    return SDL_GetScancodeName(SDL_Scancode(scancode));
}

bool Is_Keyboard_Binding_Down(s32 binding, const Uint8* keys, int key_count)
{
    if (binding < 0 || binding >= Keyboard_Binding_Count || !keys)
        return false;
    for (s32 code : g_bindings[binding].keys)
        if (code > 0 && code < key_count && keys[code])
            return true;
    return false;
}

void Load_Keyboard_Map()
{
    // The defaults go in first so that a binding whose line is absent or refused still has keys,
    // also on a second load.
    Use_Defaults();
    std::FILE* file = Open_For_Reading();
    if (!file) {
        Save_Keyboard_Map();
        return;
    }
    std::string text(Max_File_Size, '\0');
    text.resize(std::fread(text.data(), 1, Max_File_Size, file));
    const bool cut = std::fgetc(file) != EOF;
    std::fclose(file);
    if (cut) {
        JQZ_LOG_WARNING("%s: only the first %u bytes are read", File_Name, u32(Max_File_Size));
        // The line the limit cuts through is left out whole: "jump=RCONTROL" cut after "jump=R"
        // would otherwise bind R.
        const std::size_t last_line_end = text.rfind('\n');
        // Without a line end nothing is kept; every binding then stays at its default and the map
        // is saved again.
        text.resize(last_line_end == std::string::npos ? 0 : last_line_end + 1);
    }

    bool taken[Keyboard_Binding_Count] = {};
    u32 line_number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        ++line_number;
        // The file is opened in binary, so a CRLF line still has its '\r', which would make the
        // last key name unknown.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        if (line.size() > Max_Line_Length) {
            JQZ_LOG_WARNING("%s: line %u is too long and is ignored", File_Name, line_number);
            continue;
        }
        s32 binding = -1;
        s32 keys[2] = {};
        const char* reason = "";
        if (!Parse_Line(line, binding, keys, reason)) {
            JQZ_LOG_WARNING("%s: line %u is ignored (%s)", File_Name, line_number, reason);
            continue;
        }
        // Both slots are replaced together, and when a binding appears twice the later accepted
        // line wins.
        g_bindings[binding].keys[0] = keys[0];
        g_bindings[binding].keys[1] = keys[1];
        taken[binding] = true;
    }
    // One binding without an accepted line is enough to write the whole map out, with defaults in
    // the gaps.
    for (bool t : taken) {
        if (!t) {
            Save_Keyboard_Map();
            break;
        }
    }
}

void Save_Keyboard_Map()
{
    const char* folder = vzn::Get_Preference_Path();
    if (!folder[0])
        return;
    const std::string path = std::string(folder) + File_Name;
    // Writing goes to a second file first, so a failure part way leaves the existing map as it
    // was.
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        JQZ_LOG_WARNING("%s: cannot be written", File_Name);
        return;
    }
    bool ok = true;
    for (const Binding& binding : g_bindings) {
        std::string line = std::string(binding.name) + "=";
        if (binding.keys[0] != 0)
            line += Name_From_Scancode(binding.keys[0]);
        // No comma is written for an empty second slot, since Parse_Line refuses a comma with
        // nothing after it.
        if (binding.keys[1] != 0)
            line += "," + Name_From_Scancode(binding.keys[1]);
        line += "\n";
        ok &= std::fputs(line.c_str(), file) >= 0;
    }
    // fclose writes out what is still buffered, so a full disk may show only here; it has to
    // succeed before the rename is tried.
    ok &= std::fclose(file) == 0;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        JQZ_LOG_WARNING("%s: cannot be written", File_Name);
        std::remove(temporary.c_str());
    }
}

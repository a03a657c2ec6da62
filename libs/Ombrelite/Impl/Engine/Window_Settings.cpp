// Reading and writing "settings.cfg" (and converting the older "window_pos.cfg").
#include "Engine/Window_Settings.h"

#include "String/String.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_ORVO::s32;
using JQZ_ORVO::s64;
using JQZ_ORVO::u32;

namespace {

bool g_save_window_rect = true;
s32 g_step_hash_interval = Settings_Default_Step_Hash_Interval;
bool g_fullscreen_at_start = false;

// One output of a line format: a number or the flag word.
struct Field {
    s32* number;
    char* word; // 32 bytes
};

bool Is_Space(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

// Matches format at text the way formatted reading does: white space matches any run (also none),
// %d a decimal number (kept when read even if a later part fails), %s a word of at most 31 characters
// (a longer word is cut; its rest is skipped). Returns the end of the match, or null on a mismatch.
const char* Match_Format(const char* text, const char* format, const Field* fields)
{
    const char* p = text;
    for (const char* f = format; *f != 0; ++f) {
        if (Is_Space(*f)) {
            while (Is_Space(*p))
                ++p;
            continue;
        }
        if (f[0] == '%' && f[1] == 'd') {
            ++f;
            while (Is_Space(*p))
                ++p;
            const char* q = p;
            bool negative = false;
            if (*q == '-' || *q == '+')
                negative = *q++ == '-';
            if (!isdigit(static_cast<unsigned char>(*q)))
                return nullptr;
            s64 value = 0;
            while (isdigit(static_cast<unsigned char>(*q))) {
                // Overlong numbers saturate instead of overflowing.
                if (value < (s64)1 << 40)
                    value = value * 10 + (*q - '0');
                ++q;
            }
            if (negative)
                value = -value;
            if (value > INT_MAX)
                value = INT_MAX;
            if (value < INT_MIN)
                value = INT_MIN;
            *fields->number = static_cast<s32>(value);
            ++fields;
            p = q;
            continue;
        }
        if (f[0] == '%' && f[1] == 's') {
            ++f;
            while (Is_Space(*p))
                ++p;
            if (*p == 0)
                return nullptr;
            u32 n = 0;
            while (*p != 0 && !Is_Space(*p)) {
                if (n < 31)
                    fields->word[n++] = *p;
                ++p;
            }
            fields->word[n] = 0;
            ++fields;
            continue;
        }
        if (*p != *f)
            return nullptr;
        ++p;
    }
    return p;
}

// Advances text past a matched line; leaves it where it was otherwise.
void Match_Line(const char*& text, const char* format, const Field* fields)
{
    if (const char* end = Match_Format(text, format, fields))
        text = end;
}

} // namespace

void Parse_Settings_Text(const char* text, Window_Settings& s, char (&flag_word)[32])
{
    const char* p = text;
    const Field main_fields[] = {{&s.main_x, nullptr}, {&s.main_y, nullptr}, {&s.main_width, nullptr},
                                 {&s.main_height, nullptr}};
    Match_Line(p, "main loc %d, %d size %d x %d\n", main_fields);
    const Field cons_fields[] = {{&s.console_x, nullptr}, {&s.console_y, nullptr},
                                 {&s.console_width, nullptr}, {&s.console_height, nullptr}};
    Match_Line(p, "cons loc %d, %d size %d x %d\n", cons_fields);
    const Field word_field[] = {{nullptr, flag_word}};
    Match_Line(p, "fullscreen %s\n", word_field);
    s.fullscreen = strcasecmp(flag_word, "true") == 0;
    Match_Line(p, "vsync %s\n", word_field);
    s.vsync = strcasecmp(flag_word, "false") != 0;
    Match_Line(p, "rumble %s\n", word_field);
    s.rumble = strcasecmp(flag_word, "false") != 0;
    const Field quality_field[] = {{&s.graphics_quality, nullptr}};
    Match_Line(p, "graphics_quality %d\n", quality_field);
    if (static_cast<u32>(s.graphics_quality) > 3)
        s.graphics_quality = 2;
    const Field interval_field[] = {{&s.step_hash_interval, nullptr}};
    Match_Line(p, "step_hash_interval %d\n", interval_field);
    if (s.step_hash_interval < 1 || s.step_hash_interval > 3600)
        s.step_hash_interval = Settings_Default_Step_Hash_Interval;
}

void Format_Settings_Text(const Window_Settings& s, char* out, u32 size)
{
    snprintf(out, size,
             "main loc %d, %d size %d x %d\n"
             "cons loc %d, %d size %d x %d\n"
             "fullscreen %s\n"
             "vsync %s\n"
             "rumble %s\n"
             "graphics_quality %d\n",
             s.main_x, s.main_y, s.main_width, s.main_height, s.console_x, s.console_y, s.console_width,
             s.console_height, s.fullscreen ? "true" : "false", s.vsync ? "true" : "false",
             s.rumble ? "true" : "false", s.graphics_quality);
    if (s.step_hash_interval != Settings_Default_Step_Hash_Interval) {
        const size_t used = strlen(out);
        if (used < size)
            snprintf(out + used, size - used, "step_hash_interval %d\n", s.step_hash_interval);
    }
}

namespace {

JQZ_ORVO::String Path_In(const char* folder, const char* name)
{
    JQZ_ORVO::String path(folder != nullptr ? folder : "");
    path.Append(name);
    return path;
}

// Reads the file at path into settings; false when it cannot be opened.
bool Read_Settings_Text_File(const char* path, Window_Settings& settings)
{
    FILE* file = fopen(path, "rb");
    if (file == nullptr)
        return false;
    char text[Settings_File_Max_Size + 1];
    size_t length = fread(text, 1, Settings_File_Max_Size, file);
    fclose(file);
    text[length] = 0;
    // A zero byte ends the text as it would end formatted reading.
    char flag_word[32] = {};
    Parse_Settings_Text(text, settings, flag_word);
    return true;
}

// Writes through a temporary file so that a crash or a full disk never leaves half a file.
void Write_Settings_Text_File(const char* folder, const Window_Settings& settings)
{
    char text[512];
    Format_Settings_Text(settings, text, sizeof(text));
    JQZ_ORVO::String path = Path_In(folder, "settings.cfg");
    JQZ_ORVO::String temp = Path_In(folder, "settings.cfg.tmp");
    FILE* file = fopen(temp.C_Str(), "wb");
    if (file == nullptr)
        return;
    size_t length = strlen(text);
    bool written = fwrite(text, 1, length, file) == length;
    written = fclose(file) == 0 && written;
    if (!written || rename(temp.C_Str(), path.C_Str()) != 0)
        remove(temp.C_Str());
}

} // namespace

void Read_Settings_From(const char* folder, const Settings_Display& display, Window_Settings& out)
{
    out = Window_Settings();
    out.main_width = display.current_width;
    out.main_height = display.current_height;
    out.fullscreen = true;
    out.vsync = true;
    out.rumble = true;
    out.graphics_quality = 2;

    JQZ_ORVO::String old_path = Path_In(folder, "window_pos.cfg");
    if (Read_Settings_Text_File(old_path.C_Str(), out)) {
        out.graphics_quality = 2;
        out.rumble = true;
        Write_Settings_To(folder, out);
        remove(old_path.C_Str());
    }
    JQZ_ORVO::String path = Path_In(folder, "settings.cfg");
    Read_Settings_Text_File(path.C_Str(), out);

    // A size no window can have is as good as unread: the display's size instead of a failed start.
    if (out.main_width < 1 || out.main_width > Settings_Max_Window_Size || out.main_height < 1 ||
        out.main_height > Settings_Max_Window_Size) {
        out.main_width = display.current_width;
        out.main_height = display.current_height;
    }

    // Compared in 64 bits: a hostile file must not overflow the sums.
    const s64 x = out.main_x, y = out.main_y, w = out.main_width, h = out.main_height;
    if (x + w > display.desktop_width)
        out.main_x = Window_Pos_Centred;
    if (y + h > display.desktop_height)
        out.main_y = Window_Pos_Centred;
    if (out.main_x < 0)
        out.main_x = Window_Pos_Centred;
    if (out.main_y < 16)
        out.main_y = Window_Pos_Centred;

    if (out.fullscreen &&
        (display.is_display_mode == nullptr || !display.is_display_mode(out.main_width, out.main_height))) {
        if (out.main_width > display.desktop_width)
            out.main_width = display.desktop_width;
        if (out.main_height > display.desktop_height)
            out.main_height = display.desktop_height;
    }
}

void Write_Settings_To(const char* folder, const Window_Settings& settings)
{
    if (!g_save_window_rect)
        return;
    Write_Settings_Text_File(folder, settings);
}

bool Get_Save_Window_Rect() { return g_save_window_rect; }
void Set_Save_Window_Rect(bool save) { g_save_window_rect = save; }
s32 Get_Step_Hash_Interval() { return g_step_hash_interval; }
void Set_Step_Hash_Interval(s32 interval) { g_step_hash_interval = interval; }
bool Get_Fullscreen_At_Start() { return g_fullscreen_at_start; }
void Set_Fullscreen_At_Start(bool fullscreen) { g_fullscreen_at_start = fullscreen; }

} // namespace JQZ_Ombrelite_Jul_2007

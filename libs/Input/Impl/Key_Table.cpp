// The scancode-to-key-code table, built on first use.
#include "Input/Key_Codes.h"

namespace JQZ_Pivrex_Sep_2002 {

using JQZ_ORVO::s16;
using JQZ_ORVO::s32;

namespace {

// Maps scancodes 0 to 255 to the library's key codes, with -1 for those that have none. The
// constructor fills every entry with -1 before setting the known ones, and Translate_Scancode
// builds the table on its first call and only reads it afterwards.
struct Key_Table {
    s16 entries[256];

    Key_Table()
    {
        for (s16& entry : entries)
            entry = -1;
        // Zero follows nine in scancode order (30 is 1, 38 is 9, 39 is 0), so it cannot join the
        // loop below.
        entries[39] = 0; // digit 0
        for (int i = 1; i <= 9; ++i)
            entries[29 + i] = s16(i); // digits 1-9: scancodes 30-38
        for (int i = 0; i < 26; ++i)
            entries[4 + i] = s16(Key_A + i); // letters: scancodes 4-29
        entries[225] = Key_Shift;
        entries[229] = Key_Shift;
        entries[224] = Key_Control;
        entries[226] = Key_Alt;
        entries[40] = Key_Return;
        entries[44] = Key_Space;
        entries[42] = Key_Backspace;
        entries[76] = Key_Delete;
        entries[82] = Key_Up;
        entries[81] = Key_Down;
        entries[80] = Key_Left;
        entries[79] = Key_Right;
        // Two scancodes may share a key code, so a key code does not tell which physical key was
        // used.
        entries[86] = Key_Minus;
        entries[45] = Key_Minus;
        entries[87] = Key_Plus;
        entries[55] = Key_Period;
        for (int i = 0; i < 12; ++i)
            entries[58 + i] = s16(Key_F1 + i); // F1-F12: scancodes 58-69
    }
};

} // namespace

s32 Translate_Scancode(s32 scancode)
{
    static const Key_Table table;
    if (scancode < 0 || scancode > 255)
        return -1;
    return table.entries[scancode];
}

} // namespace JQZ_Pivrex_Sep_2002

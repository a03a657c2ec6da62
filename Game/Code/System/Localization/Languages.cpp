// Language choice from the online platform's language or the user's locale, and switching.
#include "System/Localization/Languages.h"

#include "Core/Log.h"
#include "Online/Online_Interfaces.h"

#include <cstdlib>
#include <cstring>

namespace Languages {

using JQZ_ORVO::s32;

const Language_Row g_language_table[Language_Count] = {
    {6, 7, "german"}, {7, 9, "english"}, {8, 10, "spanish"}, {9, 12, "french"}, {10, 16, "italian"},
};

namespace {

// An index into g_language_table, not a key or a language id: 0 is German, with key 6 and id 7.
s32 g_current_language = 0;

// The online names in the order they are compared, with the language ids they select.
const struct {
    const char* name;
    s32 id;
} g_online_names[] = {{"english", 9}, {"french", 12}, {"italian", 16}, {"german", 7}, {"spanish", 10}};

// ISO 639-1 codes of the locale and their primary language ids.
const struct {
    char code[3];
    s32 id;
} g_locale_codes[] = {
    {"de", 7}, {"en", 9}, {"es", 10}, {"fr", 12}, {"it", 16}, {"ja", 17}, {"nl", 19}, {"pt", 22}, {"ru", 25}, {"sv", 29},
};

} // namespace

void Set_Language(s32 index)
{
    if (index < 0 || index >= Language_Count)
        return;
    g_current_language = index;
    L10n::Tag_DB::Set_Language(g_language_table[index].key);
}

s32 Get_Language() { return g_current_language; }

void Cycle_Language(s32 delta)
{
    // In C++ % keeps the sign of the dividend, so 5 is added before the second %: from index 0
    // with delta -1, -1 becomes 4.
    Set_Language(((g_current_language + delta) % Language_Count + Language_Count) % Language_Count);
}

void Debug_Next_Language()
{
    JQZ_LOG("Debug changing language to next");
    Cycle_Language(1);
}

s32 Find_Language_Index(s32 key)
{
    for (s32 i = 0; i < Language_Count; ++i)
        if (g_language_table[i].key == key)
            return i;
    // An unknown key falls back to the first row, German, and not to English.
    return 0;
}

s32 Locale_Language_Id(const char* locale)
{
    if (!locale || std::strlen(locale) < 2)
        return 0;
    // The length test above makes index 2 readable, if only as the terminator. A third letter is
    // refused, so "fra" gives 0 while "fr" and "fr_CA" give 12.
    const char next = locale[2];
    if (next != 0 && next != '_' && next != '.' && next != '@')
        return 0;
    // Some codes name languages without a row in g_language_table: "ja" gives 17, and
    // Detect_Language then ends at English.
    for (const auto& row : g_locale_codes)
        if (locale[0] == row.code[0] && locale[1] == row.code[1])
            return row.id;
    return 0;
}

s32 Detect_Language(const char* online_language, const char* locale)
{
    // The locale's id is the starting value, and only a known online name replaces it. With
    // "dutch" and "fr_FR" the id stays 12, which gives index 3.
    s32 id = Locale_Language_Id(locale);
    if (online_language) {
        for (const auto& row : g_online_names) {
            if (std::strcmp(online_language, row.name) == 0) {
                id = row.id;
                break;
            }
        }
    }
    for (const Language_Row& row : g_language_table)
        if (row.system_id == id)
            return Find_Language_Index(row.key);
    return Find_Language_Index(7);
}

s32 Detect_System_Language()
{
    const char* locale = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // An empty variable counts as unset, but any other value ends the search: with LC_ALL "C"
        // and LANG "de_DE" the locale is "C", which has no language id.
        if (value && *value) {
            locale = value;
            break;
        }
    }
    ISteamApps* apps = SteamApps();
    return Detect_Language(apps ? apps->GetCurrentGameLanguage() : nullptr, locale);
}

void Select_System_Language() { Set_Language(Detect_System_Language()); }

void Load_Language_Texts(Language_Block_Source& source)
{
    // The block is passed on without a test, so a language that has none is still registered, with
    // an empty pointer.
    for (const Language_Row& row : g_language_table)
        L10n::Tag_DB::Add_Language_Block(row.key, source.Get_Language_Block(row.key));
}

} // namespace Languages

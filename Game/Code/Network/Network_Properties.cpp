// Network_Properties: values go to text with stream formatting and come back with stream extraction.
#include "Network/Network_Properties.h"

#include "Exceptions/Assert.h"

#include <sstream>
#include <string>

using namespace JQZ_ORVO;

namespace {

struct Key_Name {
    const char* m_name;
    bool m_lobby_data;
};

// Rows are looked up by key value, so their order must follow Network_Property_Key; a row left out
// would shift those after it and leave the last name null.
constexpr Key_Name Key_Names[npk_count] = {
    {"user_index", false},   {"user_name", false},     {"invited", false},   {"search_start", false},
    {"search_count", false}, {"public_slots", true},   {"private_slots", true}, {"game_mode", true},
    {"game_level", true},    {"is_new_game", true},    {"arcade_chapter", true},
};

template <class T>
String To_Text(T value)
{
    std::ostringstream stream;
    stream << value;
    return String(stream.str().c_str());
}

// Leading whitespace is skipped and anything after the value is left unread; only a failed
// extraction (no number, out of range) fails.
template <class T>
bool From_Text(const String& text, T& out)
{
    std::istringstream stream(std::string(text.C_Str(), text.Length()));
    // For a bool, extraction accepts only the numbers 0 and 1, so the text "2" fails.
    stream >> out;
    return !stream.fail();
}

void Report_Missing()
{
    Report_Assertion("Code\\Network\\Network_Properties", __LINE__, "success. ",
                     "Key not found from properties, FAIL! Use Try_Get_... if failing is not an option.");
}

} // namespace

const char* Network_Properties::Get_Key_Name(s32 key)
{
    // The range check comes before the index, so key -1 or 11 gives null instead of reading
    // outside the table.
    return key >= 0 && key < npk_count ? Key_Names[key].m_name : nullptr;
}

bool Network_Properties::Is_Lobby_Key(s32 key) { return key >= 0 && key < npk_count && Key_Names[key].m_lobby_data; }

void Network_Properties::Set_Int(s32 key, s32 value) { m_map[key] = To_Text(value); }
void Network_Properties::Set_Unsigned(s32 key, u32 value) { m_map[key] = To_Text(value); }
// Written as digits because From_Text reads a bool without boolalpha, where the word "true" would
// fail.
void Network_Properties::Set_Bool(s32 key, bool value) { m_map[key] = String(value ? "1" : "0"); }
void Network_Properties::Set_Text(s32 key, const String& value) { m_map[key] = value; }
void Network_Properties::Remove(s32 key) { m_map.erase(key); }

bool Network_Properties::Try_Get_Int(s32 key, s32& out) const
{
    const auto it = m_map.find(key);
    // A missing key short-circuits and leaves out untouched, while a failed conversion may
    // overwrite it: "3000000000" fails here but sets out to 2147483647.
    return it != m_map.end() && From_Text(it->second, out);
}

bool Network_Properties::Try_Get_Unsigned(s32 key, u32& out) const
{
    const auto it = m_map.find(key);
    return it != m_map.end() && From_Text(it->second, out);
}

bool Network_Properties::Try_Get_Bool(s32 key, bool& out) const
{
    const auto it = m_map.find(key);
    return it != m_map.end() && From_Text(it->second, out);
}

bool Network_Properties::Try_Get_Text(s32 key, String& out) const
{
    const auto it = m_map.find(key);
    if (it == m_map.end())
        return false;
    // No conversion takes place, so a key set with Set_Unsigned(key, 3) comes back as "3".
    out = it->second;
    return true;
}

s32 Network_Properties::Get_Int(s32 key) const
{
    s32 value = 0;
    if (!Try_Get_Int(key, value)) {
        Report_Missing();
        // The literal 0 is returned rather than value, which a failed out-of-range extraction may
        // have set to an s32 limit.
        return 0;
    }
    return value;
}

u32 Network_Properties::Get_Unsigned(s32 key) const
{
    u32 value = 0;
    if (!Try_Get_Unsigned(key, value)) {
        Report_Missing();
        return 0;
    }
    return value;
}

bool Network_Properties::Get_Bool(s32 key) const
{
    bool value = false;
    if (!Try_Get_Bool(key, value)) {
        Report_Missing();
        return false;
    }
    return value;
}

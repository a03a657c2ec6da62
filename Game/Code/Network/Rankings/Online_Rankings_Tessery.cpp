// Online_Rankings_Tessery: each board is a pair of text ids {board text, category text}.
#include "Network/Rankings/Online_Rankings_Tessery.h"

#include "Containers/Vector.h"
#include "Localization/Tag_DB.h"
#include "Network/Rankings/Online_Rankings.h"
#include "String/String.h"
#include "System/Localization/Localization_Ids.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace JQZ_ORVO;

namespace {

// Builds leaderboard titles from pairs of localized texts and registers all boards under those
// titles. A board index picks a pair, both texts are looked up in the wanted language, and the
// result is joined as category, colon, board. Titles for display follow the current language,
// while registration uses one fixed language. The returned titles live in static buffers and last
// until the next call of the same function.
struct Board_Texts {
    const char* board;
    const char* category;
};

// The position in this table is the board index used for registration, uploads and downloads.
// Chapter texts appear twice, and only the category tells them apart: chapter_name_1 is board 5
// for single and board 10 for coop.
const Board_Texts g_boards[Leaderboard_Count] = {
    {"level_name_challenge_room_4", "leaderboard_name_challenge"},
    {"level_name_challenge_room_2", "leaderboard_name_challenge"},
    {"level_name_challenge_room_1", "leaderboard_name_challenge"},
    {"level_name_challenge_room_5", "leaderboard_name_challenge"},
    {"level_name_challenge_room_3", "leaderboard_name_challenge"},
    {"chapter_name_1", "leaderboard_name_arcade_single"},
    {"chapter_name_2", "leaderboard_name_arcade_single"},
    {"chapter_name_3", "leaderboard_name_arcade_single"},
    {"chapter_name_4", "leaderboard_name_arcade_single"},
    {"chapter_name_5", "leaderboard_name_arcade_single"},
    {"chapter_name_1", "leaderboard_name_arcade_coop"},
    {"chapter_name_2", "leaderboard_name_arcade_coop"},
    {"chapter_name_3", "leaderboard_name_arcade_coop"},
    {"chapter_name_4", "leaderboard_name_arcade_coop"},
    {"chapter_name_5", "leaderboard_name_arcade_coop"},
};

// Two buffers, so that asking for a title in a given language does not overwrite one fetched for
// the current language.
char g_title[256];
char g_title_in_language[256];

// language < 0: the current language.
const char* Text(const char* name, s32 language)
{
    const s32 id = Localization_Ids::Find_String_Id(name);
    if (id < 0)
        return "";
    const char* text = language < 0 ? L10n::Tag_DB::Get_Text(u32(id), true)
                                    : L10n::Tag_DB::Get_Text_In_Language(language, u32(id), true);
    return text != nullptr ? text : "";
}

const char* Title(char (&buffer)[256], s32 board, s32 language)
{
    if (board < 0 || board >= Leaderboard_Count) {
        buffer[0] = 0;
        return buffer;
    }
    // The category is copied first: the formatted texts share one buffer of the tag database.
    std::string title = Text(g_boards[board].category, language);
    title += ": ";
    title += Text(g_boards[board].board, language);
    // One byte is kept for the ending zero: a title of 300 bytes is cut to 255, a shorter one is
    // copied whole.
    const size_t length = std::min(title.size(), sizeof(buffer) - 1);
    std::memcpy(buffer, title.data(), length);
    buffer[length] = 0;
    return buffer;
}

} // namespace

const char* Get_Leaderboard_Title(s32 board) { return Title(g_title, board, -1); }

const char* Get_Leaderboard_Title_In_Language(s32 board, s32 language)
{
    return Title(g_title_in_language, board, language);
}

void Register_Leaderboards()
{
    Online_Rankings* rankings = Online_Rankings::Instance();
    if (rankings == nullptr)
        return;
    Vector<String> names;
    // The names must come out in index order, since name i becomes board i. The fixed language
    // matters because the platform finds boards by name: with the player's own language, each
    // language would get separate boards.
    for (s32 board = 0; board < Leaderboard_Count; ++board)
        names.Append(String(Get_Leaderboard_Title_In_Language(board, Leaderboard_Name_Language)));
    rankings->Register_Boards(names);
}

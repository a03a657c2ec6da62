// Online_Presence: the playing text names the mode and the place; the texts come from the data.
#include "Network/Session/Online_Presence.h"

#include "Core/Log.h"
#include "Localization/Tag_DB.h"
#include "Online/Online_Interfaces.h"
#include "String/String.h"
#include "System/Localization/Localization_Ids.h"

#include <cstring>

using namespace JQZ_ORVO;

namespace {

s32 Text_Id(const char* name) { return Localization_Ids::Find_String_Id(name); }

// -1 (no text) lies outside the table: the tag database gives its missing-text marker.
String Text(s32 text_id) { return String(L10n::Tag_DB::Get_Text(static_cast<u32>(text_id), true)); }

s32 Playing_Format_Id(const Online_Presence_Game& game)
{
    switch (game.m_mode) {
    case Online_Presence_Game::mode_story:
        return Text_Id(game.m_coop ? "online_presence_playing_story_mp" : "online_presence_playing_story_sp");
    case Online_Presence_Game::mode_arcade:
        return Text_Id(game.m_coop ? "online_presence_playing_arcade_mp" : "online_presence_playing_arcade_sp");
    case Online_Presence_Game::mode_challenge:
        return Text_Id("online_presence_playing_challenge_mp");
    default:
        return -1;
    }
}

// Longer texts are cut between characters; the rest of the buffer stays zero.
void Fill(const String& text, char (&out)[Online_Presence_Text_Size])
{
    std::memset(out, 0, sizeof(out));
    u32 length = text.Length();
    if (length > Online_Presence_Text_Size - 1) {
        length = Online_Presence_Text_Size - 1;
        while (length > 0 && (static_cast<u8>(text.At(length)) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(out, text.C_Str(), length);
}

// The format comes from the text data and is never handed to printf: its first "%s" takes the
// place, "%%" is a percent sign, anything else is copied as it stands.
String Substitute(const String& format, const String& place)
{
    String text;
    bool substituted = false;
    for (const char* p = format.C_Str(); *p; ++p) {
        if (p[0] == '%' && p[1] == '%') {
            text.Append("%");
            ++p;
        } else if (p[0] == '%' && p[1] == 's' && !substituted) {
            text.Append(place);
            substituted = true;
            ++p;
        } else {
            const char c[2] = {*p, 0};
            text.Append(c);
        }
    }
    return text;
}

} // namespace

bool Format_Online_Presence(u32 kind, const Online_Presence_Game* game, char (&out)[Online_Presence_Text_Size])
{
    const char* simple = nullptr;
    switch (kind) {
    case Online_Presence_Idle: simple = "online_presence_idle"; break;
    case Online_Presence_Title: simple = "online_presence_title"; break;
    case Online_Presence_Menu: simple = "online_presence_menu"; break;
    case Online_Presence_Lobby: simple = "online_presence_lobby"; break;
    case Online_Presence_Playing: break;
    default: return false;
    }
    if (simple != nullptr) {
        Fill(Text(Text_Id(simple)), out);
        return true;
    }
    const Online_Presence_Game none;
    const Online_Presence_Game& playing = game != nullptr ? *game : none;
    // Each text is copied before the next is asked for: the database reuses one buffer.
    const String format = Text(Playing_Format_Id(playing));
    const String place = Text(playing.m_place_text_id);
    Fill(Substitute(format, place), out);
    return true;
}

void Set_Online_Presence(u32 kind, const Online_Presence_Game* game)
{
    JQZ_LOG("Online presence to %d.", static_cast<s32>(kind));
    char text[Online_Presence_Text_Size];
    if (!Format_Online_Presence(kind, game, text))
        return;
    ISteamFriends* friends = SteamFriends();
    if (friends != nullptr && !friends->SetRichPresence("status", text))
        JQZ_LOG_WARNING("Online presence: the platform did not take the status text.");
}

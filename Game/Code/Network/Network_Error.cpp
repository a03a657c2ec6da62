// Network_Error: the texts of the codes.
#include "Network/Network_Error.h"

#include "Localization/Tag_DB.h"
#include "System/Localization/Localization_Ids.h"

using namespace JQZ_ORVO;

namespace {

// The text names by code; null where a code has no text.
constexpr const char* Text_Names[] = {
    "ne_ok_xb",
    "ne_err_xb",
    "ne_initialization_xb",
    "ne_initialization_platform_xb",
    "ne_join_xb",
    "ne_join_start_xb",
    "ne_join_end_xb",
    "ne_join_platform_xb",
    "ne_join_start_platform_xb",
    "ne_join_end_platform_xb",
    "ne_join_illegal_xb",
    "ne_find_xb",
    "ne_find_start_xb",
    "ne_find_end_xb",
    "ne_find_platform_xb",
    "ne_find_start_platform_xb",
    "ne_find_end_platform_xb",
    "ne_create_xb",
    "ne_create_start_xb",
    "ne_create_end_xb",
    "ne_create_platform_xb",
    "ne_create_start_platform_xb",
    "ne_create_end_platform_xb",
    "ne_host_left_xb",
    "ne_client_left_xb",
    "ne_player_left_xb",
    "ne_start_game_xb",
    "ne_player_disconnected_xb",
    "ne_host_disconnected_xb",
    "ne_client_disconnected_xb",
    "ne_game_not_available_xb",
    "ne_game_full_xb",
    "ne_timeout_xb",
    "ne_synchronize_xb",
    "ne_not_online_xb",
    "ne_disconnected_xb",
    "ne_user_not_signed_in_steam",
    "ne_user_signed_out_xb",
    "ne_user_info_xb",
    "ne_privileges_steam",
    "ne_connection_lost_steam",
    "ne_cable_not_connected_xb",
    nullptr,
    nullptr,
    nullptr,
    "ne_create_start_platform_steam",
    "ne_find_start_platform_steam",
    "ne_initialization_platform_steam",
    "ne_join_platform_steam",
    "ne_join_start_platform_steam",
    "ne_start_game_steam",
};
constexpr u32 Text_Name_Count = sizeof(Text_Names) / sizeof(Text_Names[0]);
static_assert(Text_Name_Count == 51, "codes 0 to 50 have a row");

} // namespace

const char* Network_Error::Get_Name() const
{
    return m_code < Text_Name_Count ? Text_Names[m_code] : nullptr;
}

s32 Network_Error::Get_Text_Id() const
{
    // The string ids are found once by name: the table cannot then drift from the id list.
    static const auto ids = [] {
        struct Ids {
            s32 m_id[Text_Name_Count];
        } out;
        for (u32 code = 0; code < Text_Name_Count; ++code)
            out.m_id[code] = Text_Names[code] != nullptr ? Localization_Ids::Find_String_Id(Text_Names[code]) : -1;
        return out;
    }();
    return m_code < Text_Name_Count ? ids.m_id[m_code] : -1;
}

String Network_Error::Get_Text() const
{
    // -1 lies outside the table: the tag database answers its missing-text marker.
    return String(L10n::Tag_DB::Get_Text(static_cast<u32>(Get_Text_Id()), true));
}

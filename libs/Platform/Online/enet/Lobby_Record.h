// A lobby as its owner publishes it (file and control messages), with the checks other processes apply.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Base/Types.h"

/// Limits that keep untrusted lobby records small.
constexpr JQZ_ORVO::u32 k_lobby_max_members = 250;
constexpr size_t k_lobby_max_key = 255;
constexpr size_t k_lobby_max_value = 8192;
constexpr size_t k_lobby_max_data = 64;
constexpr size_t k_lobby_max_text = 1024 * 1024;

/// One lobby: who is in it, who owns it, its data.
struct Lobby_Record {
    JQZ_ORVO::u64 m_id = 0;
    JQZ_ORVO::u64 m_owner = 0;
    JQZ_ORVO::u32 m_type = 0;
    JQZ_ORVO::u32 m_limit = 0;
    JQZ_ORVO::u64 m_created = 0;
    std::vector<JQZ_ORVO::u64> m_members;
    std::vector<std::pair<std::string, std::string>> m_data;

    /// True when `user` is a member.
    bool Has_Member(JQZ_ORVO::u64 user) const;
    /// Removes `user`; true when it was a member.
    bool Remove_Member(JQZ_ORVO::u64 user);
    /// Value of `key`, or null.
    const std::string* Find_Data(const std::string& key) const;
    /// Sets `key`; false when the record would exceed its limits.
    bool Set_Data(const std::string& key, const std::string& value);
};

/// The record as text.
std::string Lobby_To_Text(const Lobby_Record& lobby);
/// Parses and checks a record; false (with a reason) when it is malformed or breaks a limit.
bool Lobby_From_Text(const std::string& text, Lobby_Record& lobby, std::string& reason);
/// Splits text into lines of space-separated words.
std::vector<std::vector<std::string>> Split_Records(const std::string& text);
/// "x" followed by the hex of the bytes (never an empty word).
std::string Encode_Word(const std::string& bytes);
/// Reverses `Encode_Word`.
bool Decode_Word(const std::string& word, std::string& bytes);

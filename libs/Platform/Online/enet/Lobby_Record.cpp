// Lobby records: text form and validation.
#include "Lobby_Record.h"

#include <algorithm>

#include "Online_Files.h"

using namespace JQZ_ORVO;

bool Lobby_Record::Has_Member(u64 user) const
{
    return std::find(m_members.begin(), m_members.end(), user) != m_members.end();
}

bool Lobby_Record::Remove_Member(u64 user)
{
    auto it = std::find(m_members.begin(), m_members.end(), user);
    if (it == m_members.end())
        return false;
    m_members.erase(it);
    return true;
}

const std::string* Lobby_Record::Find_Data(const std::string& key) const
{
    for (const auto& entry : m_data)
        if (entry.first == key)
            return &entry.second;
    return nullptr;
}

bool Lobby_Record::Set_Data(const std::string& key, const std::string& value)
{
    if (key.empty() || key.size() > k_lobby_max_key || value.size() > k_lobby_max_value)
        return false;
    for (auto& entry : m_data) {
        if (entry.first == key) {
            entry.second = value;
            return true;
        }
    }
    if (m_data.size() >= k_lobby_max_data)
        return false;
    m_data.emplace_back(key, value);
    return true;
}

std::string Encode_Word(const std::string& bytes) { return "x" + Online_Files::To_Hex(bytes); }

bool Decode_Word(const std::string& word, std::string& bytes)
{
    return !word.empty() && word[0] == 'x' && Online_Files::From_Hex(word.substr(1), bytes);
}

std::vector<std::vector<std::string>> Split_Records(const std::string& text)
{
    std::vector<std::vector<std::string>> lines(1);
    std::string word;
    for (size_t i = 0; i <= text.size(); ++i) {
        char c = i < text.size() ? text[i] : '\n';
        if (c == ' ' || c == '\n') {
            if (!word.empty())
                lines.back().push_back(word);
            word.clear();
            if (c == '\n' && !lines.back().empty())
                lines.emplace_back();
        } else {
            word += c;
        }
    }
    if (lines.back().empty())
        lines.pop_back();
    return lines;
}

std::string Lobby_To_Text(const Lobby_Record& lobby)
{
    std::string text = "tessery-lobby 1\n";
    text += "id " + std::to_string(lobby.m_id) + "\n";
    text += "owner " + std::to_string(lobby.m_owner) + "\n";
    text += "type " + std::to_string(lobby.m_type) + "\n";
    text += "limit " + std::to_string(lobby.m_limit) + "\n";
    text += "created " + std::to_string(lobby.m_created) + "\n";
    for (u64 member : lobby.m_members)
        text += "member " + std::to_string(member) + "\n";
    for (const auto& entry : lobby.m_data)
        text += "data " + Encode_Word(entry.first) + " " + Encode_Word(entry.second) + "\n";
    return text;
}

bool Lobby_From_Text(const std::string& text, Lobby_Record& lobby, std::string& reason)
{
    lobby = Lobby_Record();
    if (text.size() > k_lobby_max_text) {
        reason = "record too large";
        return false;
    }
    auto lines = Split_Records(text);
    if (lines.empty() || lines[0].size() != 2 || lines[0][0] != "tessery-lobby" || lines[0][1] != "1") {
        reason = "not a lobby record";
        return false;
    }
    bool have_id = false, have_owner = false, have_type = false, have_limit = false;
    for (size_t i = 1; i < lines.size(); ++i) {
        const auto& w = lines[i];
        u64 value = 0;
        if (w[0] == "data") {
            std::string key, data;
            if (w.size() != 3 || !Decode_Word(w[1], key) || !Decode_Word(w[2], data) || lobby.Find_Data(key) != nullptr ||
                !lobby.Set_Data(key, data)) {
                reason = "bad data entry";
                return false;
            }
            continue;
        }
        if (w.size() != 2 || !Online_Files::Parse_U64(w[1], value)) {
            reason = "bad line '" + w[0] + "'";
            return false;
        }
        if (w[0] == "id") {
            lobby.m_id = value;
            have_id = true;
        } else if (w[0] == "owner") {
            lobby.m_owner = value;
            have_owner = true;
        } else if (w[0] == "type" && value <= 3) {
            lobby.m_type = (u32)value;
            have_type = true;
        } else if (w[0] == "limit" && value >= 1 && value <= k_lobby_max_members) {
            lobby.m_limit = (u32)value;
            have_limit = true;
        } else if (w[0] == "created") {
            lobby.m_created = value;
        } else if (w[0] == "member" && value != 0 && !lobby.Has_Member(value) &&
                   lobby.m_members.size() < k_lobby_max_members) {
            lobby.m_members.push_back(value);
        } else {
            reason = "bad line '" + w[0] + "'";
            return false;
        }
    }
    if (!have_id || !have_owner || !have_type || !have_limit || lobby.m_id == 0) {
        reason = "missing fields";
        return false;
    }
    if (lobby.m_members.size() > lobby.m_limit || (lobby.m_owner != 0 && !lobby.Has_Member(lobby.m_owner))) {
        reason = "inconsistent members";
        return false;
    }
    return true;
}

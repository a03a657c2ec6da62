// Lobby records read from other processes: every malformed or over-limit record is refused with a reason.
#include <gtest/gtest.h>

#include "enet/Lobby_Record.h"

namespace {

const std::string k_head = "tessery-lobby 1\nid 7\nowner 5\ntype 2\nlimit 2\n";

TEST(Online_Lobby_Record, A_Record_Survives_Its_Text_Form)
{
    Lobby_Record lobby;
    lobby.m_id = 7;
    lobby.m_owner = 5;
    lobby.m_type = 2;
    lobby.m_limit = 2;
    lobby.m_members = {5, 6};
    ASSERT_TRUE(lobby.Set_Data("name", std::string("A's \n Lobby\0x", 14)));
    Lobby_Record read;
    std::string reason;
    ASSERT_TRUE(Lobby_From_Text(Lobby_To_Text(lobby), read, reason)) << reason;
    EXPECT_EQ(read.m_members, lobby.m_members);
    ASSERT_NE(read.Find_Data("name"), nullptr);
    EXPECT_EQ(*read.Find_Data("name"), std::string("A's \n Lobby\0x", 14));
}

TEST(Online_Lobby_Record, Malformed_Records_Are_Refused)
{
    const std::string cases[] = {
        "",
        "tessery-lobby 2\nid 7\nowner 5\ntype 2\nlimit 2\nmember 5\n",
        "tessery-lobby 1\nowner 5\ntype 2\nlimit 2\nmember 5\n",             // no id
        "tessery-lobby 1\nid 0\nowner 5\ntype 2\nlimit 2\nmember 5\n",       // id 0
        k_head + "member 5\nmember 5\n",                                       // repeated member
        k_head + "member 5\nmember 6\nmember 8\n",                             // more members than the limit
        k_head + "member 6\n",                                                 // owner not a member
        "tessery-lobby 1\nid 7\nowner 5\ntype 9\nlimit 2\nmember 5\n",       // unknown type
        "tessery-lobby 1\nid 7\nowner 5\ntype 2\nlimit 0\nmember 5\n",       // no room
        "tessery-lobby 1\nid 7\nowner 5\ntype 2\nlimit 9999\nmember 5\n",    // limit too large
        k_head + "member 5\nmember -1\n",                                      // not a number
        k_head + "member 5\nmember 99999999999999999999999\n",                 // out of range
        k_head + "member 5\ndata x61 xzz\n",                                   // bad hex
        k_head + "member 5\ndata x6 x62\n",                                    // odd hex
        k_head + "member 5\ndata x61 x62\ndata x61 x63\n",                     // repeated key
        k_head + "member 5\ndata x x62\n",                                     // empty key
        k_head + "member 5\ndata x61\n",                                       // missing value
        k_head + "member 5\nsurprise 1\n",                                     // unknown line
        k_head + "member 5\ndata x61 x" + std::string(2 * 8193, '6') + "\n",   // value too long
        k_head + std::string(1024 * 1024, ' '),                                // too large
    };
    for (const std::string& text : cases) {
        Lobby_Record lobby;
        std::string reason;
        EXPECT_FALSE(Lobby_From_Text(text, lobby, reason)) << text.substr(0, 200);
        EXPECT_FALSE(reason.empty());
    }
}

} // namespace

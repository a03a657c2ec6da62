// Network errors (merging, texts) and the gamer record's talking flag.
#include "Installed_Texts.h"
#include "Loopback_Network.h"

#include "Events/Event_Ids.h"
#include "Events/Event_Manager.h"
#include "Network/Network_Event_Link.h"
#include "Network/Network_Error.h"
#include "Network/Network_Gamer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace JQZ_ORVO;

// Checks that merging two error codes keeps the numerically larger one, that a code leads to a
// text name, id and text, and that a gamer's talking flag is sent only when it changes on a local
// gamer. The error tests need no network; one installs its own texts. The talking tests share a
// fixture that makes a system event manager current over a Loopback_Network with no peer, so a
// flag set on a gamer ends in m_sent, where Sent_Flags decodes it. The last test covers the gamer
// record's Reset and name limit.
TEST(Network_Error, Merging_Keeps_The_More_Serious_Code)
{
    // The larger number wins whichever side holds it: 35 with 40 and 40 with 35 both give 40. The
    // row with 0xFFFFFFFF needs an unsigned comparison, because as a signed number it would be -1
    // and lose to 50.
    const struct {
        u32 current;
        u32 merged;
        u32 result;
    } cases[] = {
        {35, 40, 40}, {40, 35, 40}, {0, 6, 6}, {6, 0, 6}, {0, 0, 0}, {33, 33, 33}, {50, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        Network_Error by_code(c.current);
        by_code.Merge_Code(c.merged);
        EXPECT_EQ(by_code.Get_Code(), c.result) << c.merged << " into " << c.current;
        // Starts from a fresh object, since by_code already holds the result; merging an error
        // must agree with merging its bare code.
        Network_Error by_error(c.current);
        by_error.Merge(Network_Error(c.merged));
        EXPECT_EQ(by_error.Get_Code(), c.result) << c.merged << " into " << c.current;
        EXPECT_EQ(by_error.Is_Error(), c.result != 0);
        EXPECT_EQ(by_error.Is_None(), c.result == 0);
        EXPECT_TRUE(by_error.Is(c.result));
    }
}

TEST(Network_Error, Each_Code_Reads_Its_Own_Text_And_Codes_Without_One_Read_The_Missing_Marker)
{
    // ne_host_left_xb is left out on purpose: code 23 must still give its name and id, and only
    // its text falls back to the marker.
    Installed_Texts texts({{"ne_ok_xb", "All is well."},
                           {"ne_join_end_xb", "The game could not be joined."},
                           {"ne_user_not_signed_in_steam", "Sign in to play online."},
                           {"ne_connection_lost_steam", "The connection was lost."},
                           {"ne_cable_not_connected_xb", "No network cable."},
                           {"ne_create_start_platform_steam", "The game could not be created."},
                           {"ne_start_game_steam", "The game could not start."}});
    const struct {
        u32 code;
        const char* name; // null: no text
        const char* text;
    } cases[] = {
        {0, "ne_ok_xb", "All is well."},
        {6, "ne_join_end_xb", "The game could not be joined."},
        {36, "ne_user_not_signed_in_steam", "Sign in to play online."},
        {40, "ne_connection_lost_steam", "The connection was lost."},
        {41, "ne_cable_not_connected_xb", "No network cable."},
        {42, nullptr, L10n::Missing_Text},
        {43, nullptr, L10n::Missing_Text},
        {44, nullptr, L10n::Missing_Text},
        {45, "ne_create_start_platform_steam", "The game could not be created."},
        {50, "ne_start_game_steam", "The game could not start."},
        {51, nullptr, L10n::Missing_Text},
        {0xFFFFFFFFu, nullptr, L10n::Missing_Text},
        // A code with a text the language lacks.
        {23, "ne_host_left_xb", L10n::Missing_Text},
    };
    for (const auto& c : cases) {
        const Network_Error error(c.code);
        const s32 id = error.Get_Text_Id();
        // EXPECT_STREQ takes two null pointers as equal and null against a string as different, so
        // the rows without a name need no branch here.
        EXPECT_STREQ(error.Get_Name(), c.name) << c.code;
        if (c.name == nullptr) {
            EXPECT_EQ(id, -1) << c.code;
        } else {
            EXPECT_STREQ(Localization_Ids::Get_Name(id), c.name) << c.code;
        }
        EXPECT_STREQ(error.Get_Text().C_Str(), c.text) << c.code;
    }
}

namespace {

// A system event manager in a session of two whose sends are recorded.
class Talk_Status_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The manager records through m_network even though no peer is joined: Send stores the
        // message in m_sent before it looks for the peer and answers false.
        Create_Event_Manager(m_events, true, &m_network, &m_matching);
        Set_Event_Managers(nullptr, m_events.Get());
    }
    // Runs before the members are destroyed, so the global managers never point at an m_events
    // that is gone.
    void TearDown() override { Set_Event_Managers(nullptr, nullptr); }

    // The talking flags sent so far.
    std::vector<u8> Sent_Flags() const
    {
        std::vector<u8> flags;
        for (const auto& message : m_network.m_sent) {
            // EXPECT is used because gtest's ASSERT macros return without a value and so need a
            // void function.
            EXPECT_EQ(message.m_type, Event_Manager::system_nlid);
            EXPECT_EQ(message.m_bytes.size(), 5u);
            u32 id = 0;
            // Five bytes make one message: four of event id in the machine's byte order, then the
            // flag. memcpy avoids reading the byte buffer through a u32 pointer.
            std::memcpy(&id, message.m_bytes.data(), sizeof(id));
            EXPECT_EQ(id, u32(Event_Ids::talk_status));
            flags.push_back(message.m_bytes.back());
        }
        return flags;
    }

    Loopback_Network m_network{false};
    Fixed_Online_Matching m_matching{2};
    // Declared last and so destroyed first, while the network and matching it was created with
    // still exist.
    Owner_Ptr<Event_Manager> m_events;
};

} // namespace

TEST_F(Talk_Status_Test, A_Local_Gamer_Tells_Each_Change_Once)
{
    Network_Gamer gamer;
    // A user index of 0 makes the gamer local; a new gamer is remote, as the next test asserts.
    gamer.m_user_index = 0;
    gamer.Set_Talking(true);
    // Repeats the current state, so three calls leave two messages, 1 and 0.
    gamer.Set_Talking(true);
    gamer.Set_Talking(false);
    EXPECT_EQ(Sent_Flags(), (std::vector<u8>{1, 0}));
    EXPECT_FALSE(gamer.Is_Talking());
}

TEST_F(Talk_Status_Test, A_Remote_Gamer_Sends_Nothing)
{
    Network_Gamer gamer;
    ASSERT_FALSE(gamer.Is_Local());
    // The flag is kept on the record even though nothing is posted.
    gamer.Set_Talking(true);
    EXPECT_TRUE(gamer.Is_Talking());
    EXPECT_TRUE(Sent_Flags().empty());
}

TEST(Network_Gamer, Reset_Empties_The_Record_And_Names_Keep_At_Most_63_Bytes_Of_Whole_Characters)
{
    Network_Gamer gamer;
    gamer.m_user_index = 1;
    gamer.m_disconnected = true;
    gamer.m_steam_id = 42;
    // Written to the field directly: with user index 1 the gamer is local, and Set_Talking would
    // take the sending path, for which this plain TEST sets up no event manager.
    gamer.m_talking = true;
    gamer.Set_Name("Ada");
    gamer.Reset();
    EXPECT_FALSE(gamer.Is_Local());
    EXPECT_FALSE(gamer.m_disconnected);
    EXPECT_EQ(gamer.m_steam_id, 0u);
    EXPECT_FALSE(gamer.Is_Talking());
    EXPECT_STREQ(gamer.m_name.C_Str(), "");

    const std::string long_name(70, 'n');
    gamer.Set_Name(long_name.c_str());
    EXPECT_EQ(std::string(gamer.m_name.C_Str()), long_name.substr(0, 63));
    // 62 ASCII bytes then a two-byte letter: the letter does not fit whole and is left out.
    const std::string accented = std::string(62, 'a') + "\xC3\xA9" + "z";
    // A plain cut at 63 bytes would keep half of the letter. The z would fit in byte 63 but goes
    // too, as the name ends at the first character that does not fit.
    gamer.Set_Name(accented.c_str());
    EXPECT_EQ(std::string(gamer.m_name.C_Str()), std::string(62, 'a'));
    gamer.Set_Name(nullptr);
    EXPECT_STREQ(gamer.m_name.C_Str(), "");
}

// Lobby data: game keys written by a lobby's owner and read by a searcher on the file-backed layer.
#include "Online_Layer_Test.h"

#include "Core/Log_Capture.h"
#include "Network/Session/Lobby_Data.h"
#include "Network/Network_Properties.h"

#include <string>

using namespace JQZ_ORVO;

// Checks both directions of the lobby's number format. Parsing takes the whole text or nothing: a
// plus sign, a space, a trailing letter or a number beyond 32 bits fails. Formatting writes the
// signed form, which parsing turns back into the same bits.
TEST(Lobby_Data, Values_Read_As_Unsigned_Decimal_Or_As_The_Signed_Text_Of_The_Same_Bits)
{
    const struct {
        const char* text;
        bool ok;
        u32 value;
    } cases[] = {
        {"0", true, 0u},
        {"42", true, 42u},
        {"3000000000", true, 3000000000u},
        {"4294967295", true, 4294967295u},
        // Written signed by older lobbies: the same 32 bits.
        {"-1294967296", true, 3000000000u},
        {"-1", true, 4294967295u},
        {"-2147483648", true, 2147483648u},
        {"-2147483649", false, 0u},
        {"4294967296", false, 0u},
        {"99999999999999999999999", false, 0u},
        {"", false, 0u},
        {"-", false, 0u},
        {"+5", false, 0u},
        {" 5", false, 0u},
        {"5 ", false, 0u},
        {"12abc", false, 0u},
        {"0x10", false, 0u},
    };
    for (const auto& c : cases) {
        // Starts at a value no row expects, so the comparison below shows that a failed parse sets
        // it to 0 and does not leave it as it was.
        u32 value = 7;
        EXPECT_EQ(Lobby_Data::Parse_Value(c.text, value), c.ok) << "'" << c.text << "'";
        EXPECT_EQ(value, c.value) << "'" << c.text << "'";
    }
    u32 value = 7;
    EXPECT_FALSE(Lobby_Data::Parse_Value(nullptr, value));
    // Written signed, read back whole.
    const struct {
        u32 value;
        const char* text;
    } written[] = {{0u, "0"}, {2147483647u, "2147483647"}, {2147483648u, "-2147483648"},
                   {3000000000u, "-1294967296"}, {4294967295u, "-1"}};
    // From 2147483648 upwards the text is negative: 3000000000 - 4294967296 = -1294967296.
    for (const auto& [v, expected] : written) {
        char text[Lobby_Data::Value_Text_Size];
        Lobby_Data::Format_Value(v, text);
        EXPECT_EQ(std::string(text), expected);
        ASSERT_TRUE(Lobby_Data::Parse_Value(text, value));
        EXPECT_EQ(value, v);
    }
}

namespace {

// Two separate online contexts, one that creates a lobby and one that searches for it. A scope
// object selects which of them the SteamMatchmaking() calls in its block belong to.
class Lobby_Data_Test : public Online_Layer_Test {
protected:
    void SetUp() override
    {
        Online_Layer_Test::SetUp();
        m_owner = Make_Context();
        m_searcher = Make_Context();
        Online_Context_Scope scope(*m_owner);
        // The lobby's id comes later, through On_Created, so the test must pump the owner's
        // context until m_lobby is valid.
        m_create.Set(SteamMatchmaking()->CreateLobby(Lobby_Type_Public, 2), this, &Lobby_Data_Test::On_Created);
        ASSERT_TRUE(Pump_Until({m_owner.get()}, [&] { return m_lobby.IsValid(); }));
    }
    void TearDown() override
    {
        // The contexts go before the base class tears down the layer they were made on.
        m_searcher.reset();
        m_owner.reset();
        Online_Layer_Test::TearDown();
    }
    void On_Created(LobbyCreated_t* result, bool) { m_lobby = CSteamID(result->m_lobby); }
    void On_List(LobbyMatchList_t* result, bool) { m_found = static_cast<int>(result->m_lobbies_matching); }

    // What the searcher reads of the lobby once a search found it.
    Network_Properties Read()
    {
        Online_Context_Scope scope(*m_searcher);
        // -1 means no answer yet. A search that finds nothing gives 0 and still ends the wait, so
        // it fails on the count and not on a timeout.
        m_found = -1;
        m_list.Set(SteamMatchmaking()->RequestLobbyList(), this, &Lobby_Data_Test::On_List);
        EXPECT_TRUE(Pump_Until({m_searcher.get()}, [&] { return m_found >= 0; }));
        EXPECT_EQ(m_found, 1);
        EXPECT_EQ(SteamMatchmaking()->GetLobbyByIndex(0), m_lobby);
        Network_Properties properties;
        Lobby_Data::Read_Game_Data(*SteamMatchmaking(), m_lobby, properties);
        return properties;
    }
    // The raw text the lobby holds for a key, read as its owner and without Lobby_Data, so the
    // written form itself can be checked.
    std::string Owner_Text(const char* key)
    {
        Online_Context_Scope scope(*m_owner);
        return SteamMatchmaking()->GetLobbyData(m_lobby, key);
    }

    std::unique_ptr<Online_Context> m_owner;
    std::unique_ptr<Online_Context> m_searcher;
    CSteamID m_lobby;
    int m_found = -1;
    CCallResult<Lobby_Data_Test, LobbyCreated_t> m_create;
    CCallResult<Lobby_Data_Test, LobbyMatchList_t> m_list;
};

} // namespace

// Writes properties as the owner and reads them back as the searcher. Values above 2147483647 must
// come back whole although they travel as negative text, and properties that are no number or no
// lobby key must stay out.
TEST_F(Lobby_Data_Test, Game_Keys_Travel_Unsigned_Also_Above_Two_To_The_31st)
{
    Network_Properties created;
    created.Set_Unsigned(npk_game_mode, 2);
    created.Set_Bool(npk_is_new_game, true);
    created.Set_Unsigned(npk_game_level, 3000000000u);
    created.Set_Unsigned(npk_arcade_chapter, 4294967295u);
    created.Set_Unsigned(npk_private_slots, 0);
    created.Set_Text(npk_public_slots, String("two")); // not a number: not written
    created.Set_Int(npk_user_index, 0);                // not a lobby key
    {
        Online_Context_Scope scope(*m_owner);
        Lobby_Data::Write_Game_Data(*SteamMatchmaking(), m_lobby, created);
    }
    // The lobby holds them as every peer writes them, signed.
    EXPECT_EQ(Owner_Text("game_level"), "-1294967296");
    EXPECT_EQ(Owner_Text("arcade_chapter"), "-1");
    EXPECT_EQ(Owner_Text("is_new_game"), "1");
    // A key that was never set reads as empty text.
    EXPECT_EQ(Owner_Text("public_slots"), "");
    EXPECT_EQ(Owner_Text("user_index"), "");

    const Network_Properties found = Read();
    EXPECT_EQ(found.Get_Unsigned(npk_game_mode), 2u);
    EXPECT_TRUE(found.Get_Bool(npk_is_new_game));
    EXPECT_EQ(found.Get_Unsigned(npk_game_level), 3000000000u);
    EXPECT_EQ(found.Get_Unsigned(npk_arcade_chapter), 4294967295u);
    EXPECT_EQ(found.Get_Unsigned(npk_private_slots), 0u);
    EXPECT_EQ(found.Get_Unsigned(npk_public_slots), 0u) << "a key the lobby lacks reads as 0";
    u32 ignored = 0;
    // A key that is no lobby key is absent after the read, while a lobby key without a value, such
    // as public_slots, is there as 0.
    EXPECT_FALSE(found.Try_Get_Unsigned(npk_user_index, ignored));
}

// Sets the texts directly, past Write_Game_Data, to give the reader input it must cope with. The
// signed level becomes 3000000000, and the mode that is no number becomes 0 with a line in the
// log.
TEST_F(Lobby_Data_Test, Signed_Text_Of_Older_Lobbies_Reads_As_The_Level_And_Garbage_As_Zero)
{
    {
        Online_Context_Scope scope(*m_owner);
        ASSERT_TRUE(SteamMatchmaking()->SetLobbyData(m_lobby, "game_level", "-1294967296"));
        ASSERT_TRUE(SteamMatchmaking()->SetLobbyData(m_lobby, "game_mode", "lots"));
    }
    // Must start before Read, which is where the log line is written.
    JQZ_Core_Dec_2005::Scoped_Log_Capture log(9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time);
    const Network_Properties found = Read();
    EXPECT_EQ(found.Get_Unsigned(npk_game_level), 3000000000u);
    EXPECT_EQ(found.Get_Unsigned(npk_game_mode), 0u);
    EXPECT_TRUE(log->Contains("'game_mode' = 'lots', not a number")) << ::testing::PrintToString(log->Texts());
}

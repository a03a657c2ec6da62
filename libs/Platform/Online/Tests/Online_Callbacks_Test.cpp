// Delivery of callbacks and call results: only from the pump, oldest first, never re-entered.
#include "Online_Test_Support.h"

namespace {

// Tests how posted overlay records and call results are delivered by SteamAPI_RunCallbacks.
// Recorder is the shared probe: its handlers append to m_log, and the tests compare that log after
// a pump. Its pointers and flags make On_Overlay unregister, cancel, pump or post in the middle of
// a delivery. Each test makes a context and enters its scope before it binds handlers or calls the
// Steam interfaces.
struct Recorder {
    std::vector<std::string> m_log;
    CCallback<Recorder, GameOverlayActivated_t> m_overlay;
    CCallback<Recorder, GameOverlayActivated_t>* m_to_drop = nullptr;
    CCallResult<Recorder, LobbyMatchList_t> m_list;
    CCallResult<Recorder, LobbyMatchList_t>* m_result_to_drop = nullptr;
    Online_Context* m_context = nullptr;
    bool m_pump_inside = false;
    bool m_post_inside = false;

    void On_Overlay(GameOverlayActivated_t* record)
    {
        // Logged before the actions below, so the entry stands whatever they trigger.
        m_log.push_back(std::string("overlay ") + (record->m_active ? "1" : "0"));
        if (m_to_drop != nullptr)
            m_to_drop->Unregister();
        if (m_result_to_drop != nullptr)
            m_result_to_drop->Cancel();
        if (m_pump_inside)
            SteamAPI_RunCallbacks();
        // The flag is cleared before posting, so only the first delivery posts. Otherwise each
        // record delivered would queue another, and the log would grow with every pump.
        if (m_post_inside) {
            m_post_inside = false;
            m_context->Post_Overlay_Activated(true);
        }
    }
    void On_Second(GameOverlayActivated_t*) { m_log.push_back("second"); }
    void On_List(LobbyMatchList_t* record, bool io_failure)
    {
        // A failed call adds " io" to the entry, so it cannot pass for the plain "list 0" a test
        // expects.
        m_log.push_back("list " + std::to_string(record->m_lobbies_matching) + (io_failure ? " io" : ""));
    }
};

class Online_Callbacks : public Online_Test {};

TEST_F(Online_Callbacks, Records_Arrive_Only_From_The_Pump_In_Posting_Order)
{
    auto context = Make_Context();
    Online_Context_Scope scope(*context);
    Recorder recorder;
    recorder.m_overlay.Register(&recorder, &Recorder::On_Overlay);
    SteamAPICall_t call = SteamMatchmaking()->RequestLobbyList();
    ASSERT_NE(call, k_uAPICallInvalid);
    // Bound after the call returned: the result still arrives.
    recorder.m_list.Set(call, &recorder, &Recorder::On_List);
    context->Post_Overlay_Activated(true);
    context->Post_Overlay_Activated(false);
    // Posting and binding only queue work; nothing has run a handler yet.
    EXPECT_TRUE(recorder.m_log.empty());
    SteamAPI_RunCallbacks();
    // The lobby list was requested before the overlays were posted, so its result comes first,
    // with 0 lobbies matching.
    EXPECT_EQ(recorder.m_log, (std::vector<std::string>{"list 0", "overlay 1", "overlay 0"}));
    // A call result is bound for one delivery, unlike the overlay callback, which took two records
    // in this pump.
    EXPECT_FALSE(recorder.m_list.IsActive());
    SteamAPI_RunCallbacks();
    EXPECT_EQ(recorder.m_log.size(), 3u);
}

TEST_F(Online_Callbacks, A_Handler_Neither_Re_Enters_Nor_Sees_What_It_Posts_Before_The_Next_Pump)
{
    auto context = Make_Context();
    Online_Context_Scope scope(*context);
    Recorder recorder;
    recorder.m_context = context.get();
    recorder.m_pump_inside = true;
    recorder.m_post_inside = true;
    recorder.m_overlay.Register(&recorder, &Recorder::On_Overlay);
    // Both records are posted as false, so the true one posted by the handler shows up as "overlay
    // 1".
    context->Post_Overlay_Activated(false);
    context->Post_Overlay_Activated(false);
    SteamAPI_RunCallbacks();
    // Both waiting records arrive, but the one posted during the first delivery is held back, even
    // though the handler also calls the pump itself.
    EXPECT_EQ(recorder.m_log, (std::vector<std::string>{"overlay 0", "overlay 0"}));
    SteamAPI_RunCallbacks();
    EXPECT_EQ(recorder.m_log, (std::vector<std::string>{"overlay 0", "overlay 0", "overlay 1"}));
}

TEST_F(Online_Callbacks, Unbinding_During_Delivery_Stops_Later_Deliveries)
{
    auto context = Make_Context();
    Online_Context_Scope scope(*context);
    Recorder recorder;
    recorder.m_overlay.Register(&recorder, &Recorder::On_Overlay);
    // Registered after m_overlay, so On_Overlay runs first and can remove this one before its
    // turn.
    CCallback<Recorder, GameOverlayActivated_t> second(&recorder, &Recorder::On_Second);
    recorder.m_to_drop = &second;
    context->Post_Overlay_Activated(true);
    context->Post_Overlay_Activated(false);
    SteamAPI_RunCallbacks();
    // The first handler unregisters the second before it runs, for this record and the next.
    EXPECT_EQ(recorder.m_log, (std::vector<std::string>{"overlay 1", "overlay 0"}));
    EXPECT_FALSE(second.IsRegistered());
}

TEST_F(Online_Callbacks, A_Result_Cancelled_By_An_Earlier_Handler_Of_The_Same_Pump_Is_Dropped)
{
    auto context = Make_Context();
    Online_Context_Scope scope(*context);
    Recorder recorder;
    recorder.m_overlay.Register(&recorder, &Recorder::On_Overlay);
    // The overlay must be posted before the list is requested: its handler then runs first and
    // cancels a result that is already due in the same pump.
    context->Post_Overlay_Activated(true);
    recorder.m_list.Set(SteamMatchmaking()->RequestLobbyList(), &recorder, &Recorder::On_List);
    recorder.m_result_to_drop = &recorder.m_list;
    SteamAPI_RunCallbacks();
    EXPECT_EQ(recorder.m_log, (std::vector<std::string>{"overlay 1"}));
}

TEST_F(Online_Callbacks, Calls_Never_Return_Zero_And_Unbound_Results_Are_Dropped)
{
    auto context = Make_Context();
    Online_Context_Scope scope(*context);
    // The join names a lobby this test did not create, and it still has to return a usable call
    // handle.
    std::vector<SteamAPICall_t> calls = {SteamMatchmaking()->RequestLobbyList(), SteamMatchmaking()->CreateLobby(Lobby_Type_Public, 2),
                                         SteamUserStats()->FindOrCreateLeaderboard("Board", Leaderboard_Sort_Descending,
                                                                                   Leaderboard_Display_Numeric),
                                         SteamMatchmaking()->JoinLobby(CSteamID(12345))};
    for (SteamAPICall_t call : calls)
        EXPECT_NE(call, k_uAPICallInvalid);
    // No result is bound yet, so this pump uses up the results that are ready without calling a
    // handler.
    SteamAPI_RunCallbacks();
    Recorder recorder;
    // A result already delivered (and dropped) never comes back.
    recorder.m_list.Set(calls[0], &recorder, &Recorder::On_List);
    SteamAPI_RunCallbacks();
    EXPECT_TRUE(recorder.m_log.empty());
}

TEST_F(Online_Callbacks, A_Registration_Outliving_Its_Context_Is_Harmless)
{
    // Declared outside the block so that its bindings outlive the context; in the other tests the
    // recorder is destroyed first.
    Recorder recorder;
    {
        auto context = Make_Context();
        Online_Context_Scope scope(*context);
        recorder.m_overlay.Register(&recorder, &Recorder::On_Overlay);
        recorder.m_list.Set(SteamMatchmaking()->RequestLobbyList(), &recorder, &Recorder::On_List);
        EXPECT_TRUE(recorder.m_overlay.IsRegistered());
    }
    // Nothing unregistered the callback by hand: the end of the context cleared it.
    EXPECT_FALSE(recorder.m_overlay.IsRegistered());
    // Both calls must also work once the context they were bound in is gone.
    recorder.m_overlay.Unregister();
    recorder.m_list.Cancel();
    // With no context in scope, the interface accessor returns null.
    EXPECT_EQ(SteamUser(), nullptr);
}

} // namespace

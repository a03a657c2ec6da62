// Tests of the audio system's bookkeeping: start-up, loading and names, playback limits, handles, shut-down.
#include "Audio_Test_Support.h"

#include "Exceptions/Assertion.h"
#include "Loopback_Test_Hooks.h"

#include <chrono>
#include <thread>

using namespace Audio_Test;
using namespace JQZ_PLAT_Audio_Oct_2004;
using JQZ_Core_Dec_2005::Log_Channel_Warning;

namespace {

// The order of the lines matters: the tests expect shot, hum and solo to have the ids 0, 1 and 2,
// and the first event of a second file to have 4. The limits matter too, as several tests count
// requests against them.
const char* const Audio_Events = "event shot group=effects category=sfx/gameplay sound=blip.ogg max_playbacks=2\n"
                           "event hum group=effects category=sfx/gameplay sound=tone.ogg loop=1 max_playbacks=4\n"
                           "event solo group=world category=sfx/atmosphere sound=tone.ogg loop=1 max_playbacks=1\n"
                           "event fading group=world category=sfx/atmosphere sound=tone.ogg loop=1 stop_fade=0.5\n";

using Audio_System_Test = Audio_Fixture;

} // namespace

// The log is cleared before the second Init, so the count of 0 speaks for that call alone.
// Set_Startup_Values is accepted before Init, as Audio_System_Before_Init shows, but asserts once
// the system is running.
TEST_F(Audio_System_Test, Init_Logs_The_Speaker_Mode_And_Builds_The_Channel_Groups)
{
    EXPECT_TRUE(m_log->Has_Line("FMOD speaker mode before init: 2 (stereo=2, 5.1=5, 7.1=6)"));
    EXPECT_TRUE(m_log->Has_Line("FMOD speaker mode after init: 2 (stereo=2, 5.1=5, 7.1=6)"));
    EXPECT_EQ(Audio_System::Instance(), m_audio);
    // A second Init does nothing.
    m_log->Clear();
    m_audio->Init("elsewhere");
    EXPECT_EQ(m_log->Count("speaker mode"), 0);
    // No event file yet: only the groups get volumes, so no volume report.
    m_audio->Set_Sounds_Volume(0.5f);
    EXPECT_FALSE(m_log->Contains("VOLUMES"));
    EXPECT_THROW(m_audio->Set_Startup_Values(1, 2), JQZ_ORVO::Assertion);
}

TEST_F(Audio_System_Test, Loading_Indexes_Names_Ids_And_Reports_The_Volumes)
{
    Load("game.fev", Audio_Events);
    const int hum = m_audio->Get_Event_Id("hum");
    EXPECT_EQ(hum, 1);
    EXPECT_EQ(m_audio->Get_Event_Id("shot"), 0);
    EXPECT_EQ(m_audio->Get_Event_Id("Hum"), -1); // names are case-sensitive
    EXPECT_EQ(m_audio->Get_Event_Id(nullptr), -1);
    EXPECT_STREQ(m_audio->Get_Event_Name(hum).C_Str(), "hum");
    // The two failures differ: -1, the id returned for an unknown name, reads "None", while
    // another id without an event gives the error text.
    EXPECT_STREQ(m_audio->Get_Event_Name(-1).C_Str(), "None");
    EXPECT_STREQ(m_audio->Get_Event_Name(99).C_Str(), "FAILED_TO_GET_EVENT_NAME");
    const Audio_Event_Name_Map names = m_audio->Get_Event_Names();
    EXPECT_EQ(names.Size(), 4u);
    // The next line dereferences the result of Find, so a null has to stop the test here.
    ASSERT_NE(names.Find("solo"), nullptr);
    EXPECT_EQ(*names.Find("solo"), 2);
    EXPECT_TRUE(m_log->Has_Line("Master: 1.000000"));
    EXPECT_TRUE(m_log->Has_Line("Sfx: 1.000000"));
    EXPECT_TRUE(m_log->Has_Line("Music: 1.000000"));
}

// An empty log is the evidence that a repeated call did nothing, since a real load reports the
// volumes and a failed one an error. The failed name is remembered just like the loaded one, so
// the error is logged a single time.
TEST_F(Audio_System_Test, A_File_Is_Loaded_Once_And_A_Failed_One_Is_Not_Tried_Again)
{
    Load("game.fev", Audio_Events);
    m_log->Clear();
    m_audio->Load_Event_File("game.fev", false);
    EXPECT_TRUE(m_log->Lines().empty());
    int events = 0;
    m_audio->Get_Event_System()->getNumEvents(&events);
    EXPECT_EQ(events, 4);

    m_audio->Load_Event_File("missing.fev", false);
    EXPECT_EQ(m_log->Count("Error loading event file 'missing.fev': 6 (0x6), error msg: "), 1);
    m_log->Clear();
    m_audio->Load_Event_File("missing.fev", false);
    EXPECT_TRUE(m_log->Lines().empty());
}

// game.fev takes the ids 0 to 3, so the hum of more.fev gets 4. The limit tells the two apart as
// well: the earlier hum allows 4 playbacks and the later one 3, so the fourth request has to come
// back empty.
TEST_F(Audio_System_Test, Duplicate_Names_Warn_And_The_Latest_Project_Wins)
{
    Load("game.fev", Audio_Events);
    Load("more.fev", "event hum group=more category=sfx/gameplay sound=blip.ogg max_playbacks=3\n");
    EXPECT_EQ(m_log->Count(Log_Channel_Warning,
                           "Loaded FMOD event projects contains duplicate event names ('hum'), using only the latest."),
              1);
    EXPECT_EQ(m_audio->Get_Event_Id("hum"), 4);
    // Its limit is the later event's: three in one update.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(m_audio->Get_Event("hum").Is_Empty()) << i;
    EXPECT_TRUE(m_audio->Get_Event("hum").Is_Empty());
}

// Holding the loader pins down the state in between, which would otherwise depend on thread
// timing. The manifest is written directly because Load insists that loading has finished when it
// returns.
TEST_F(Audio_System_Test, Background_Loading_Holds_The_Names_Back_Until_Every_Event_Is_Loaded)
{
    Write_Manifest("late.fev", Manifest_Header() + Audio_Events);
    JQZ_Sound_AL::Hold_Background_Loader(m_audio->Get_Event_System(), true);
    m_audio->Load_Event_File("late.fev", true);
    EXPECT_TRUE(m_audio->Is_Loading());
    m_audio->Update();
    EXPECT_TRUE(m_audio->Is_Loading());
    EXPECT_EQ(m_audio->Get_Event_Id("hum"), -1);
    EXPECT_TRUE(m_audio->Get_Event_By_Id(1).Is_Empty()); // known to the layer, not yet indexed: limit 0

    JQZ_Sound_AL::Hold_Background_Loader(m_audio->Get_Event_System(), false);
    // A loader that gets stuck fails the test after 60 s instead of hanging the run. The assertion
    // after the loop tells the two ways out of it apart.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (m_audio->Is_Loading() && std::chrono::steady_clock::now() < deadline) {
        m_audio->Update();
        std::this_thread::yield();
    }
    ASSERT_FALSE(m_audio->Is_Loading());
    EXPECT_EQ(m_audio->Get_Event_Id("hum"), 1);
    Audio_Event_Control hum = m_audio->Start_Event("hum");
    EXPECT_TRUE(hum.Is_Playing());
    EXPECT_GT(Rms(Step(0.1f)), 0.05f);
}

// Starting an event and merely getting it draw on the same count, by name or by id. shot allows 2,
// so the third and fourth requests are refused.
TEST_F(Audio_System_Test, The_Playback_Limit_Counts_Requests_Per_Update)
{
    Load("game.fev", Audio_Events);
    const int shot = m_audio->Get_Event_Id("shot");
    // Two of "shot" in one update, refused or not every request counts.
    EXPECT_FALSE(m_audio->Start_Event_By_Id(shot).Is_Empty());
    EXPECT_FALSE(m_audio->Get_Event_By_Id(shot).Is_Empty());
    EXPECT_TRUE(m_audio->Start_Event("shot").Is_Empty());
    EXPECT_TRUE(m_audio->Get_Event_By_Id(shot).Is_Empty());
    // Other events keep their own counts.
    EXPECT_FALSE(m_audio->Get_Event("hum").Is_Empty());
    // The update begins a new count, so two more requests for shot are granted before the next
    // refusal.
    m_audio->Update();
    EXPECT_FALSE(m_audio->Get_Event_By_Id(shot).Is_Empty());
    EXPECT_FALSE(m_audio->Get_Event_By_Id(shot).Is_Empty());
    EXPECT_TRUE(m_audio->Get_Event_By_Id(shot).Is_Empty());
    EXPECT_TRUE(m_audio->Get_Event_By_Id(-1).Is_Empty());
    EXPECT_TRUE(m_audio->Get_Event_By_Id(1000).Is_Empty());
    EXPECT_TRUE(m_audio->Get_Event("unknown").Is_Empty());
}

TEST_F(Audio_System_Test, The_Limit_Also_Bounds_What_Plays_At_Once)
{
    Load("game.fev", Audio_Events);
    m_audio->Start_Event("hum");
    Step(0.1f);
    // Six requests in one update: four get instances (the oldest playing one is taken back for
    // the last), two are refused.
    int refused = 0;
    for (int i = 0; i < 6; ++i)
        refused += m_audio->Start_Event("hum").Is_Empty();
    // Each refusal comes back as an empty handle, and its bool adds 1 to the sum.
    EXPECT_EQ(refused, 2);
    m_audio->Update();
    // One instance was playing and four more were granted, which would make five, but the limit of
    // hum holds the total at 4. The update before this line refreshes the statistics.
    EXPECT_EQ(m_audio->Get_Statistics().m_channels_playing, 4);
}

// solo allows a single instance, so starting it again has to reuse the slot that the stale copy
// still refers to.
TEST_F(Audio_System_Test, Event_Handles_Steer_Their_Instance_And_Never_A_Later_One)
{
    Load("game.fev", Audio_Events);
    Audio_Event_Control first = m_audio->Start_Event("solo");
    Audio_Event_Control copy = first;
    ASSERT_TRUE(first.Is_Playing());
    EXPECT_TRUE(first.Has_Active_Channels());
    first.Set_Volume(0.25f);
    EXPECT_EQ(copy.Get_Volume(), 0.25f); // copies steer the same instance
    first.Stop();
    // Stop empties the handle it is called on but not the copies of it. A copy therefore has to be
    // asked with Is_Playing, not Is_Empty, to learn whether the sound has ended.
    EXPECT_TRUE(first.Is_Empty());
    first.Stop(); // a second stop does nothing
    EXPECT_FALSE(copy.Is_Empty()); // the copy still names the ended instance...
    EXPECT_FALSE(copy.Is_Playing());
    EXPECT_EQ(copy.Get_Volume(), 0.0f);

    // Without this update the second start would be refused, because the first one has used up
    // solo's limit of one request per update.
    m_audio->Update();
    Audio_Event_Control second = m_audio->Start_Event("solo"); // the same pool slot, played again
    ASSERT_TRUE(second.Is_Playing());
    Step(0.1f);
    const float level = Rms(Step(0.2f));
    ASSERT_GT(level, 0.05f);
    // ...and reaches nothing of the new one.
    copy.Set_Volume(0.0f);
    copy.Set_Paused(true);
    copy.Stop();
    EXPECT_TRUE(second.Is_Playing());
    EXPECT_EQ(second.Get_Volume(), 1.0f);
    Step(0.05f);
    EXPECT_NEAR(Rms(Step(0.2f)) / level, 1.0f, 0.05f);

    // A refused request returns an empty handle like this one. Its getters answer false or 0 and
    // its setters do nothing, so callers can use it unchecked.
    Audio_Event_Control empty;
    EXPECT_FALSE(empty.Is_Playing());
    EXPECT_FALSE(empty.Has_Active_Channels());
    EXPECT_EQ(empty.Get_Volume(), 0.0f);
    empty.Start();
    empty.Set_3D_Attributes({1, 2, 3}, {0, 0, 0});
}

TEST_F(Audio_System_Test, Pausing_An_Event_Silences_It_Until_Resumed)
{
    Load("game.fev", Audio_Events);
    Audio_Event_Control hum = m_audio->Start_Event("hum");
    Step(0.05f);
    EXPECT_GT(Rms(Step(0.1f)), 0.05f);
    hum.Set_Paused(true);
    // A paused event still counts as playing, so Is_Playing does not tell whether it can be heard.
    EXPECT_TRUE(hum.Is_Playing());
    // No settling step comes before this measurement, so the pause has to work from the next
    // rendered sample on.
    EXPECT_LT(Rms(Step(0.1f)), 1e-4f);
    hum.Set_Paused(false);
    Step(0.05f);
    EXPECT_GT(Rms(Step(0.1f)), 0.05f);
}

TEST_F(Audio_System_Test, Stop_Plays_The_Authored_Release)
{
    Load("game.fev", Audio_Events);
    Audio_Event_Control fading = m_audio->Start_Event("fading");
    // Stop empties fading at once, so the copy is needed to watch the release run out.
    Audio_Event_Control copy = fading;
    Step(0.1f);
    fading.Stop();
    EXPECT_TRUE(copy.Is_Playing()); // fading out over 0.5 s
    const float during = Rms(Step(0.2f));
    EXPECT_GT(during, 0.01f);
    // Together with the 0.2 s above this makes 0.6 s, just past the authored fade of 0.5 s.
    Step(0.4f);
    EXPECT_FALSE(copy.Is_Playing());
    EXPECT_LT(Rms(Step(0.1f)), 1e-4f);
}

// solo has a single instance, so a name lookup that claimed an instance for itself would cut off
// the one being heard.
TEST_F(Audio_System_Test, Asking_A_Name_Leaves_A_Full_Event_Playing)
{
    Load("game.fev", Audio_Events);
    Audio_Event_Control solo = m_audio->Start_Event("solo"); // its one instance
    Step(0.1f);
    EXPECT_STREQ(m_audio->Get_Event_Name(m_audio->Get_Event_Id("solo")).C_Str(), "solo");
    EXPECT_TRUE(solo.Is_Playing());
    EXPECT_GT(Rms(Step(0.1f)), 0.05f);
}

// hum and solo are in different sub-categories, sfx/gameplay and sfx/atmosphere, so stopping one
// of those alone would fail the test.
TEST_F(Audio_System_Test, Stop_All_Events_Silences_Every_Category)
{
    Load("game.fev", Audio_Events);
    Audio_Event_Control hum = m_audio->Start_Event("hum");
    Audio_Event_Control solo = m_audio->Start_Event("solo");
    Step(0.1f);
    m_audio->Stop_All_Events();
    EXPECT_FALSE(hum.Is_Playing());
    EXPECT_FALSE(solo.Is_Playing());
    EXPECT_LT(Rms(Step(0.1f)), 1e-4f);
}

TEST_F(Audio_System_Test, The_Update_Fills_The_Statistics)
{
    Load("game.fev", Audio_Events);
    // A version of 0 means that no update has filled the statistics yet.
    EXPECT_EQ(m_audio->Get_Statistics().m_version, 0u);
    m_audio->Start_Event("hum");
    m_audio->Update();
    const Audio_Statistics& s = m_audio->Get_Statistics();
    EXPECT_EQ(s.m_channels_playing, 1);
    EXPECT_EQ(s.m_virtual_channels, 0);
    EXPECT_EQ(s.m_software_channels, 64);
    EXPECT_EQ(s.m_version, 0x50000u);
    EXPECT_GT(s.m_dsp_buffer_length, 0u);
    EXPECT_STREQ(s.m_unused_text_1, "");
}

// The fixture's starter adds up the sleeps without waiting, so 0.5 is the total time asked for
// during the shut-down. The log is compared as a whole list, which makes an extra line or a
// changed order fail as well.
TEST_F(Audio_System_Test, Shut_Down_Stops_Waits_Half_A_Second_And_Clears_The_Instance)
{
    Load("game.fev", Audio_Events);
    m_audio->Start_Event("hum");
    m_log->Clear();
    Destroy_Audio();
    EXPECT_EQ(Audio_System::Instance(), nullptr);
    EXPECT_EQ(m_starter.m_slept, 0.5f);
    const std::vector<std::string> expected = {
        "[AUDIO] Starting destruction.",  "[AUDIO] Release m_group_sounds.",      "[AUDIO] Release m_group_music.",
        "[AUDIO] Shutting down the event system", "[AUDIO] Releasing the event system", "[AUDIO] Audio shutdown complete"};
    EXPECT_EQ(m_log->Texts(), expected);
}

// This test does without the fixture, since the fixture would call Init. Volumes and mute are kept
// as plain values, and Play_Sound has to return a usable channel, because its result is
// dereferenced straight away.
TEST(Audio_System_Before_Init, Keeps_Volumes_And_Answers_Empty)
{
    JQZ_ORVO::Owner_Ptr<Audio_System> audio;
    Create_Audio_System(audio);
    audio->Set_Startup_Values(3, 4); // allowed before Init
    EXPECT_FALSE(audio->Is_Initialized());
    EXPECT_FALSE(audio->Is_Loading());
    audio->Set_Music_Volume(0.7f);
    audio->Set_Muted(true);
    EXPECT_EQ(audio->Get_Music_Volume(), 0.7f);
    EXPECT_TRUE(audio->Is_Muted());
    EXPECT_EQ(audio->Get_Master_Volume(), 1.0f);
    audio->Update();
    EXPECT_FALSE(audio->Create_Stream("music.ogg"));
    EXPECT_FALSE(audio->Play_Sound(JQZ_ORVO::Ref_Ptr<Audio_Sound>())->Is_Playing());
    EXPECT_TRUE(audio->Reserved_Query_1());
    EXPECT_EQ(audio->Reserved_Handle(), nullptr);
}

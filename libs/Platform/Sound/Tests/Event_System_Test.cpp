// Tests of the event system as the audio system drives it: set-up, loading, pools, stale handles, fades.
#include "Core/Poll_Until.h"
#include "Loopback_Test_Hooks.h"
#include "Ogg_Test_Writer.h"
#include "Sound_Test_Fixture.h"

#include <cstring>

using namespace Sound_Test;

namespace {

// Drives the FMOD event API through a shared fixture and checks result codes, handle life and
// rendered sound. A test loads a project, either itself or through Load_Test_Project, takes an
// instance by name with Get, starts it, and lets time pass with Step, whose samples go to Rms to
// tell sound from silence. The loading tests hold the background loader so that they can look at
// requests still queued, and the helper here polls until an event has left the loading state.
// Handles matter throughout: once an instance is stopped, stolen or finished, its old pointer must
// answer FMOD_ERR_INVALID_HANDLE.
bool Wait_Until_Not_Loading(FMOD::Event* info)
{
    return Testing::Poll_Until([&] {
        // Starts with the loading bit set, so a getState that fails without writing keeps the poll
        // going instead of passing for loaded.
        FMOD_EVENT_STATE state = FMOD_EVENT_STATE_LOADING;
        info->getState(&state);
        return !(state & FMOD_EVENT_STATE_LOADING);
    });
}

} // namespace

// Walks through set-up in order: version and speaker mode, channel groups, project, then the
// lookups by index and by category name. The later tests rely on the counts and pool sizes
// established here.
TEST_F(Sound_Fixture, Start_Up_Sequence_Of_The_Audio_System)
{
    unsigned int version = 0;
    ASSERT_EQ(m_events->getVersion(&version), FMOD_OK);
    EXPECT_GE(version, 0x44444u);
    // No valid speaker mode, so the check for stereo below can only pass if getDriverCaps really
    // wrote an answer.
    FMOD_SPEAKERMODE mode = static_cast<FMOD_SPEAKERMODE>(-1);
    EXPECT_EQ(m_system->getDriverCaps(0, nullptr, nullptr, nullptr, &mode), FMOD_OK);
    EXPECT_EQ(mode, FMOD_SPEAKERMODE_STEREO);
    EXPECT_EQ(m_system->getSpeakerMode(&mode), FMOD_OK);
    EXPECT_EQ(mode, FMOD_SPEAKERMODE_STEREO);

    FMOD::ChannelGroup* master = nullptr;
    FMOD::ChannelGroup* sounds = nullptr;
    FMOD::ChannelGroup* music = nullptr;
    EXPECT_EQ(m_system->getMasterChannelGroup(&master), FMOD_OK);
    EXPECT_EQ(m_system->createChannelGroup("sounds_channel_group", &sounds), FMOD_OK);
    EXPECT_EQ(m_system->createChannelGroup("music_channel_group", &music), FMOD_OK);
    EXPECT_EQ(master->addGroup(sounds), FMOD_OK);
    EXPECT_EQ(master->addGroup(music), FMOD_OK);
    // The sounds group already hangs below master, so accepting this would close a loop in the
    // group tree.
    EXPECT_EQ(sounds->addGroup(master), FMOD_ERR_INVALID_PARAM); // the master group stays the root

    FMOD::EventProject* project = nullptr;
    ASSERT_EQ(m_events->load("tessery.fev", nullptr, &project), FMOD_OK);
    int events = 0, project_events = 0, groups = 0;
    m_events->getNumEvents(&events);
    project->getNumEvents(&project_events);
    project->getNumGroups(&groups);
    // Only one project is loaded, so the system-wide count and the project's own count must agree.
    EXPECT_EQ(events, 6);
    EXPECT_EQ(project_events, 6);
    EXPECT_EQ(groups, 2);
    for (int i = 0; i < project_events; ++i) {
        FMOD::Event* evt = nullptr;
        // Project ids run from 0 to 5 here. An information handle is enough to read names and
        // properties, and takes no playable instance.
        ASSERT_EQ(project->getEventByProjectID(i, FMOD_EVENT_INFOONLY, &evt), FMOD_OK);
        FMOD_EVENT_INFO info;
        std::memset(&info, 0, sizeof(info));
        char* name = nullptr;
        ASSERT_EQ(evt->getInfo(nullptr, &name, &info), FMOD_OK);
        ASSERT_NE(name, nullptr);
        // With a single project the system id equals the project index; a project loaded after it
        // would start at 6.
        EXPECT_EQ(info.systemid, static_cast<unsigned>(i));
        int max_playbacks = 0;
        EXPECT_EQ(evt->getPropertyByIndex(FMOD_EVENTPROPERTY_MAX_PLAYBACKS, &max_playbacks, false), FMOD_OK);
        // The comparisons bind tighter than the conditional: one_shot and loop expect 2, every
        // other name expects 1. The pool tests below depend on these sizes.
        EXPECT_EQ(max_playbacks, std::strcmp(name, "one_shot") == 0 || std::strcmp(name, "loop") == 0 ? 2 : 1) << name;
    }
    FMOD::EventCategory* category = nullptr;
    for (const char* name : {"master", "sfx", "music"})
        EXPECT_EQ(m_events->getCategory(name, &category), FMOD_OK) << name;
    FMOD::EventCategory* sfx = nullptr;
    m_events->getCategory("sfx", &sfx);
    // These four are looked up through sfx rather than through the event system, because they are
    // its sub-categories.
    for (const char* name : {"vo", "menu", "atmosphere", "gameplay"})
        EXPECT_EQ(sfx->getCategory(name, &category), FMOD_OK) << name;
    ASSERT_NE(sfx, nullptr);
    // Preset to a known pointer, so that a failed lookup that wrote null or anything else would
    // show up below.
    category = sfx;
    EXPECT_EQ(m_events->getCategory("nope", &category), FMOD_ERR_EVENT_NOTFOUND);
    EXPECT_EQ(category, sfx); // out-values are kept on failure
    EXPECT_EQ(sounds->release(), FMOD_OK);
    EXPECT_EQ(music->release(), FMOD_OK);
}

// A repeated load must hand back the project already held. If it were parsed a second time, the
// event count would be 12 instead of 6.
TEST_F(Sound_Fixture, Loading_The_Same_Name_Again_Gives_The_Same_Project)
{
    FMOD::EventProject* first = nullptr;
    FMOD::EventProject* second = nullptr;
    ASSERT_EQ(m_events->load("tessery.fev", nullptr, &first), FMOD_OK);
    ASSERT_EQ(m_events->load("tessery.fev", nullptr, &second), FMOD_OK);
    EXPECT_EQ(first, second);
    int events = 0;
    m_events->getNumEvents(&events);
    EXPECT_EQ(events, 6);
}

// Covers two different failures, a file that is not there and a manifest that does not parse. Both
// must leave the project pointer null and register no events.
TEST_F(Sound_Fixture, Failed_Loads_Report_Why_And_Return_No_Project)
{
    FMOD::EventProject* project = nullptr;
    FMOD_RESULT r = m_events->load("missing.fev", nullptr, &project);
    EXPECT_EQ(r, FMOD_ERR_FILE_NOTFOUND);
    EXPECT_EQ(project, nullptr);
    ASSERT_NE(FMOD_ErrorString(r), nullptr);

    ASSERT_TRUE(Write_Text_File(s_folder + "broken.fev", "tessery_event_project 1\nevent x sound=\n"));
    // Emptied first, so that entry 0 is the message about broken.fev and not one from the load of
    // missing.fev.
    Captured_Log().clear();
    EXPECT_EQ(m_events->load("broken.fev", nullptr, &project), FMOD_ERR_FILE_BAD);
    EXPECT_EQ(project, nullptr);
    ASSERT_FALSE(Captured_Log().empty());
    EXPECT_NE(Captured_Log()[0].find("broken.fev:2:"), std::string::npos) << Captured_Log()[0];
    // Starts at -1 to tell a written 0 from a call that wrote nothing.
    int events = -1;
    m_events->getNumEvents(&events);
    EXPECT_EQ(events, 0);
    // A number that is no result code gets a null text, so callers must check before printing it.
    EXPECT_EQ(FMOD_ErrorString(static_cast<FMOD_RESULT>(999)), nullptr);
}

// Follows the state of six events from not requested, through queued, to ready. Holding the loader
// makes the middle stage last long enough to be observed reliably.
TEST_F(Sound_Fixture, Events_Report_Loading_Until_Their_Data_Is_Decoded)
{
    // Must come before any data is requested; otherwise the loader could finish some events before
    // their loading state is checked.
    JQZ_Sound_AL::Hold_Background_Loader(m_events, true);
    FMOD::EventProject* project = nullptr;
    ASSERT_EQ(m_events->load("tessery.fev", nullptr, &project), FMOD_OK);
    FMOD::Event* info = nullptr;
    FMOD_EVENT_STATE state = 4;
    project->getEventByProjectID(0, FMOD_EVENT_NONBLOCKING, &info);
    info->getState(&state);
    EXPECT_FALSE(state & FMOD_EVENT_STATE_LOADING); // nothing asked for yet

    int groups = 0;
    project->getNumGroups(&groups);
    // Data is requested by group, so every group has to be visited for all six events to be
    // queued.
    for (int i = 0; i < groups; ++i) {
        FMOD::EventGroup* group = nullptr;
        project->getGroupByIndex(i, true, &group);
        group->loadEventData(FMOD_EVENT_RESOURCE_STREAMS_AND_SAMPLES, FMOD_EVENT_NONBLOCKING);
    }
    for (int i = 0; i < 6; ++i) {
        project->getEventByProjectID(i, FMOD_EVENT_NONBLOCKING, &info);
        // Reset each round, so that the answer for the previous event cannot pass for this one.
        state = 4;
        info->getState(&state);
        EXPECT_TRUE(state & FMOD_EVENT_STATE_LOADING) << i;
    }
    JQZ_Sound_AL::Hold_Background_Loader(m_events, false);
    for (int i = 0; i < 6; ++i) {
        project->getEventByProjectID(i, FMOD_EVENT_NONBLOCKING, &info);
        // The loader now runs at its own pace, so the test polls. An event that never leaves the
        // loading state ends the test here.
        ASSERT_TRUE(Wait_Until_Not_Loading(info)) << i;
        info->getState(&state);
        // Leaving the loading state is not enough, since an event whose data failed leaves it too,
        // with the error state.
        EXPECT_TRUE(state & FMOD_EVENT_STATE_READY) << i;
    }
}

// The loader stays held until after the start, and nothing else in this test lets it go. Get
// therefore has to come back with a playable event while the background loader is still stopped,
// or the test would hang or fail.
TEST_F(Sound_Fixture, A_Blocking_Get_Waits_For_Data_Still_Queued)
{
    JQZ_Sound_AL::Hold_Background_Loader(m_events, true);
    FMOD::EventProject* project = nullptr;
    ASSERT_EQ(m_events->load("tessery.fev", nullptr, &project), FMOD_OK);
    FMOD::EventGroup* group = nullptr;
    project->getGroupByIndex(0, true, &group);
    group->loadEventData(FMOD_EVENT_RESOURCE_STREAMS_AND_SAMPLES, FMOD_EVENT_NONBLOCKING);
    FMOD::Event* evt = Get("one_shot");
    ASSERT_NE(evt, nullptr);
    EXPECT_EQ(evt->start(), FMOD_OK);
    JQZ_Sound_AL::Hold_Background_Loader(m_events, false);
}

// A manifest can be valid while the sounds it names are not. One event is decoded up front from a
// damaged file, the other streams from a file that does not exist, so both ways of loading are
// covered.
TEST_F(Sound_Fixture, Damaged_Sound_Files_Make_Events_Report_Errors)
{
    // Begins with the Ogg capture pattern but has no valid page behind it, so a check of the first
    // four bytes alone would let it through.
    ASSERT_TRUE(Write_Text_File(s_folder + "damaged.ogg", "OggS but not really"));
    ASSERT_TRUE(Write_Text_File(s_folder + "damaged.fev",
                                "tessery_event_project 1\ncategory sfx\n"
                                "event bad group=g category=sfx sound=damaged.ogg\n"
                                "event gone group=g category=sfx sound=absent.ogg stream=1\n"));
    FMOD::EventProject* project = nullptr;
    // Succeeds because only the manifest is judged at this point; the sound files come into play
    // with loadEventData.
    ASSERT_EQ(m_events->load("damaged.fev", nullptr, &project), FMOD_OK);
    FMOD::EventGroup* group = nullptr;
    project->getGroupByIndex(0, true, &group);
    Captured_Log().clear();
    group->loadEventData(FMOD_EVENT_RESOURCE_STREAMS_AND_SAMPLES, FMOD_EVENT_DEFAULT);
    // The default mode blocks, so both failures are already in the log: one entry per event.
    EXPECT_EQ(Captured_Log().size(), 2u);
    for (unsigned id = 0; id < 2; ++id) {
        FMOD::Event* evt = nullptr;
        // Getting a broken event still works and yields a handle. The failure shows in its state
        // and when it is started.
        ASSERT_EQ(m_events->getEventBySystemID(id, FMOD_EVENT_DEFAULT, &evt), FMOD_OK);
        FMOD_EVENT_STATE state = 0;
        evt->getState(&state);
        EXPECT_EQ(state, FMOD_EVENT_STATE_ERROR);
        // Starting gives FMOD_ERR_FILE_BAD for both, even for the event whose file is absent.
        EXPECT_EQ(evt->start(), FMOD_ERR_FILE_BAD);
    }
}

// System ids go on counting across projects while project ids start again at 0. The second project
// reuses the name loop, so its event must also be kept apart from the first project's.
TEST_F(Sound_Fixture, Events_Of_Two_Projects_Get_Consecutive_System_Ids)
{
    ASSERT_TRUE(Write_Text_File(s_folder + "second.fev",
                                "tessery_event_project 1\ncategory sfx\n"
                                "event loop group=g category=sfx sound=short.ogg max_playbacks=3\n"));
    Load_Test_Project();
    FMOD::EventProject* second = nullptr;
    ASSERT_EQ(m_events->load("second.fev", nullptr, &second), FMOD_OK);
    int events = 0;
    m_events->getNumEvents(&events);
    // Six events from the test project plus one from the second.
    EXPECT_EQ(events, 7);
    FMOD::Event* evt = nullptr;
    second->getEventByProjectID(0, FMOD_EVENT_INFOONLY, &evt);
    char* name = nullptr;
    FMOD_EVENT_INFO info{};
    int index = -1;
    ASSERT_EQ(evt->getInfo(&index, &name, &info), FMOD_OK);
    EXPECT_STREQ(name, "loop");
    // The index is local to the project, hence 0, while the system id is 6 because ids 0 to 5
    // belong to the first project.
    EXPECT_EQ(index, 0);
    EXPECT_EQ(info.systemid, 6u);
    int max_playbacks = 0;
    evt->getPropertyByIndex(FMOD_EVENTPROPERTY_MAX_PLAYBACKS, &max_playbacks, false);
    // The loop event of the test project allows 2, so a 3 proves that the property was read from
    // the second project's event.
    EXPECT_EQ(max_playbacks, 3);
}

// The loop event has a pool of 2, which a and b fill. The third request succeeds by taking the
// place of a, the one started first, and from then on a must not reach the instance now held by c.
TEST_F(Sound_Fixture, A_Full_Pool_Steals_The_Oldest_And_Its_Handle_Goes_Stale)
{
    Load_Test_Project();
    FMOD::Event* a = Get("loop");
    FMOD::Event* b = Get("loop");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->start(), FMOD_OK);
    EXPECT_EQ(b->start(), FMOD_OK);
    FMOD::Event* c = Get("loop");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->start(), FMOD_OK);

    // Every call through the stolen handle fails with 36 and changes nothing else.
    FMOD_VECTOR pos{1, 2, 3};
    float volume = 0.0f;
    FMOD_EVENT_STATE state = 0;
    // Silencing through the stale handle is the telling case: if it reached b or c, their volume
    // would no longer read 1 below.
    EXPECT_EQ(a->setVolume(0.0f), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(a->getVolume(&volume), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(volume, 0.0f);
    EXPECT_EQ(a->setPaused(true), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(a->set3DAttributes(&pos, nullptr, nullptr), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(a->getState(&state), FMOD_ERR_INVALID_HANDLE);
    // Still the 0 it was set to, as a failed call leaves its out-value alone.
    EXPECT_EQ(state, 0u);
    EXPECT_EQ(a->stop(true), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(a->start(), FMOD_ERR_INVALID_HANDLE);
    for (FMOD::Event* live : {b, c}) {
        EXPECT_EQ(live->getVolume(&volume), FMOD_OK);
        EXPECT_EQ(volume, 1.0f);
        EXPECT_EQ(live->getState(&state), FMOD_OK);
        EXPECT_EQ(state & (FMOD_EVENT_STATE_PLAYING | FMOD_EVENT_STATE_CHANNELSACTIVE),
                  FMOD_EVENT_STATE_PLAYING | FMOD_EVENT_STATE_CHANNELSACTIVE);
    }
    // Real output confirms that the pause and the stop sent through the stale handle hit neither
    // live instance.
    EXPECT_GT(Rms(Step(0.1f)), 0.1f);
}

// Guards against handle values being reused while their instance still lives. If that happened, a
// call meant for one event would act on another.
TEST_F(Sound_Fixture, A_Handle_Of_A_Live_Instance_Survives_Any_Number_Of_Later_Handles)
{
    Load_Test_Project();
    FMOD::Event* kept = Get("loop");
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->start(), FMOD_OK);
    // More requests than there are handles: none may be given the live instance's handle.
    const unsigned one_shot = static_cast<unsigned>(Event_Id("one_shot"));
    // Counted rather than asserted inside the loop, so a fault gives one failure and not up to
    // 262,160 of them.
    int aliased = 0;
    for (int i = 0; i < (1 << 18) + 16; ++i) {
        FMOD::Event* other = nullptr;
        m_events->getEventBySystemID(one_shot, FMOD_EVENT_DEFAULT, &other);
        aliased += other == kept;
    }
    EXPECT_EQ(aliased, 0);
    FMOD_EVENT_STATE state = 0;
    ASSERT_EQ(kept->getState(&state), FMOD_OK);
    EXPECT_TRUE(state & FMOD_EVENT_STATE_PLAYING);
    EXPECT_EQ(kept->stop(true), FMOD_OK);
    // Once stopped, the handle dies like any other; it was protected only while its instance
    // lived.
    EXPECT_EQ(kept->getState(&state), FMOD_ERR_INVALID_HANDLE);
}

// The refuse event has a pool of 1 and does not steal from a playing instance. An instance that
// was handed out but never started does not count as playing, so the second Get recycles it and
// the first handle goes stale.
TEST_F(Sound_Fixture, A_Refusing_Event_Fails_When_Full_But_Reuses_Unstarted_Instances)
{
    Load_Test_Project();
    FMOD::Event* unstarted = Get("refuse");
    ASSERT_NE(unstarted, nullptr);
    FMOD::Event* playing = Get("refuse"); // takes back the one never started
    ASSERT_NE(playing, nullptr);
    FMOD_EVENT_STATE state = 0;
    EXPECT_EQ(unstarted->getState(&state), FMOD_ERR_INVALID_HANDLE);
    ASSERT_EQ(playing->start(), FMOD_OK);
    FMOD::Event* refused = nullptr;
    // Called directly instead of through Get, because the exact result code matters here.
    EXPECT_EQ(m_events->getEventBySystemID(static_cast<unsigned>(Event_Id("refuse")), FMOD_EVENT_DEFAULT, &refused),
              FMOD_ERR_EVENT_FAILED);
    EXPECT_EQ(refused, nullptr);
    // The refused request must leave the instance that holds the pool untouched.
    EXPECT_EQ(playing->getState(&state), FMOD_OK);
    EXPECT_TRUE(state & FMOD_EVENT_STATE_PLAYING);
}

// An information handle describes an event without an instance behind it, so both playing it and
// changing its volume are refused with a code of their own.
TEST_F(Sound_Fixture, Information_Handles_Cannot_Be_Played)
{
    Load_Test_Project();
    FMOD::Event* info = nullptr;
    ASSERT_EQ(m_events->getEventBySystemID(0, FMOD_EVENT_INFOONLY, &info), FMOD_OK);
    EXPECT_EQ(info->start(), FMOD_ERR_EVENT_INFOONLY);
    EXPECT_EQ(info->setVolume(1.0f), FMOD_ERR_EVENT_INFOONLY);
    FMOD::Event* none = nullptr;
    // Valid ids are 0 to 5, which makes 6 the first one past the end.
    EXPECT_EQ(m_events->getEventBySystemID(6, FMOD_EVENT_DEFAULT, &none), FMOD_ERR_EVENT_NOTFOUND);
    EXPECT_EQ(none, nullptr);
}

// Traces the fade by time: still playing 0.3 s after the stop, gone by 0.55 s. Changing the fade
// length to fall outside that span breaks this test.
TEST_F(Sound_Fixture, A_Non_Immediate_Stop_Fades_And_Plays_Until_The_Fade_Ends)
{
    Load_Test_Project();
    FMOD::Event* evt = Get("loop");
    ASSERT_EQ(evt->start(), FMOD_OK);
    // The loudness before the stop is the yardstick for the fade. With a level of 0.5, the fading
    // stretch would have to lie between 0.1 and 0.425.
    const float full = Rms(Step(0.2f));
    ASSERT_GT(full, 0.1f);
    ASSERT_EQ(evt->stop(false), FMOD_OK);
    FMOD_EVENT_STATE state = 0;
    ASSERT_EQ(evt->getState(&state), FMOD_OK);
    EXPECT_TRUE(state & FMOD_EVENT_STATE_PLAYING);
    const float fading = Rms(Step(0.3f));
    EXPECT_LT(fading, full * 0.85f);
    EXPECT_GT(fading, full * 0.2f);
    ASSERT_EQ(evt->getState(&state), FMOD_OK);
    EXPECT_TRUE(state & FMOD_EVENT_STATE_PLAYING);
    Step(0.25f);
    // The end of the fade also ends the instance, so the handle goes stale without a further stop.
    EXPECT_EQ(evt->getState(&state), FMOD_ERR_INVALID_HANDLE);
    EXPECT_LT(Rms(Step(0.1f)), 1e-4f);
}

TEST_F(Sound_Fixture, An_Immediate_Stop_Silences_At_Once)
{
    Load_Test_Project();
    FMOD::Event* evt = Get("loop");
    ASSERT_EQ(evt->start(), FMOD_OK);
    Step(0.1f);
    EXPECT_EQ(evt->stop(true), FMOD_OK);
    FMOD_EVENT_STATE state = 0;
    // No Step lies between the stop and this query: the handle dies with the call itself and not
    // at the next update.
    EXPECT_EQ(evt->getState(&state), FMOD_ERR_INVALID_HANDLE);
    std::vector<float> out = Step(0.1f);
    // The first 2048 floats are left out, so only what follows has to be silent. The step must
    // therefore yield more than 2048 floats.
    EXPECT_LT(Rms(std::vector<float>(out.begin() + 2048, out.end())), 1e-4f);
}

// The sound is still playing after 0.2 s and over by 0.4 s. Ending on its own must do the same as
// a stop: the handle goes stale and the voice is free again.
TEST_F(Sound_Fixture, A_Finished_One_Shot_Ends_And_Frees_Its_Voice)
{
    Load_Test_Project();
    FMOD::Event* evt = Get("one_shot");
    ASSERT_EQ(evt->start(), FMOD_OK);
    int playing = 0;
    m_system->getChannelsPlaying(&playing);
    EXPECT_EQ(playing, 1);
    Step(0.2f);
    FMOD_EVENT_STATE state = 0;
    ASSERT_EQ(evt->getState(&state), FMOD_OK);
    EXPECT_TRUE(state & FMOD_EVENT_STATE_PLAYING);
    Step(0.2f);
    state = 0;
    EXPECT_EQ(evt->getState(&state), FMOD_ERR_INVALID_HANDLE); // so the caller's playing query answers false
    EXPECT_EQ(state, 0u);
    m_system->getChannelsPlaying(&playing);
    EXPECT_EQ(playing, 0);
}

// Pausing differs from stopping in that the handle stays valid and the state still says playing.
// Callers cannot tell a pause from this state bit.
TEST_F(Sound_Fixture, Pausing_Silences_An_Event_That_Stays_Playing)
{
    Load_Test_Project();
    FMOD::Event* evt = Get("loop");
    ASSERT_EQ(evt->start(), FMOD_OK);
    Step(0.1f);
    ASSERT_EQ(evt->setPaused(true), FMOD_OK);
    std::vector<float> paused = Step(0.2f);
    EXPECT_LT(Rms(std::vector<float>(paused.begin() + 2048, paused.end())), 1e-4f);
    FMOD_EVENT_STATE state = 0;
    ASSERT_EQ(evt->getState(&state), FMOD_OK);
    EXPECT_TRUE(state & FMOD_EVENT_STATE_PLAYING);
    ASSERT_EQ(evt->setPaused(false), FMOD_OK);
    // The same handle sounds again, so the pause kept the instance and its voice.
    EXPECT_GT(Rms(Step(0.1f)), 0.1f);
}

// Two events lie below sfx and one below music. Stopping sfx must spare the music, while stopping
// master reaches everything beneath it.
TEST_F(Sound_Fixture, Stopping_A_Category_Stops_Only_Events_Below_It)
{
    Load_Test_Project();
    FMOD::Event* ambience = Get("loop");
    FMOD::Event* world = Get("spatial");
    FMOD::Event* music = Get("music_track");
    for (FMOD::Event* e : {ambience, world, music})
        ASSERT_EQ(e->start(), FMOD_OK);
    FMOD::EventCategory* sfx = nullptr;
    m_events->getCategory("sfx", &sfx);
    // Stops without a fade: the handles are already stale on the next lines, with no Step between.
    ASSERT_EQ(sfx->stopAllEvents(), FMOD_OK);
    FMOD_EVENT_STATE state = 0;
    EXPECT_EQ(ambience->getState(&state), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(world->getState(&state), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(music->getState(&state), FMOD_OK);
    FMOD::EventCategory* master = nullptr;
    m_events->getCategory("master", &master);
    ASSERT_EQ(master->stopAllEvents(), FMOD_OK);
    EXPECT_EQ(music->getState(&state), FMOD_ERR_INVALID_HANDLE);
    int playing = -1;
    m_system->getChannelsPlaying(&playing);
    EXPECT_EQ(playing, 0);
}

// Releases the system while a load is queued, a stream plays on a channel and events are sounding.
// The order follows the caller: channel groups first, then a stop for each event, then the event
// system itself.
TEST_F(Sound_Fixture, Shut_Down_In_The_Audio_System_Order_With_Work_In_Flight)
{
    FMOD::ChannelGroup* sounds = nullptr;
    FMOD::ChannelGroup* music = nullptr;
    m_system->createChannelGroup("sounds_channel_group", &sounds);
    m_system->createChannelGroup("music_channel_group", &music);
    Load_Test_Project();
    ASSERT_TRUE(Write_Text_File(s_folder + "later.fev",
                                "tessery_event_project 1\ncategory sfx\n"
                                "event late group=g category=sfx sound=long.ogg\n"));
    FMOD::EventProject* later = nullptr;
    ASSERT_EQ(m_events->load("later.fev", nullptr, &later), FMOD_OK);
    // Set after both loads and never lifted, so the request below is still pending when the system
    // is released.
    JQZ_Sound_AL::Hold_Background_Loader(m_events, true);
    FMOD::EventGroup* group = nullptr;
    later->getGroupByIndex(0, true, &group);
    group->loadEventData(FMOD_EVENT_RESOURCE_STREAMS_AND_SAMPLES, FMOD_EVENT_NONBLOCKING);
    FMOD::Sound* stream = nullptr;
    ASSERT_EQ(m_system->createStream("music.ogg", FMOD_HARDWARE | FMOD_LOOP_NORMAL | FMOD_2D, nullptr, &stream), FMOD_OK);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(m_system->playSound(FMOD_CHANNEL_FREE, stream, false, &channel), FMOD_OK);
    channel->setChannelGroup(music);
    Get("loop")->start();
    Get("music_track")->start();
    Step(0.1f);

    EXPECT_EQ(sounds->release(), FMOD_OK);
    // The stream's channel is still assigned to this group, so releasing a group in use has to
    // work.
    EXPECT_EQ(music->release(), FMOD_OK);
    int events = 0;
    m_events->getNumEvents(&events);
    EXPECT_EQ(events, 7);
    for (int id = 0; id < events; ++id) {
        FMOD::Event* evt = nullptr;
        m_events->getEventBySystemID(static_cast<unsigned>(id), FMOD_EVENT_DEFAULT, &evt);
        // A get can be refused and leave the pointer null, so it is checked before the stop.
        if (evt)
            evt->stop(false);
    }
    // Much shorter than a fade, so the release does not wait for sounds to die away.
    Step(0.05f);
    EXPECT_EQ(m_events->release(), FMOD_OK);
    // The system is gone after release; clearing the fixture's pointer keeps later code from using
    // it.
    m_events = nullptr;
}

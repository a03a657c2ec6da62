// Run with no usable OpenAL driver: init still succeeds and events play out silently in real time.
#include "Core/Poll_Until.h"
#include "Loopback_Test_Hooks.h"
#include "Ogg_Test_Writer.h"
#include "Sound/FMOD_Layer.h"
#include "Sound_Log.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
// No driver OpenAL Soft knows: opening a device fails. Read at OpenAL's first call, after this.
const bool g_no_drivers = setenv("ALSOFT_DRIVERS", "no_such_driver", 1) == 0;
} // namespace

TEST(Sound_Without_Device, Init_Succeeds_And_Events_Still_End)
{
    JQZ_Sound_AL::Set_Sound_Log_Sink([](int, const char*) {});
    const std::string folder = Sound_Test::Make_Temp_Folder();
    ASSERT_TRUE(Sound_Test::Write_Sine_Ogg(folder + "short.ogg", 0.2f));
    ASSERT_TRUE(Sound_Test::Write_Text_File(folder + "tessery.fev",
                                            "tessery_event_project 1\ncategory sfx\n"
                                            "event shot group=g category=sfx sound=short.ogg\n"));
    FMOD::EventSystem* events = nullptr;
    ASSERT_EQ(FMOD_EventSystem_Create(&events), FMOD_OK);
    ASSERT_EQ(events->init(64, 0, nullptr, 0), FMOD_OK);
    EXPECT_FALSE(JQZ_Sound_AL::Has_Output_Device(events));
    events->setMediaPath(folder.c_str());
    FMOD::EventProject* project = nullptr;
    ASSERT_EQ(events->load("tessery.fev", nullptr, &project), FMOD_OK);
    FMOD::EventGroup* group = nullptr;
    project->getGroupByIndex(0, true, &group);
    group->loadEventData(FMOD_EVENT_RESOURCE_STREAMS_AND_SAMPLES, FMOD_EVENT_DEFAULT);
    FMOD::Event* shot = nullptr;
    ASSERT_EQ(events->getEventBySystemID(0, FMOD_EVENT_DEFAULT, &shot), FMOD_OK);
    ASSERT_EQ(shot->start(), FMOD_OK);
    // The silent output still runs the clock: the one-shot ends and its handle goes stale.
    FMOD_EVENT_STATE state = 0;
    EXPECT_TRUE(Testing::Poll_Until([&] {
        events->update();
        return shot->getState(&state) != FMOD_OK;
    }));
    EXPECT_EQ(shot->getState(&state), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(events->release(), FMOD_OK);
    Sound_Test::Remove_Temp_Folder(folder);
    JQZ_Sound_AL::Set_Sound_Log_Sink(nullptr);
}

// Tests of the event manifest parser: a full manifest, and each kind of bad input refused with a line.
#include "Event_Manifest.h"
#include "Sound_Log.h"
#include "Sound_Test_Fixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>

using namespace JQZ_Sound_AL;

namespace {

// Checks Parse_Event_Manifest on a full manifest, on categories declared late, on a table of
// single mistakes and on bad headers. Log_Capture routes the parser's log lines into g_lines, so a
// test can check both the returned result and what was logged. The lines are shared by all tests,
// which is why each capture starts by clearing them.
std::vector<std::string> g_lines;
void Keep_Line(int, const char* line) { g_lines.push_back(line); }

// The destructor removes the sink even when a failed ASSERT leaves the test early, so later tests
// do not log into this list.
struct Log_Capture {
    Log_Capture() { g_lines.clear(); Set_Sound_Log_Sink(&Keep_Line); }
    ~Log_Capture() { Set_Sound_Log_Sink(nullptr); }
};

} // namespace

TEST(Event_Manifest, Reads_Every_Field)
{
    Log_Capture capture;
    Event_Manifest m;
    ASSERT_TRUE(Parse_Event_Manifest(Sound_Test::TEST_MANIFEST, "tessery.fev", &m));
    EXPECT_TRUE(g_lines.empty());
    // An ASSERT, because the checks below index events up to 5 and would read past the end of a
    // shorter list.
    ASSERT_EQ(m.events.size(), 6u);
    EXPECT_EQ(m.categories.size(), 7u);
    const Event_Definition& loop = m.events[1];
    EXPECT_EQ(loop.name, "loop");
    EXPECT_EQ(loop.group, "effects");
    EXPECT_EQ(loop.category, "sfx/atmosphere");
    EXPECT_TRUE(loop.loop);
    EXPECT_EQ(loop.max_playbacks, 2);
    EXPECT_FLOAT_EQ(loop.stop_fade, 0.5f);
    EXPECT_EQ(m.events[2].on_limit, LIMIT_FAIL);
    EXPECT_EQ(m.events[0].on_limit, LIMIT_STEAL_OLDEST);
    const Event_Definition& spatial = m.events[3];
    EXPECT_TRUE(spatial.is_3d);
    EXPECT_FLOAT_EQ(spatial.max_distance, 100.0f);
    EXPECT_TRUE(m.events[5].stream);
    EXPECT_FLOAT_EQ(m.events[5].volume, 0.8f);
    ASSERT_EQ(m.reverbs.size(), 2u);
    EXPECT_EQ(m.reverbs[0].name, "cave");
    EXPECT_EQ(m.reverbs[0].props.Room, -1000);
    EXPECT_FLOAT_EQ(m.reverbs[0].props.DecayTime, 2.5f);
    // Unset values keep the "off" preset's.
    EXPECT_FLOAT_EQ(m.reverbs[1].props.ReflectionsDelay, 0.007f);
    EXPECT_EQ(m.reverbs[1].props.RoomHF, -10000);
}

TEST(Event_Manifest, Categories_May_Follow_Their_Events)
{
    Event_Manifest m;
    EXPECT_TRUE(Parse_Event_Manifest("tessery_event_project 1\n"
                                     "event a group=g category=sfx sound=a.ogg\n"
                                     "category sfx\n",
                                     "t", &m));
}

struct Bad_Manifest {
    const char* what;
    const char* body; // after the header
    const char* logged;
};

// GoogleTest finds this by its name and argument type, and prints the case's description instead
// of the raw bytes of the struct.
void PrintTo(const Bad_Manifest& b, std::ostream* os) { *os << b.what; }

class Event_Manifest_Bad : public ::testing::TestWithParam<Bad_Manifest> {};

TEST_P(Event_Manifest_Bad, Is_Refused_With_The_Line)
{
    Log_Capture capture;
    const Bad_Manifest& bad = GetParam();
    std::string text = std::string("tessery_event_project 1\ncategory sfx\n") + bad.body;
    Event_Manifest m;
    EXPECT_FALSE(Parse_Event_Manifest(text, "bad.fev", &m)) << bad.what;
    ASSERT_FALSE(g_lines.empty()) << bad.what;
    // Only the first logged line is compared, and only as a substring, so a case can give just the
    // part of the message that matters to it.
    EXPECT_NE(g_lines[0].find(bad.logged), std::string::npos) << g_lines[0];
}

// Each body holds one mistake. Some need the lines around them: "sfx/nope" has a declared parent
// but is itself undeclared, "music/all" comes without a "music" line, and the duplicate event
// needs two lines with the same name.
INSTANTIATE_TEST_SUITE_P(
    Cases, Event_Manifest_Bad,
    ::testing::Values(
        Bad_Manifest{"unknown key", "event a group=g category=sfx sound=a.ogg colour=red\n", "bad.fev:3: unknown event key"},
        Bad_Manifest{"no sound", "event a group=g category=sfx\n", "without sound="},
        Bad_Manifest{"no group", "event a category=sfx sound=a.ogg\n", "without group="},
        Bad_Manifest{"zero playbacks", "event a group=g category=sfx sound=a.ogg max_playbacks=0\n", "max_playbacks=0"},
        Bad_Manifest{"too many playbacks", "event a group=g category=sfx sound=a.ogg max_playbacks=65\n", "max_playbacks=65"},
        Bad_Manifest{"volume not a number", "event a group=g category=sfx sound=a.ogg volume=nan\n", "volume=nan"},
        Bad_Manifest{"volume with junk", "event a group=g category=sfx sound=a.ogg volume=0.5x\n", "volume=0.5x"},
        Bad_Manifest{"negative fade", "event a group=g category=sfx sound=a.ogg stop_fade=-1\n", "stop_fade=-1"},
        Bad_Manifest{"bad limit", "event a group=g category=sfx sound=a.ogg on_limit=explode\n", "on_limit=explode"},
        Bad_Manifest{"distances crossed", "event a group=g category=sfx sound=a.ogg min_distance=5 max_distance=2\n", "max_distance below"},
        Bad_Manifest{"undeclared category", "event a group=g category=sfx/nope sound=a.ogg\n", "undeclared category"},
        Bad_Manifest{"duplicate event", "event a group=g category=sfx sound=a.ogg\nevent a group=g category=sfx sound=b.ogg\n", "defined twice"},
        Bad_Manifest{"orphan category", "category music/all\n", "before its parent"},
        Bad_Manifest{"master redeclared", "category master\n", "bad category line"},
        Bad_Manifest{"empty path part", "category sfx//x\n", "bad category line"},
        Bad_Manifest{"unknown line", "sound a.ogg\n", "unknown line kind"},
        Bad_Manifest{"reverb out of range", "reverb r room=500\n", "room=500"},
        Bad_Manifest{"reverb unknown", "reverb r wetness=3\n", "unknown reverb setting"}),
    [](const ::testing::TestParamInfo<Bad_Manifest>& info) {
        // GoogleTest allows only letters, digits and underscores in these names, so "unknown key"
        // becomes "unknown_key". Names must also be unique, so two descriptions may not differ in
        // punctuation alone.
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(Event_Manifest, Header_Is_Required)
{
    Log_Capture capture;
    Event_Manifest m;
    EXPECT_FALSE(Parse_Event_Manifest("event a group=g category=sfx sound=a.ogg\n", "h", &m));
    EXPECT_FALSE(Parse_Event_Manifest("tessery_event_project 2\n", "h", &m));
    EXPECT_FALSE(Parse_Event_Manifest("", "h", &m));
    // The explicit length of 26 counts the 24 characters of the header line, the zero byte and the
    // x. Without it the string would end at the zero byte and be just a valid header.
    EXPECT_FALSE(Parse_Event_Manifest(std::string("tessery_event_project 1\n\0x", 26), "h", &m));
    // Four refused inputs leave four lines in total, so a refusal that logs nothing or logs twice
    // changes the count.
    EXPECT_EQ(g_lines.size(), 4u);
}

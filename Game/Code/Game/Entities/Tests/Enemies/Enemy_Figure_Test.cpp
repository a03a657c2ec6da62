// The sample world's enemy figures play their one-shot moves once: a fall or a turn holds its last
// pose and sends its event a single time, however long the figure keeps updating after it.
#include "Anim_Test_Support.h"
#include "Figure_Writer.h"

#include "Core/MiniMD5.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

using JQZ_ORVO::u32;

namespace {

std::string Enemy_Figure_Listing(const std::string& name)
{
    std::ifstream in(std::string(TESSERY_FIGURE_DIR) + "/" + name + ".fig");
    EXPECT_TRUE(in.good()) << name << ".fig";
    const std::string description((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string listing, error;
    EXPECT_TRUE(Anim_Gen::Figure_Listing(description, listing, error)) << name << ": " << error;
    return listing;
}

struct One_Shot_Case {
    const char* figure;
    const char* symbol_input; // set to "true" before the move starts (null: none)
    const char* posted;       // the function the game posts to start the move
    u32 event_id;
};

} // namespace

TEST(Enemy_Figure_Test, A_Move_Played_Once_Holds_And_Sends_Its_Event_Once)
{
    const u32 fade = 0x11822163u;
    const u32 turned = JQZ_Core_Dec_2005::Generate_MiniMD5("event_change_dir_complete");
    const One_Shot_Case cases[] = {
        {"drifter", nullptr, "event_die", fade},
        {"walker", nullptr, "event_die", fade},
        {"shooter", nullptr, "event_die", fade},
        {"turncoat", nullptr, "event_die", fade},
        // The turn goes on while the input says the walker turns, as the game leaves it until it
        // hears the turn's end.
        {"walker", "changing_dir", "event_changed_dir", turned},
    };
    for (const One_Shot_Case& c : cases) {
        SCOPED_TRACE(std::string(c.figure) + " " + c.posted);
        Anim_Test::Script_Instance script(Enemy_Figure_Listing(c.figure));
        ASSERT_TRUE(script.m_bound);
        script.Update(1.0f / 60.0f);
        if (c.symbol_input != nullptr) {
            ASSERT_TRUE(script.Set_Symbol(c.symbol_input, "true"));
        }
        script.Call(c.posted);
        // Several times the longest of these moves.
        int sent = 0;
        for (int step = 0; step < 240; ++step) {
            script.Update(1.0f / 60.0f);
            for (JQZ_ORVO::s32 i = 0; i < script.m_event_count; ++i)
                sent += script.m_events[i].m_id == c.event_id ? 1 : 0;
        }
        EXPECT_EQ(1, sent);
    }
}

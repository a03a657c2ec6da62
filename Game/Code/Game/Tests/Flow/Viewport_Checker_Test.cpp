// Tests of the viewport checker: objects moved across one or two windows, and the pool's limit.
#include "Core/Log_Capture.h"
#include "Game/World/Viewport_Checker.h"

#include <gtest/gtest.h>
#include <memory>

using namespace JQZ_ORVO;

namespace {

const View_Box g_window = {0.0f, 0.0f, 10.0f, 10.0f};
const View_Box g_second = {20.0f, 0.0f, 30.0f, 10.0f};

View_Box Box_At(float x, float y, float half = 1.0f) { return {x - half, y - half, x + half, y + half}; }

struct Flags {
    int entered, exited, inside, second_view;
    bool operator==(const Flags&) const = default;
};

Flags Flags_Of(const View_Object& o) { return {o.m_entered, o.m_exited, o.m_inside, o.m_second_view}; }

} // namespace

TEST(Viewport_Checker, An_Object_Moved_Across_The_Views_Reports_Each_Crossing_Once)
{
    auto checker = std::make_unique<Viewport_Checker>();
    View_Object* object = checker->Add_Copy(Box_At(-5.0f, 5.0f));
    ASSERT_NE(object, nullptr);
    struct Step {
        float x;            // centre of the object's box (half size 1)
        bool with_second;   // co-op: the second window is given
        Flags expected;
    };
    const Step steps[] = {
        {-5.0f, false, {0, 0, 0, 0}},  // left of the first window
        {-1.0f, false, {0, 0, 0, 0}},  // its edge touches the window's edge: still outside
        {-0.9f, false, {1, 0, 1, 0}},  // overlaps by a little: enters
        {5.0f, false, {0, 0, 1, 0}},   // stays inside: no second entered
        {15.0f, false, {0, 1, 0, 0}},  // between the windows, no second window: exits
        {15.0f, false, {0, 0, 0, 0}},  // still outside: no second exited
        {25.0f, true, {1, 0, 1, 1}},   // inside the second window only
        {25.0f, false, {0, 1, 0, 0}},  // the second window is gone
        {5.0f, true, {1, 0, 1, 0}},    // inside the first: the second is not tested
        {15.0f, true, {0, 1, 0, 1}},   // outside both: tested against the second
    };
    int row = 0;
    for (const Step& s : steps) {
        object->m_box = Box_At(s.x, 5.0f);
        checker->Update(g_window, s.with_second ? &g_second : nullptr);
        EXPECT_EQ(Flags_Of(*object), s.expected) << "row " << row;
        ++row;
    }
}

TEST(Viewport_Checker, A_New_Object_Counts_As_Outside_Until_Its_First_Update)
{
    auto checker = std::make_unique<Viewport_Checker>();
    View_Object* object = checker->Add_Copy(Box_At(5.0f, 5.0f));
    checker->Update(g_window, nullptr);
    EXPECT_EQ(Flags_Of(*object), (Flags{1, 0, 1, 0}));
    // Returned and taken again, it is new once more.
    checker->Remove(object);
    View_Object* again = checker->Add();
    EXPECT_EQ(again, object);
    EXPECT_EQ(Flags_Of(*again), (Flags{0, 0, 0, 0}));
    // Removed objects are left alone by the update.
    View_Object* removed = checker->Add_Copy(Box_At(-50.0f, 5.0f));
    checker->Remove(removed);
    removed->m_box = Box_At(5.0f, 5.0f);
    checker->Update(g_window, nullptr);
    EXPECT_EQ(removed->m_inside, 0);

}

TEST(Viewport_Checker, Removing_An_Object_Twice_Leaves_The_Pool_As_It_Was)
{
    JQZ_Core_Dec_2005::Scoped_Log_Capture log(9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time);
    auto checker = std::make_unique<Viewport_Checker>();
    View_Object* kept = checker->Add();
    View_Object* object = checker->Add();
    checker->Remove(object);
    checker->Remove(object);
    EXPECT_TRUE(log->Contains(JQZ_Core_Dec_2005::Log_Channel_Error, "not in use"));
    EXPECT_EQ(checker->Get_Count(), 1u);
    // Linked in once: two more objects are distinct and neither is the one kept.
    View_Object* first = checker->Add();
    View_Object* second = checker->Add();
    EXPECT_NE(first, second);
    EXPECT_NE(first, kept);
    EXPECT_NE(second, kept);
    EXPECT_EQ(checker->Get_Count(), 3u);
}

TEST(Viewport_Checker, A_Full_Pool_Refuses_With_An_Error_And_Remove_All_Frees_Every_Object)
{
    JQZ_Core_Dec_2005::Scoped_Log_Capture log(9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time);
    auto checker = std::make_unique<Viewport_Checker>();
    View_Object* objects[Viewport_Checker::max_objects];
    for (u32 i = 0; i < Viewport_Checker::max_objects; ++i) {
        objects[i] = checker->Add_Copy(Box_At(static_cast<float>(i % 40), 5.0f, 0.25f));
        ASSERT_NE(objects[i], nullptr) << i;
    }
    EXPECT_EQ(checker->Add(), nullptr);
    EXPECT_TRUE(log->Contains(JQZ_Core_Dec_2005::Log_Channel_Error, "Viewport_Checker: all 1024 view objects"));
    // Every object in the pool is distinct and updated.
    checker->Update(g_window, nullptr);
    for (u32 i = 0; i < Viewport_Checker::max_objects; ++i) {
        // Boxes 0.5 wide centred on 0 to 39: those centred on 0 to 10 overlap the window.
        EXPECT_EQ(objects[i]->m_inside != 0, (i % 40) <= 10) << i;
    }
    checker->Remove_All();
    EXPECT_EQ(checker->Get_Count(), 0u);
    for (u32 i = 0; i < Viewport_Checker::max_objects; ++i)
        ASSERT_NE(checker->Add(), nullptr) << i;
    EXPECT_EQ(checker->Add(), nullptr);
}

// The assertion dialog of the SDL layer: installed as the base library's hook, silent without a display.
#include "SDL_Platform/SDL_Platform.h"

#include "Core/Scoped_Env.h"
#include "Exceptions/Assertion_Report.h"

#include <gtest/gtest.h>

namespace vzn::test {
namespace {

using Testing::Scoped_Env;

TEST(Assertion_Dialog, Installing_Makes_The_Message_Box_The_Dialog_And_Headless_Answers_Stay_Fail)
{
    Scoped_Env answer("TESSERY_ASSERT_ANSWER", nullptr);
    Scoped_Env x11("DISPLAY", nullptr);
    Scoped_Env wayland("WAYLAND_DISPLAY", nullptr);
    ASSERT_EQ(JQZ_ORVO::Get_Assertion_Dialog_Hook(), nullptr);
    Install_Assertion_Dialog();
    EXPECT_EQ(JQZ_ORVO::Get_Assertion_Dialog_Hook(), &Show_SDL_Assertion_Dialog);

    // No display: the box cannot be shown, so the report is answered "Fail".
    EXPECT_EQ(Show_SDL_Assertion_Dialog("report"), -1);
    EXPECT_EQ(JQZ_ORVO::Show_Assertion_Dialog("report"), -1);
    EXPECT_FALSE(JQZ_ORVO::Handle_Assertion_Failure("Impl/Test/Dialog", 1, "a. ", nullptr));
    JQZ_ORVO::Set_Assertion_Dialog_Hook(nullptr);
}

} // namespace
} // namespace vzn::test

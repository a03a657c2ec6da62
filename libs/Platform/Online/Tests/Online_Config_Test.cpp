// The configuration read from the environment: where the processes of this machine meet.
#include "Online/Online_Context.h"

#include "Core/Scoped_Env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using Testing::Scoped_Env;

// Sets three environment variables per case and checks which folder From_Environment picks: the
// explicit one, else a subfolder of the runtime folder, else one below the preference folder. An
// empty variable counts as unset.
TEST(Online_Config, The_Rendezvous_Folder_Is_The_Users_Own)
{
    struct Case {
        const char* online_dir;
        const char* runtime_dir;
        const char* expected;
    };
    for (const Case& k : {Case{"/srv/meet", "/run/user/1000", "/srv/meet"},
                          Case{nullptr, "/run/user/1000", "/run/user/1000/tessery-online"},
                          Case{"", "/run/user/1000", "/run/user/1000/tessery-online"},
                          Case{nullptr, nullptr, "/home/pat/.prefs/online"},
                          Case{nullptr, "", "/home/pat/.prefs/online"}}) {
        // This value ends in a slash, yet the expected fallback has just one slash before
        // "online", so joining the two must not double it.
        Scoped_Env pref("TESSERY_ONLINE_PREF_DIR", "/home/pat/.prefs/");
        Scoped_Env online("TESSERY_ONLINE_DIR", k.online_dir);
        Scoped_Env runtime("XDG_RUNTIME_DIR", k.runtime_dir);
        EXPECT_EQ(Online_Config::From_Environment().m_rendezvous_dir, k.expected)
            << (k.online_dir ? k.online_dir : "(unset)") << ", " << (k.runtime_dir ? k.runtime_dir : "(unset)");
    }
}

} // namespace

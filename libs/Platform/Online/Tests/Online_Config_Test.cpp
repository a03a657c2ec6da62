// The configuration read from the environment: where the processes of this machine meet.
#include "Online/Online_Context.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Sets (or, for null, clears) a variable for the test's lifetime and restores it afterwards.
class Scoped_Env {
public:
    Scoped_Env(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = getenv(name)) {
            m_had = true;
            m_old = old;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~Scoped_Env()
    {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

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
        Scoped_Env pref("TESSERY_ONLINE_PREF_DIR", "/home/pat/.prefs/");
        Scoped_Env online("TESSERY_ONLINE_DIR", k.online_dir);
        Scoped_Env runtime("XDG_RUNTIME_DIR", k.runtime_dir);
        EXPECT_EQ(Online_Config::From_Environment().m_rendezvous_dir, k.expected)
            << (k.online_dir ? k.online_dir : "(unset)") << ", " << (k.runtime_dir ? k.runtime_dir : "(unset)");
    }
}

} // namespace

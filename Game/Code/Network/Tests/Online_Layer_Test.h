// Online_Layer_Test: users of the file-backed online layer in private folders, for one test.
#pragma once

#include "Core/Poll_Until.h"
#include "Core/Scratch_Folder.h"
#include "Online/Online_Context.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

/// Each test gets its own rendezvous and preference folders, removed afterwards.
class Online_Layer_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = Testing::Make_Scratch_Folder("tessery-online-core-");
        ASSERT_FALSE(m_root.empty());
    }
    void TearDown() override
    {
        Online_Context::Clear_Current();
        Testing::Remove_Tree(m_root);
    }

    /// A config on this test's folders.
    Online_Config Make_Config() const
    {
        Online_Config config;
        config.m_rendezvous_dir = m_root + "/rendezvous";
        config.m_pref_dir = m_root + "/pref/";
        return config;
    }
    /// A new user on this test's folders.
    std::unique_ptr<Online_Context> Make_Context(const Online_Config& config)
    {
        auto context = std::make_unique<Online_Context>(config);
        EXPECT_TRUE(context->Is_Ready());
        return context;
    }
    std::unique_ptr<Online_Context> Make_Context() { return Make_Context(Make_Config()); }

    /// Runs the callbacks of every context until done answers true (false after the guard).
    static bool Pump_Until(const std::vector<Online_Context*>& contexts, const std::function<bool()>& done)
    {
        return Testing::Poll_Until([&] {
            for (Online_Context* context : contexts) {
                Online_Context_Scope scope(*context);
                SteamAPI_RunCallbacks();
            }
            return done();
        });
    }

    std::string m_root;
};

// The online platform and its user on the file-backed online layer: users of one machine are friends.
#include "Online_Layer_Test.h"

#include "Network/Online_Platform.h"

#include <algorithm>

using namespace JQZ_ORVO;

namespace {

// Runs the online platform and its user on file-backed contexts that share one test's folders, so
// that a second context shows up as a friend of the first. Add_User makes the first context
// current and creates the platform on it; later calls only add users. Tests that need a special
// config make their own context and hold it current with an Online_Context_Scope. Either way the
// platform must be reset before the context it was created on goes away.
class Online_Platform_Test : public Online_Layer_Test {
protected:
    void TearDown() override
    {
        // The order matters: the platform goes before the contexts it runs on, and the contexts go
        // before the base class removes their folders.
        m_platform.Reset();
        m_contexts.clear();
        Online_Layer_Test::TearDown();
    }
    // A user of this machine; the first one made is current and gets the platform.
    Online_Context& Add_User(const char* persona, u32 restrictions = 0)
    {
        Online_Config config = Make_Config();
        config.m_persona = persona;
        config.m_restrictions = restrictions;
        m_contexts.push_back(std::make_unique<Online_Context>(config));
        EXPECT_TRUE(m_contexts.back()->Is_Ready());
        // A size of 1 means the context just added is the first. It is made current before the
        // platform is created, as the platform works for the current context.
        if (m_contexts.size() == 1) {
            m_contexts.back()->Make_Current();
            Create_Online_Platform(m_platform);
        }
        return *m_contexts.back();
    }

    // Held by pointer, so the references Add_User returns stay valid when the vector grows.
    std::vector<std::unique_ptr<Online_Context>> m_contexts;
    Owner_Ptr<Online_Platform> m_platform;
};

// Overrides nothing: the listener tests need only distinct addresses.
struct Quiet_Listener : Online_Platform_Listener {};

} // namespace

TEST_F(Online_Platform_Test, Is_The_Global_Instance_And_Gives_The_One_User_For_Every_Index)
{
    Add_User("Ada");
    EXPECT_EQ(Online_Platform::Instance(), m_platform.Get());
    User* user = m_platform->Get_User(0);
    ASSERT_NE(user, nullptr);
    // The index does not select anything, so negative and very large ones are accepted as well.
    for (s32 index : {-1, 1, 3, 1000})
        EXPECT_EQ(m_platform->Get_User(index), user) << index;
    EXPECT_STREQ(user->Get_Name(), "Ada");
    EXPECT_TRUE(user->Is_Signed_In());
    EXPECT_TRUE(m_platform->Is_Signed_In());
    m_platform.Reset();
    EXPECT_EQ(Online_Platform::Instance(), nullptr);
}

TEST_F(Online_Platform_Test, A_Logged_Off_User_Is_Not_Signed_In)
{
    Online_Config config = Make_Config();
    config.m_logged_on = false;
    Online_Context context(config);
    Online_Context_Scope scope(context);
    Create_Online_Platform(m_platform);
    EXPECT_FALSE(m_platform->Is_Signed_In());
    EXPECT_FALSE(m_platform->Get_User(0)->Is_Signed_In());
    // Must happen here: context and scope are locals and end before TearDown would reset the
    // platform.
    m_platform.Reset();
}

TEST_F(Online_Platform_Test, Restrictions_Decide_The_Chat_Restriction)
{
    // Either nonzero flag value gives chat restriction 2 and ends the unrestricted state; only 0
    // leaves both open.
    const struct {
        u32 flags;
        int chat;
        bool free;
    } cases[] = {{0, 0, true}, {1, 2, false}, {0x80, 2, false}};
    for (const auto& c : cases) {
        Online_Config config = Make_Config();
        config.m_restrictions = c.flags;
        Online_Context context(config);
        Online_Context_Scope scope(context);
        Create_Online_Platform(m_platform);
        EXPECT_EQ(m_platform->Get_User(0)->Get_Chat_Restriction(), c.chat) << c.flags;
        EXPECT_EQ(m_platform->Get_User(0)->Has_No_Restrictions(), c.free) << c.flags;
        // The context ends with this pass of the loop, so the platform is dropped first and
        // created anew for the next row.
        m_platform.Reset();
    }
}

TEST_F(Online_Platform_Test, Friends_Are_The_Other_Users_And_None_Is_Blocked)
{
    Add_User("Ada");
    User* user = m_platform->Get_User(0);
    EXPECT_EQ(user->Get_Friend_Count(), 0);
    EXPECT_FALSE(user->Is_Blocked("Ada"));
    Add_User("Brian");
    // The same user pointer now counts one friend without any callbacks being run, so the count is
    // read afresh at the call.
    ASSERT_EQ(user->Get_Friend_Count(), 1);
    EXPECT_STREQ(user->Get_Friend_Name(0), "Brian");
    EXPECT_TRUE(user->Is_Friend_Available(0));
    // An index past the last friend gives an empty name, not null, and counts as unavailable.
    EXPECT_STREQ(user->Get_Friend_Name(5), "");
    EXPECT_FALSE(user->Is_Friend_Available(5));
    EXPECT_EQ(user->Get_Blocked_Count(), 0);
    EXPECT_FALSE(user->Is_Blocked("Brian"));
    EXPECT_FALSE(user->Is_Blocked(nullptr));
    // A friend whose program ended is offline.
    m_contexts.back().reset();
    m_contexts.pop_back();
    EXPECT_EQ(user->Get_Friend_Count(), 0);
    // Index 0 was Brian before and is now out of range.
    EXPECT_FALSE(user->Is_Friend_Available(0));
}

TEST_F(Online_Platform_Test, Listeners_Are_Kept_Once_And_Removed_Without_Trace)
{
    Add_User("Ada");
    Quiet_Listener a, b, c;
    m_platform->Add_Listener(&a);
    m_platform->Add_Listener(&a);
    EXPECT_EQ(m_platform->Get_Listener_Count(), 1u);
    m_platform->Remove_Listener(&b); // absent: nothing changes
    EXPECT_EQ(m_platform->Get_Listener_Count(), 1u);
    m_platform->Remove_Listener(&a);
    EXPECT_EQ(m_platform->Get_Listener_Count(), 0u);

    // Many come and go: each present one stays findable, the removed ones are gone.
    std::vector<Quiet_Listener> many(20);
    // The platform keeps these addresses, so the vector has its full size from the start and must
    // not grow.
    for (auto& listener : many)
        m_platform->Add_Listener(&listener);
    for (size_t i = 0; i < many.size(); i += 2)
        m_platform->Remove_Listener(&many[i]);
    m_platform->Add_Listener(&c);
    // Of the 20, the ten at even indexes are removed; the ten odd ones and c make 11.
    ASSERT_EQ(m_platform->Get_Listener_Count(), 11u);
    std::vector<const Online_Platform_Listener*> present;
    for (u32 i = 0; i < m_platform->Get_Listener_Count(); ++i)
        present.push_back(m_platform->Get_Listener(i));
    // Counts by address and ignores position, so the test does not depend on the order in which
    // the platform keeps its listeners.
    for (size_t i = 0; i < many.size(); ++i)
        EXPECT_EQ(std::count(present.begin(), present.end(), &many[i]), i % 2 == 0 ? 0 : 1) << i;
    EXPECT_EQ(std::count(present.begin(), present.end(), &c), 1);
}

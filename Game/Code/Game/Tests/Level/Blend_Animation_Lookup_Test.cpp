// Tests of the blend animation look-up: the game-wide sets in their order, and blocks whose contents
// do not fit the block they came in.
#include "Stream_Test_Support.h"

#include "Animations/Blend_Animator.h"
#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Engine/Component_Id_Registry.h"
#include "Engine/DG_System.h"
#include "Resources/Resource_Set.h"
#include "System/Blend_Mesh_Util.h"
#include "System/Game_Resources.h"
#include "System/Master_Stream.h"
#include "System/Master_Stream_Container.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

// Packs a few blend animation blocks into a master stream, loads them through two game-wide
// resource sets and checks which names a look-up turns into an animator. The fixture builds
// everything in dependency order: resource manager, stream container, sets with their requests,
// and finally a blend target whose weak handle each look-up receives. The test then walks a table
// that varies the name, the global flag and the level set handed in. Loading runs over repeated
// updates, so the fixture polls until nothing is pending before any look-up starts.
u32 Id(const char* name) { return JQZ_Core_Dec_2005::Generate_MiniMD5(name); }

// Two channels of three frames (ids 7 and 9); channel_end names where the second channel ends.
std::string Blend_Block(const std::string& name, const std::string& channel_end)
{
    // A channel is a pair of pointers, begin and end: the first runs from _a to _b, the second
    // from _b to channel_end. With the block's own _end label the second holds 10, 20, 30. Every
    // label carries the block's name, so several blocks can share one manifest text without
    // clashing.
    return "block " + name + " VKFW\n  f32 0.1\n  pointer " + name + "_ch\n  u32 0\n  pointer " + name +
           "_ids\n  pointer " + name + "_ids_end\n  label " + name + "_ch\n  pointer " + name + "_a\n  pointer " +
           name + "_b\n  pointer " + name + "_b\n  pointer " + channel_end + "\n  label " + name +
           "_ids\n  u32 7 9\n  label " + name + "_ids_end\n  label " + name + "_a\n  f32 0 1 2\n  label " + name +
           "_b\n  f32 10 20 30\n  label " + name + "_end\n";
}

class Target final : public Blend_Object {
public:
    Target(u32 system_id, u32 id) : Blend_Object(system_id) { Set_Id(id, this); }
    ~Target() override { Leave(); }
    void Update(float) override {}
    void Set_Weights(const float*, const float*) override {}
    // Must equal the length of the range Get_Target_Ids returns, here two.
    u32 Get_Target_Count() const override { return 2; }
    Blend_Target_Id_Range Get_Target_Ids() const override { return {m_ids, m_ids + 2}; }
    void Set_Hidden(bool) override {}
    void Set_Item_Word(u32) override {}
    void Set_Item_Byte(u8) override {}
    void Set_World_Matrix(const Mtx44&) override {}

private:
    // The same ids, in the same order, as the channels Blend_Block writes.
    u32 m_ids[2] = {7, 9};
};

class Blend_Animation_Lookup_Test : public Stream_Test::Scratch_Dir_Test {
protected:
    void SetUp() override
    {
        Scratch_Dir_Test::SetUp();
        Create_Resource_Manager(m_resources);
        // All the blocks are built alike except spill, whose second channel ends at 4096, far
        // beyond its few dozen words. good4 is packed, but no set requests it below.
        Pack("manifest\n"
             "  entry 6 \"genmesh\" gen\n"
             "  entry 10 \"anim_global\" good1\n"
             "  entry 10 \"anim_scripted\" good2\n"
             "  entry 10 \"anim_both\" good3\n"
             "  entry 10 \"anim_spilling\" spill\n"
             "  entry 10 \"anim_unrequested\" good4\n"
             "block gen GEND\n  fill 16 1\n" +
             Blend_Block("good1", "good1_end") + Blend_Block("good2", "good2_end") + Blend_Block("good3", "good3_end") +
             Blend_Block("good4", "good4_end") + Blend_Block("spill", "4096"));
        m_container = std::make_unique<Master_Stream_Container>();
        // The sets are created on the master stream, so stream 0 has to be ready first.
        ASSERT_TRUE(Testing::Poll_Until([&] {
            m_container->Update();
            return m_container->Get_Stream_State(0) == Master_Stream_Container::Stream_Ready;
        }));
        const Ref_Ptr<Stream> stream = Get_Master_Stream();
        Create_Resource_Set(m_global, Global_Resource_Set_Id, stream, Ref_Ptr<Resource_Mapper>());
        Create_Resource_Set(m_scripted, Scripted_Resource_Set_Id, stream, Ref_Ptr<Resource_Mapper>());
        // anim_both is requested here and from the scripted set as well, so one name is present in
        // both.
        for (const char* name : {"anim_global", "anim_both", "anim_spilling"})
            m_global->Request_Blend_Anim(Id(name));
        for (const char* name : {"anim_scripted", "anim_both"})
            m_scripted->Request_Blend_Anim(Id(name));
        // Both updates are needed in each round: the container moves the stream and the manager
        // moves the sets waiting on it.
        ASSERT_TRUE(Testing::Poll_Until([&] {
            m_container->Update();
            m_resources->Update_All(1.0f / 60);
            return !m_resources->Any_Set_Loading();
        }));
        m_system_id = Get_Component_Id_Registry().New_Id();
        m_system = Create_DG_System(m_system_id);
        // The target joins the system through the shared system id and gets a fresh id of its own,
        // by which the next line finds its handle.
        m_target = std::make_unique<Target>(m_system_id, Get_Component_Id_Registry().New_Id());
        Find_Blend_Object_Handle(m_target->Get_Id(), m_handle);
    }
    void TearDown() override
    {
        // Undone in reverse: the target goes before its system, and the sets before the container
        // and the manager they were loaded through.
        m_target.reset();
        m_system.Reset();
        m_global = Ref_Ptr<Resource_Set>();
        m_scripted = Ref_Ptr<Resource_Set>();
        m_container.reset();
        m_resources.Reset();
        Scratch_Dir_Test::TearDown();
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time};
    Owner_Ptr<Resource_Manager> m_resources;
    std::unique_ptr<Master_Stream_Container> m_container;
    Ref_Ptr<Resource_Set> m_global;
    Ref_Ptr<Resource_Set> m_scripted;
    u32 m_system_id = 0;
    Owner_Ptr<DG_System> m_system;
    std::unique_ptr<Target> m_target;
    // Does not own the target; m_target has to stay alive while look-ups use it.
    Weak_Handle<Blend_Object> m_handle;
};

TEST_F(Blend_Animation_Lookup_Test, Global_Animations_Come_From_The_Game_Sets_And_Must_Fit_Their_Block)
{
    struct Case {
        const char* name;
        bool global;
        bool level_given; // the caller hands the script-declared set in as the level's
        bool found;
    };
    // anim_unrequested is in the stream but in no set, while anim_missing is not packed at all;
    // both must come back empty.
    const Case cases[] = {
        {"anim_global", true, false, true},
        {"anim_scripted", true, false, true},   // after the "GLOBAL" set, the script-declared one
        {"anim_both", true, false, true},
        {"anim_spilling", true, false, false},  // a channel reaching past its block is never read
        {"anim_unrequested", true, false, false},
        {"anim_missing", true, false, false},
        {"anim_global", false, false, false},   // no current level: no level set to look in
        {"anim_scripted", false, true, true},   // the level's set is the one the caller gives
        {"anim_global", false, true, false},    // and only that one
        {"anim_global", true, true, true},      // a global look-up never needs it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.global ? " global" : " level") + (c.level_given ? " given" : ""));
        Owner_Ptr<Blend_Animator> animator;
        Find_Blend_Animation(animator, m_handle, Id(c.name), c.global, c.level_given ? m_scripted.Get() : nullptr);
        EXPECT_EQ(static_cast<bool>(animator), c.found);
        // A row that expects nothing leaves the animator empty, so its duration is read only when
        // there is one.
        if (animator) {
            // Three frames 0.1 apart span two intervals: 2 * 0.1 = 0.2.
            EXPECT_NEAR(animator->Get_Duration(), 0.2f, 1e-6f);
        }
    }
}

} // namespace

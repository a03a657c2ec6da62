// Tests of component registries, weak handles and the component id registry.
#include "Engine/Component_Id_Registry.h"
#include "Engine/Component_Interface.h"

#include <gtest/gtest.h>

#include <memory>

using namespace JQZ_Ombrelite_Jul_2007;

namespace {

// The smallest possible component. Set_Id puts the object into the registry of its own type under
// the given id, and the object leaves that registry when it dies. Lookups by id and weak handles
// both start from there.
struct Test_Level : Component_Interface_Base<Test_Level> {
    explicit Test_Level(JQZ_ORVO::u32 id) { Set_Id(id, this); }
};

// A second type, so that one id can be registered in two registries at once.
struct Test_Graph : Component_Interface_Base<Test_Graph> {
    explicit Test_Graph(JQZ_ORVO::u32 id) { Set_Id(id, this); }
};

// A class that embeds a second interface in a member, as a collection embeds its transform.
struct Test_Transform : Component_Interface_Base<Test_Transform> {};
struct Test_Collection : Component_Interface_Base<Test_Collection> {
    explicit Test_Collection(JQZ_ORVO::u32 id)
    {
        Set_Id(id, this);
        // The member needs its own registration with its own address, since registering the
        // collection says nothing about the parts inside it. It can share the id because its type
        // has another registry.
        m_transform.Set_Id(id, &m_transform);
    }
    Test_Transform m_transform;
};

} // namespace

TEST(Component_Interface, Lookups_Find_Registered_Objects_By_Id)
{
    // The registries are shared by all tests of the program, so each test takes a fresh id to stay
    // clear of the others' objects.
    const JQZ_ORVO::u32 id = Get_Component_Id_Registry().New_Id();
    EXPECT_EQ(Find_Component<Test_Level>(id), nullptr);
    {
        Test_Level level(id);
        Test_Graph graph(id); // one id, two registries
        EXPECT_EQ(Find_Component<Test_Level>(id), &level);
        EXPECT_EQ(Find_Component<Test_Graph>(id), &graph);
        EXPECT_EQ(Find_Component<Test_Level>(id + 1000), nullptr);
        EXPECT_EQ(level.Get_Id(), id);
    }
    EXPECT_EQ(Find_Component<Test_Level>(id), nullptr);
    EXPECT_EQ(Find_Component<Test_Graph>(id), nullptr);
}

TEST(Component_Interface, Handles_Read_Null_Once_Their_Object_Dies)
{
    const JQZ_ORVO::u32 id = Get_Component_Id_Registry().New_Id();
    Weak_Handle<Test_Level> first, second, missing;
    auto level = std::make_unique<Test_Level>(id);
    Find_Component_Handle(id, first);
    Find_Component_Handle(id, second);
    Find_Component_Handle(id + 1000, missing);
    EXPECT_EQ(first.Get(), level.get());
    EXPECT_EQ(second.Get(), level.get());
    EXPECT_EQ(missing.Get(), nullptr);
    // Letting go of one handle must leave the other one linked, as the death of the object shows
    // next.
    second.Release();
    EXPECT_EQ(second.Get(), nullptr);
    level.reset();
    EXPECT_EQ(first.Get(), nullptr);
    first.Release(); // harmless after the death
    EXPECT_EQ(first.Get(), nullptr);
}

TEST(Component_Interface, A_Handle_That_Dies_First_Leaves_The_Ring)
{
    const JQZ_ORVO::u32 id = Get_Component_Id_Registry().New_Id();
    Test_Level level(id);
    {
        // This handle dies while its object lives and has to unlink itself. Otherwise the ring
        // would lead through a dead handle when the next one joins or the object dies.
        Weak_Handle<Test_Level> brief;
        Find_Component_Handle(id, brief);
    }
    Weak_Handle<Test_Level> lasting;
    Find_Component_Handle(id, lasting);
    EXPECT_EQ(lasting.Get(), &level);
}

TEST(Component_Interface, Duplicate_Ids_Find_The_First_Registered)
{
    const JQZ_ORVO::u32 id = Get_Component_Id_Registry().New_Id();
    auto first = std::make_unique<Test_Level>(id);
    Test_Level second(id);
    EXPECT_EQ(Find_Component<Test_Level>(id), first.get());
    // The second object was registered all along behind the first, so it is found as soon as the
    // first one leaves.
    first.reset();
    EXPECT_EQ(Find_Component<Test_Level>(id), &second);
}

TEST(Component_Interface, Embedded_Interfaces_Register_Separately)
{
    const JQZ_ORVO::u32 id = Get_Component_Id_Registry().New_Id();
    {
        Test_Collection collection(id);
        EXPECT_EQ(Find_Component<Test_Collection>(id), &collection);
        EXPECT_EQ(Find_Component<Test_Transform>(id), &collection.m_transform);
    }
    EXPECT_EQ(Find_Component<Test_Transform>(id), nullptr); // the registry stays, empty
}

TEST(Component_Id_Registry, Names_Keep_Their_Ids_And_New_Ids_Are_Fresh)
{
    Component_Id_Registry& registry = Get_Component_Id_Registry();
    const JQZ_ORVO::u32 system = registry.Get_Id("system");
    EXPECT_EQ(registry.Get_Id("system"), system);
    // Another name must get another id, and a fresh id must match neither of the two.
    const JQZ_ORVO::u32 other = registry.Get_Id("view_debug_console");
    const JQZ_ORVO::u32 fresh = registry.New_Id();
    EXPECT_NE(system, other);
    EXPECT_NE(fresh, system);
    EXPECT_NE(fresh, other);
    EXPECT_NE(fresh, 0u);
    EXPECT_STREQ(registry.Get_Name(system), "system");
    // A fresh id has no name, and asking for it gives null instead of an empty string.
    EXPECT_EQ(registry.Get_Name(fresh), nullptr);
}

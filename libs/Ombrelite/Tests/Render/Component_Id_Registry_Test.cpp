// Component ids: one counter for named and anonymous ids, names case-sensitive, never reused.
#include "Engine/Component_Id_Registry.h"

#include <gtest/gtest.h>

namespace {

using JQZ_Ombrelite_Jul_2007::Component_Id_Registry;

TEST(Component_Id_Registry, Named_And_Anonymous_Ids_Share_One_Counter_From_1)
{
    Component_Id_Registry registry;
    EXPECT_EQ(1u, registry.New_Id());
    EXPECT_EQ(2u, registry.Get_Id("bloom"));
    EXPECT_EQ(3u, registry.New_Id());
    EXPECT_EQ(2u, registry.Get_Id("bloom")) << "a fresh id in between does not change a name's";
    EXPECT_STREQ("bloom", registry.Get_Name(2));
    EXPECT_EQ(nullptr, registry.Get_Name(3));
}

TEST(Component_Id_Registry, Names_Differing_In_Case_Get_Different_Ids)
{
    Component_Id_Registry registry;
    const JQZ_ORVO::u32 lower = registry.Get_Id("depth_ms");
    const JQZ_ORVO::u32 upper = registry.Get_Id("DEPTH_MS");
    EXPECT_NE(lower, upper);
    EXPECT_EQ(lower, registry.Get_Id("depth_ms"));
    // The registry keeps its own copy of a name.
    char name[] = "lightshaft0";
    const JQZ_ORVO::u32 id = registry.Get_Id(name);
    name[0] = 'X';
    EXPECT_EQ(id, registry.Get_Id("lightshaft0"));
    EXPECT_NE(0u, id);
}

} // namespace

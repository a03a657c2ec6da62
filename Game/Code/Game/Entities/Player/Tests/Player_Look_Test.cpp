// What the player shows besides its figure: the sword its player, flow and weapon choose, in the
// hand only while a blade is swung and glowing with the swing; the partner-distance marker over the
// local hero of a co-op game and the partner darkened as it comes close.
#include "Player_Test_Support.h"

#include "Core/MiniMD5.h"
#include "Game/Entities/Player/Attack_Params.h"
#include "Game/Entities/Player/Player_Progression.h"
#include "Game/Entities/Player/Player_Swords.h"
#include "Game/Entities/Proto/Protoscene_Helper.h"
#include "System/Game_Resources.h"

using namespace JQZ_ORVO;
using namespace Player_Test;
using namespace Attack_Params;

namespace {

using Player_Look_Test = Player_Fixture;

bool Shown(const Protoscene_Helper* scene)
{
    return scene != nullptr && scene->Get_Mesh_Data().Is_Visible();
}

/// Whether sword i of the player is the one in its hand.
bool Sword_Shown(const Player_Actor& p, u32 i)
{
    return p.Get_Swords().Get_Sword(i).Get_Mesh_Data().Is_Visible();
}

u32 Shown_Swords(const Player_Actor& p)
{
    u32 n = 0;
    for (u32 i = 0; i < Player_Swords::sword_cnt; ++i)
        n += Sword_Shown(p, i) ? 1 : 0;
    return n;
}

} // namespace

TEST_F(Player_Look_Test, Each_Player_Flow_And_Weapon_Holds_Its_Own_Sword)
{
    struct Row {
        u32 player;
        s32 flow;
        bool turbo;
        const char* scene; ///< the sword's global scene
    };
    const Row rows[] = {
        {0, Flow_Align::NEUTRAL, false, "weapons.main_weapon_neutral"},
        {0, Flow_Align::LIGHT, false, "weapons.main_weapon_light"},
        {0, Flow_Align::DARK, false, "weapons.main_weapon_dark"},
        {1, Flow_Align::NEUTRAL, false, "weapons.main_weapon_neutral"},
        {1, Flow_Align::LIGHT, false, "weapons.main_weapon_coop_light"},
        {1, Flow_Align::DARK, false, "weapons.main_weapon_coop_dark"},
        {0, Flow_Align::LIGHT, true, "weapons.main_weapon_markofgod_light"},
        {1, Flow_Align::DARK, true, "weapons.main_weapon_markofgod_dark"},
        {0, Flow_Align::NEUTRAL, true, "weapons.main_weapon_markofgod_light"},
    };
    Add_Floor();
    Spawn({0.0f, 0.0f}, true);
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.scene << " player " << row.player << " flow " << row.flow);
        Player_Actor& p = Player(row.player);
        p.Get_Progress().m_meta_unlocks[Player_Progression::meta_turbo_weapon] = row.turbo ? 1 : 0;
        p.Select_Sword_Trail();
        p.Set_Player_Flow(row.flow);
        // The active entry's resource names the row's scene; the other player's set differs.
        const u32 resource = Player_Swords::Resource_Of(p.Get_Swords().Get_Active());
        EXPECT_EQ(Get_Game_Resource(resource), JQZ_Core_Dec_2005::Generate_MiniMD5(row.scene));
        EXPECT_EQ(0u, Shown_Swords(p)) << "no blade in the hand at rest";
    }
}

TEST_F(Player_Look_Test, The_Sword_Is_In_The_Hand_Only_While_Swung_And_Glows_With_The_Swing)
{
    Add_Floor();
    Player_Actor& p = Spawn({0.0f, 0.0f});
    Run(20);
    ASSERT_EQ(0u, Shown_Swords(p));

    // A slash: the blade appears, its glow rises at once, holds and fades.
    p.Start_Attack(attack_slash_1, atk_mode_none);
    Run(1);
    const u32 active = p.Get_Swords().Get_Active();
    EXPECT_TRUE(Sword_Shown(p, active));
    EXPECT_EQ(1u, Shown_Swords(p));
    float peak = 0.0f;
    for (int i = 0; i < 6; ++i) {
        Run(1);
        peak = std::max(peak, p.Get_Swords().Get_Tint());
    }
    EXPECT_FLOAT_EQ(peak, 1.0f) << "the glow reaches full";
    Run(12);
    EXPECT_LT(p.Get_Swords().Get_Tint(), 0.8f) << "and fades";
    EXPECT_TRUE(Sword_Shown(p, active));
    p.Stop_Attack();
    Run(1);
    EXPECT_EQ(0u, Shown_Swords(p)) << "put away when the attack ends";

    // A smite: the blade shows at full glow and fades over 0.6 s; gone when the move ends.
    p.Start_Special(special_attack_smite);
    Run(1);
    EXPECT_TRUE(Sword_Shown(p, active));
    EXPECT_GT(p.Get_Swords().Get_Tint(), 0.9f);
    Run(18);
    EXPECT_NEAR(p.Get_Swords().Get_Tint(), 1.0f - 19.0f / 36.0f, 0.05f);
    p.End_Special();
    Run(1);
    EXPECT_EQ(0u, Shown_Swords(p));
}

TEST_F(Player_Look_Test, A_Flow_Switch_Mid_Swing_Hands_The_Blade_To_The_New_Flows_Sword)
{
    Add_Floor();
    Player_Actor& p = Spawn({0.0f, 0.0f});
    p.Grant_Ability(Player_Ability::at_light_flow);
    p.Grant_Ability(Player_Ability::at_dark_flow);
    p.Set_Player_Flow(Flow_Align::LIGHT);
    Run(10);
    p.Start_Attack(attack_slash_1, atk_mode_none);
    Run(2);
    const u32 light = p.Get_Swords().Get_Active();
    ASSERT_TRUE(Sword_Shown(p, light));
    p.Set_Player_Flow(Flow_Align::SWAP);
    const u32 dark = p.Get_Swords().Get_Active();
    EXPECT_NE(light, dark);
    EXPECT_TRUE(Sword_Shown(p, dark));
    EXPECT_FALSE(Sword_Shown(p, light));
}

TEST_F(Player_Look_Test, The_Partner_Marker_And_Shade_Follow_The_Partners_Distance)
{
    struct Row {
        float distance;
        float marker;  ///< the local hero's marker strength
        float shade;   ///< the partner's figure
    };
    const Row rows[] = {{0.5f, 1.0f, 0.0f}, {2.0f, 1.0f, 0.25f}, {3.5f, 0.5f, 0.625f}, {5.0f, 0.0f, 1.0f},
                        {12.0f, 0.0f, 1.0f}};
    Spawn({0.0f, 10.0f}, true);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.distance);
        Player(0).Teleport({0.0f, 10.0f}, true);
        Player(1).Teleport({row.distance, 10.0f}, true);
        Player(0).Set_Ethereal(true, false);
        Player(1).Set_Ethereal(true, false);
        Run(1);
        const Vec2 gap = {Player(1).Get_Position().x - Player(0).Get_Position().x,
                          Player(1).Get_Position().y - Player(0).Get_Position().y};
        ASSERT_NEAR(std::hypot(gap.x, gap.y), row.distance, 0.01f);
        EXPECT_NEAR(Player(0).Get_Partner_Marker_Alpha(), row.marker, 0.01f);
        EXPECT_EQ(Shown(Player(0).Get_Partner_Marker()), row.marker > 0.0f);
        EXPECT_NEAR(Player(1).Get_Shade(), row.shade, 0.01f);
        EXPECT_FALSE(Shown(Player(1).Get_Partner_Marker())) << "only the local hero carries it";
        EXPECT_FLOAT_EQ(Player(0).Get_Shade(), 1.0f) << "the local hero keeps its colours";
    }
}

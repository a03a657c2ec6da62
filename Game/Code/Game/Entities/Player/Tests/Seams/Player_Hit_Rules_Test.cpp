// One hit of the character's attack on an enemy's shape: shields and the shape's attack mask make it
// immune (a shield-breaking attack goes through), a striking shape reflects all but three specials,
// opposed polarities make it strong, a polarised melee hit on a neutral enemy deals triple, and an
// enemy kind without health is never killed.
#include "Game/Entities/Actors/Actor_Definition.h"
#include "Game/Entities/Core/Flow_Align.h"
#include "Game/Entities/Player/Attack_Params.h"
#include "Game/Entities/Player/Player_Hit_Rules.h"

#include <gtest/gtest.h>

using namespace Attack_Params;

// Each row feeds one shape and one hit through both rule functions and checks all six results, so
// a row pins the two calls together. A new rule belongs here as a row that differs from an
// existing one in a single input, which makes the cause of a failure plain.
TEST(Player_Hit_Rules_Test, An_Enemy_Shapes_Verdict)
{
    constexpr JQZ_ORVO::s32 light = Flow_Align::LIGHT, dark = Flow_Align::DARK, neutral = Flow_Align::NEUTRAL;
    struct Case {
        const char* name;
        JQZ_ORVO::u32 type;
        // Held by value, so each row has its own copy of the shape and later changes to the locals
        // below would not reach the table.
        Collision_Info shape;
        // The polarity of the shape that was struck comes first, then the enemy's own, then the
        // character's. The part decides strength: a neutral part on a dark enemy is still strong
        // against light.
        JQZ_ORVO::s32 part, enemy, player;
        bool same_flow;
        float health;
        // When false, lethal has to stay false even where the damage uses up the health, as in the
        // last row with 1.0 against 1.0.
        bool mortal;
        // Expected.
        bool immune, blocked, reflected, strong;
        // Compared exactly. The expected values 1, 2 and 6 have exact float forms, so no tolerance
        // is needed.
        float damage;
        bool lethal;
    };
    Collision_Info plain;
    Collision_Info doubled;
    doubled.damage_mult = 2.0f;
    Collision_Info shield;
    shield.is_shield = true;
    // Copied from shield, so it still counts as a shield; just the charge is let through. Its row
    // therefore expects immune to stay true while blocked turns false.
    Collision_Info breakable = shield;
    breakable.shield_brk_mask = special_attack_charge;
    Collision_Info no_slash;
    // Clears the slash's bits out of the low sixteen and leaves the others set, so this shape
    // refuses that one attack.
    no_slash.attack_mask = 0xFFFF & ~static_cast<JQZ_ORVO::s32>(attack_slash_1);
    Collision_Info striking;
    striking.do_atk_damage = true;
    // The immune rows still expect a damage of 1.0, and with 0.5 health left they still expect no
    // kill: immunity holds back the death, not the computed amount. The reflected slash is the
    // opposite case, neither immune nor strong, yet lethal at 0.5 health.
    const Case cases[] = {
        {"opposed polarities", attack_slash_1, plain, dark, dark, light, true, 5.0f, true,
         false, false, false, true, 1.0f, false},
        {"equal polarities are weak", attack_slash_1, plain, light, light, light, true, 5.0f, true,
         false, false, false, false, 1.0f, false},
        {"a neutral part takes any polarity", attack_slash_1, doubled, neutral, dark, light, true, 5.0f, true,
         false, false, false, true, 2.0f, false},
        {"a polarised melee hit on a neutral enemy deals triple", attack_slash_2, doubled, neutral, neutral, light, true,
         5.0f, true, false, false, false, true, 6.0f, true},
        {"a neutral character deals plain", attack_slash_1, plain, neutral, neutral, neutral, true, 5.0f, true,
         false, false, false, true, 1.0f, false},
        {"a special on a neutral enemy deals plain", special_attack_charge, plain, neutral, neutral, light, true, 1.0f,
         true, false, false, false, true, 1.0f, true},
        {"without the flow rules nothing is strong", attack_slash_1, plain, dark, dark, light, false, 5.0f, true,
         false, false, false, false, 1.0f, false},
        {"a smite ignores polarity", special_attack_smite, plain, light, light, light, true, 5.0f, true,
         false, false, false, true, 1.0f, false},
        {"a shield blocks and cannot be killed through", attack_slash_1, shield, dark, dark, light, true, 0.5f, true,
         true, true, false, true, 1.0f, false},
        {"a shield-breaking attack goes through", special_attack_charge, breakable, dark, dark, light, true, 0.5f, true,
         true, false, false, true, 1.0f, false},
        {"a shape that ignores the attack blocks it", attack_slash_1, no_slash, dark, dark, light, true, 5.0f, true,
         true, true, false, true, 1.0f, false},
        {"a striking shape reflects a slash", attack_slash_1, striking, dark, dark, light, true, 0.5f, true,
         false, false, true, false, 1.0f, true},
        {"but not a smite", special_attack_smite, striking, dark, dark, light, true, 5.0f, true,
         false, false, false, true, 1.0f, false},
        {"health down to exactly nothing kills", attack_slash_1, plain, dark, dark, light, true, 1.0f, true,
         false, false, false, true, 1.0f, true},
        {"a kind without health is never killed", attack_slash_1, plain, dark, dark, light, true, 1.0f, false,
         false, false, false, true, 1.0f, false},
    };
    for (const Case& c : cases) {
        Enemy_Hit_Case hit_case;
        hit_case.type = c.type;
        hit_case.part_align = c.part;
        hit_case.enemy_align = c.enemy;
        hit_case.player_align = c.player;
        hit_case.same_flow = c.same_flow;
        hit_case.enemy_health = c.health;
        hit_case.mortal = c.mortal;
        Enemy_Hit hit = Judge_Enemy_Hit(c.shape, hit_case);
        // With a base of 1.0 the expected damage is simply the product of the multipliers: 2 for
        // the doubled shape, and 2 * 3 = 6 for the polarised slash on a neutral enemy, which is
        // more than its 5.0 health and so kills. The verdict must exist before this call, which
        // works on it.
        Deal_Enemy_Hit(hit, c.shape, hit_case, 1.0f);
        EXPECT_EQ(hit.immune, c.immune) << c.name;
        EXPECT_EQ(hit.blocked, c.blocked) << c.name;
        EXPECT_EQ(hit.reflected, c.reflected) << c.name;
        EXPECT_EQ(hit.strong, c.strong) << c.name;
        EXPECT_EQ(hit.damage, c.damage) << c.name;
        EXPECT_EQ(hit.lethal, c.lethal) << c.name;
    }
}

TEST(Player_Hit_Rules_Test, Another_Entitys_Polarity_Tells_Only_When_It_Has_One)
{
    // Neutral and undefined both count as having no polarity, so the hit is strong whichever
    // polarity the character has.
    EXPECT_TRUE(Is_Strong_Entity_Hit(attack_slash_1, Flow_Align::NEUTRAL, Flow_Align::LIGHT));
    EXPECT_TRUE(Is_Strong_Entity_Hit(attack_slash_1, Flow_Align::UNDEFINED, Flow_Align::DARK));
    EXPECT_TRUE(Is_Strong_Entity_Hit(attack_slash_1, Flow_Align::DARK, Flow_Align::LIGHT));
    EXPECT_FALSE(Is_Strong_Entity_Hit(attack_slash_1, Flow_Align::LIGHT, Flow_Align::LIGHT));
    // Equal polarities, which make the slash above weak, do not weaken this special.
    EXPECT_TRUE(Is_Strong_Entity_Hit(special_attack_focus_beam, Flow_Align::LIGHT, Flow_Align::LIGHT));
    // The remaining health need not reach zero: 1.04 - 1.0 leaves 0.04 and counts as dead, while
    // 1.06 - 1.0 leaves 0.06 and does not.
    EXPECT_TRUE(Is_Lethal_Entity_Hit(1.04f, 1.0f));
    EXPECT_FALSE(Is_Lethal_Entity_Hit(1.06f, 1.0f));
}

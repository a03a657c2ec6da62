// Bullet types: the bullet rows, the beam rules, the cache, and the float conversions the
// definitions rely on.
#include "Game/Bullets/Resources/Barrage_Def.h"
#include "Game/Bullets/Resources/Bullet_Type.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace JQZ_ORVO;

namespace {

// Pins down the values that bullet types give and the conversions that definitions rely on. Each
// Info_Case pairs a type and polarity with the fields expected from Get_Info, which are compared
// one by one. The later tests check that cached lookups and row numbers agree, even for types
// beyond both ends of the table, and that number conversions have a fixed answer for huge values
// and NaN. The tests share no fixture, so their order does not matter.
struct Info_Case {
    s32 type;
    s32 polarity;
    s32 gfx;
    float radius;
    s32 charge, hit_level, hit_player, death, active, edge;
    float damage;
    u8 collides, hits, breaks;
};

TEST(Bullet_Type_Test, Infos_Follow_The_Table_And_The_Beam_Rules)
{
    // Types 0 to 7 here are bullets and carry 259 in both beam columns; types 9 to 16 are beams
    // and carry 259 as their death effect. Polarity alone can change a row: type 4 has graphic 10
    // when light and 8 when dark.
    const Info_Case cases[] = {
        {0, 1, 2, 0.05f, 222, 227, 229, 224, 259, 259, 1.0f, 1, 1, 0},
        {3, -1, 5, 0.1f, 223, 226, 228, 225, 259, 259, 1.0f, 1, 1, 0},
        {4, 1, 10, 0.35f, 232, 237, 239, 234, 259, 259, 1.0f, 1, 1, 0},
        {4, -1, 8, 0.35f, 233, 236, 238, 235, 259, 259, 1.0f, 1, 1, 0},
        {7, -1, 13, 0.6f, 233, 236, 238, 235, 259, 259, 1.0f, 1, 1, 0},
        {9, 1, 0, 1.0f, 241, 251, 254, 259, 256, 248, 1.0f, 1, 1, 0},
        {11, -1, 4, 1.0f, 240, 252, 252, 259, 257, 249, 1.0f, 1, 1, 0},
        {12, -1, 7, 1.0f, 240, 250, 253, 259, 255, 247, 1.0f, 0, 0, 0},
        {13, 1, 5, 1.0f, 241, 251, 254, 259, 256, 248, 1.0f, 1, 0, 1},
        {16, 1, 5, 3.0f, 241, 251, 254, 259, 256, 248, 3.0f, 1, 0, 0},
        {16, -1, 5, 3.0f, 240, 250, 253, 259, 255, 247, 3.0f, 1, 0, 0},
    };
    for (const Info_Case& c : cases) {
        const Bullet_Info info = Bullet_Type::Get_Info(c.type, c.polarity);
        const std::string what = std::to_string(c.type) + (c.polarity > 0 ? " light" : " dark");
        EXPECT_EQ(info.m_type, c.type) << what;
        EXPECT_EQ(info.m_gfx_index, c.gfx) << what;
        EXPECT_FLOAT_EQ(info.m_collision_radius, c.radius) << what;
        EXPECT_EQ(info.m_charge_effect, c.charge) << what;
        EXPECT_EQ(info.m_hit_level_effect, c.hit_level) << what;
        EXPECT_EQ(info.m_hit_player_effect, c.hit_player) << what;
        EXPECT_EQ(info.m_death_effect, c.death) << what;
        EXPECT_EQ(info.m_beam_active_effect, c.active) << what;
        EXPECT_EQ(info.m_beam_edge_effect, c.edge) << what;
        EXPECT_FLOAT_EQ(info.m_damage, c.damage) << what;
        EXPECT_EQ(info.m_collides_with_level, c.collides) << what;
        EXPECT_EQ(info.m_hits_players, c.hits) << what;
        EXPECT_EQ(info.m_breaks_objects, c.breaks) << what;
    }
    // The cases above leave out the beam sizes. Comparing them as one vector shows all three in a
    // single failure.
    const Bullet_Info thin = Bullet_Type::Get_Info(Bullet_Type::beam_thin, -1);
    EXPECT_EQ(std::vector<float>({thin.m_beam_max_length, thin.m_beam_draw_width, thin.m_beam_draw_param}),
              std::vector<float>({20.0f, 0.3f, 0.5f}));
}

TEST(Bullet_Type_Test, The_Cache_Holds_One_Entry_Per_Type_And_Polarity)
{
    const Bullet_Info& a = Bullet_Type::Get_Cached_Info(4, 1);
    // Addresses are compared, not contents: a repeated lookup must return the same object, and the
    // other polarity a different one.
    EXPECT_EQ(&a, &Bullet_Type::Get_Cached_Info(4, 1));
    EXPECT_NE(&a, &Bullet_Type::Get_Cached_Info(4, -1));
    EXPECT_EQ(a.m_gfx_index, 10);
    // The rows between bullets and beams, and anything outside the table, are the empty defaults.
    for (const s32 type : {8, 18, -1, 19, 1000})
        EXPECT_EQ(Bullet_Type::Get_Cached_Info(type, 1).m_type, -1) << type;
    // 9 and 17 are the first and last beam types; 8 and 18 are their neighbours just outside.
    EXPECT_TRUE(Bullet_Type::Is_Beam(9));
    EXPECT_TRUE(Bullet_Type::Is_Beam(17));
    EXPECT_FALSE(Bullet_Type::Is_Beam(8));
    EXPECT_FALSE(Bullet_Type::Is_Beam(18));
}

TEST(Bullet_Type_Test, A_Row_Number_Names_The_Cached_Entry_And_Says_Whether_It_Is_A_Beam)
{
    // The loops go past both ends of the type range and include polarity 0, so bad input must
    // still map to a row.
    for (s32 type = -3; type <= Bullet_Type::type_id_count + 1; ++type)
        for (const s32 polarity : {-1, 0, 1}) {
            const u16 row = Bullet_Type::Row_Of(type, polarity);
            // This has to be an ASSERT: row indexes the table below, and an EXPECT would carry on
            // and read past its end.
            ASSERT_LT(row, Bullet_Type::row_count) << type;
            const Bullet_Info& info = Bullet_Type::Get_Cached_Info(type, polarity);
            EXPECT_EQ(&info, &Bullet_Type::Get_Rows()[row]) << type << " " << polarity;
            // The comparison uses the entry's own type, which is -1 for types outside the table,
            // rather than the loop's type.
            EXPECT_EQ(Bullet_Type::Is_Beam_Row(row), Bullet_Type::Is_Beam(info.m_type)) << type << " " << polarity;
        }
}

TEST(Bullet_Type_Test, Float_Conversions_Are_Defined_For_Every_Value)
{
    // Fractions are cut towards zero. The unsigned results match a saturating 64-bit integer cut
    // to its low 32 bits: 2^32 + 5 gives 5, while 1e30 gives all ones and -1e30 gives 0. The
    // signed results saturate at the 32-bit limits instead.
    const struct {
        double value;
        u32 as_u32;
        s32 as_s32;
    } cases[] = {
        {-1.0, 0xFFFFFFFFu, -1},
        {-1.9, 0xFFFFFFFFu, -1},
        {65535.9, 65535u, 65535},
        {-90.0, 0xFFFFFFA6u, -90},
        {4294967296.0 + 5.0, 5u, INT32_MAX},
        {1e30, 0xFFFFFFFFu, INT32_MAX},
        {-1e30, 0u, INT32_MIN},
        {std::numeric_limits<double>::quiet_NaN(), 0u, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Truncate_To_U32(c.value), c.as_u32) << c.value;
        EXPECT_EQ(Truncate_To_S32(c.value), c.as_s32) << c.value;
    }
    // A full circle read from degrees comes back as whole 360 degrees; a negative cone wraps, never 0.
    EXPECT_EQ(Cone_Whole_Degrees(360.0f * (3.14159265358979323846f / 180.0f)), 360u);
    // Wrapping -90 to 32 bits gives 4294967206, which leaves 166 when divided by 360; a rounding
    // to -89 would leave 167, so the test asks just for a nonzero remainder.
    EXPECT_NE(Cone_Whole_Degrees(-90.0f * (3.14159265358979323846f / 180.0f)) % 360u, 0u);
}

} // namespace

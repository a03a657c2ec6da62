// Bullet_Type: the fixed table of bullets and the rules that build beams.
#include "Game/Bullets/Resources/Bullet_Type.h"

using namespace JQZ_ORVO;

namespace {

// Turns a bullet or beam type and a polarity into its full set of looks, collision, damage and
// effect values. Constant tables hold what differs between types; Get_Info starts from the
// defaults of Empty_Info and overwrites them from one table row. Get_Rows runs Get_Info once for
// each type id in both polarities, and Get_Cached_Info picks from that shared table through
// Row_Of, so both ways give equal values.
struct Bullet_Row {
    s32 gfx_light;
    s32 gfx_dark;
    float radius;
};

// Indexed directly by type, so the rows must keep the order of the enum: type 4 (big) reads the
// fifth row and shows mesh 10 when light, 8 when dark.
constexpr Bullet_Row k_Bullet_Rows[Bullet_Type::bullet_type_cnt] = {
    {2, 0, 0.05f}, {3, 1, 0.05f}, {6, 4, 0.1f}, {7, 5, 0.1f},
    {10, 8, 0.35f}, {11, 9, 0.35f}, {14, 12, 0.6f}, {15, 13, 0.6f},
};

// Charge, fire, hit level, hit player and death effects: small or big bullets, light or dark.
constexpr s32 k_Bullet_Effects[2][2][5] = {
    {{222, 220, 227, 229, 224}, {223, 221, 226, 228, 225}},
    {{232, 230, 237, 239, 234}, {233, 231, 236, 238, 235}},
};

struct Beam_Row {
    s32 gfx_light;
    s32 gfx_dark;
    float width;
    float max_length;
    float draw_width;
    float draw_param;
    float damage;
    u8 collides;
    u8 hits_players;
    u8 breaks_objects;
};

// Indexed by type - beam_basic, in enum order: beam_spider_near is 16, so it reads row 16 - 9 = 7,
// the one with damage 3.
constexpr Beam_Row k_Beam_Rows[Bullet_Type::beam_last_id - Bullet_Type::beam_basic] = {
    {0, 1, 1.0f, 20.0f, 1.0f, -1.0f, 1.0f, 1, 1, 0},  // basic
    {2, 3, 0.3f, 20.0f, 0.3f, 0.5f, 1.0f, 1, 1, 0},   // thin
    {4, 4, 1.0f, 20.0f, 2.0f, -1.0f, 1.0f, 1, 1, 0},  // player
    {6, 7, 1.0f, 50.0f, 2.0f, 0.04f, 1.0f, 0, 0, 0},  // shaman
    {5, 5, 1.0f, 80.0f, 2.0f, -1.0f, 1.0f, 1, 0, 1},  // dragon head
    {5, 5, 2.5f, 30.0f, 3.5f, -1.0f, 1.0f, 1, 1, 1},  // dragon tail
    {0, 1, 1.5f, 80.0f, 2.5f, -1.0f, 1.0f, 1, 1, 0},  // dragon normal
    {5, 5, 3.0f, 80.0f, 3.5f, -1.0f, 3.0f, 1, 0, 0},  // spider near
    {5, 5, 3.0f, 80.0f, 3.5f, -1.0f, 1.0f, 1, 0, 0},  // spider far
};

Bullet_Info Empty_Info()
{
    // The braces zero every field, so those not set below, such as the radius and
    // m_breaks_objects, start at 0.
    Bullet_Info info{};
    info.m_type = Bullet_Type::undefined;
    info.m_gfx_index = -1;
    info.m_beam_draw_param = -1.0f;
    info.m_charge_effect = info.m_fire_effect = info.m_hit_level_effect = info.m_hit_player_effect =
        info.m_death_effect = info.m_beam_active_effect = info.m_beam_edge_effect = Bullet_Type::no_effect;
    info.m_damage = 1.0f;
    info.m_collides_with_level = 1;
    info.m_hits_players = 1;
    return info;
}

} // namespace

Bullet_Info Bullet_Type::Get_Info(s32 type, s32 polarity)
{
    const bool light = polarity > 0;
    Bullet_Info info = Empty_Info();
    if (type >= 0 && type < bullet_type_cnt) {
        const Bullet_Row& row = k_Bullet_Rows[type];
        // Size comes first, then polarity with light at 0: a dark big_notail (5) takes [1][1],
        // whose charge effect is 233.
        const s32* effects = k_Bullet_Effects[type >= big ? 1 : 0][light ? 0 : 1];
        info.m_type = type;
        info.m_gfx_index = light ? row.gfx_light : row.gfx_dark;
        info.m_collision_radius = row.radius;
        info.m_beam_draw_param = 0.0f;
        info.m_charge_effect = effects[0];
        info.m_fire_effect = effects[1];
        info.m_hit_level_effect = effects[2];
        info.m_hit_player_effect = effects[3];
        info.m_death_effect = effects[4];
        return info;
    }
    // Ids 8 and 18 lie in neither range, so they leave here with the untouched defaults, like a
    // negative type.
    if (!Is_Beam(type))
        return info;
    const Beam_Row& row = k_Beam_Rows[type - beam_basic];
    info.m_type = type;
    info.m_gfx_index = light ? row.gfx_light : row.gfx_dark;
    info.m_collision_radius = row.width;
    info.m_beam_max_length = row.max_length;
    info.m_beam_draw_width = row.draw_width;
    info.m_beam_draw_param = row.draw_param;
    info.m_damage = row.damage;
    info.m_collides_with_level = row.collides;
    info.m_hits_players = row.hits_players;
    info.m_breaks_objects = row.breaks_objects;
    // The fire and death effects of a beam are not set and stay no_effect.
    info.m_charge_effect = light ? 241 : 240;
    // The player's beam has the same hit, active and edge effects in both polarities; only its
    // charge effect differs.
    if (type == beam_player) {
        info.m_hit_level_effect = info.m_hit_player_effect = 252;
        info.m_beam_active_effect = 257;
        info.m_beam_edge_effect = 249;
    } else {
        info.m_hit_level_effect = light ? 251 : 250;
        info.m_hit_player_effect = light ? 254 : 253;
        info.m_beam_active_effect = light ? 256 : 255;
        info.m_beam_edge_effect = light ? 248 : 247;
    }
    return info;
}

const Bullet_Info* Bullet_Type::Get_Rows()
{
    // Built on first use, never written after.
    static const struct Table {
        Bullet_Info rows[row_count];
        Table()
        {
            // Row_Of sends types outside the table to row 0, so this row must hold the defaults.
            rows[0] = rows[1] = Empty_Info();
            // Fills rows 2 to 39; the unused ids 8 and 18 get default rows too, which leaves no
            // gap in the numbering.
            for (s32 t = 0; t < type_id_count; ++t) {
                rows[Row_Of(t, -1)] = Get_Info(t, -1);
                rows[Row_Of(t, 1)] = Get_Info(t, 1);
            }
        }
    } table;
    return table.rows;
}

const Bullet_Info& Bullet_Type::Get_Cached_Info(s32 type, s32 polarity) { return Get_Rows()[Row_Of(type, polarity)]; }

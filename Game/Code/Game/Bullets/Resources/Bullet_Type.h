// Bullet_Type and Bullet_Info: the bullet and beam types, and how each looks, hits and dies.
#pragma once

#include "Base/Types.h"

/// Everything a bullet or beam of one type and polarity needs (fifteen 32-bit words).
struct Bullet_Info {
    JQZ_ORVO::s32 m_type;
    JQZ_ORVO::s32 m_gfx_index;       ///< mesh variant of a bullet, beam style of a beam; -1 none
    float m_collision_radius;        ///< bullet radius, beam width
    float m_beam_max_length;
    float m_beam_draw_width;
    float m_beam_draw_param;
    JQZ_ORVO::s32 m_charge_effect;   ///< game resource indices; 259 is none
    JQZ_ORVO::s32 m_fire_effect;
    JQZ_ORVO::s32 m_hit_level_effect;
    JQZ_ORVO::s32 m_hit_player_effect;
    JQZ_ORVO::s32 m_death_effect;
    JQZ_ORVO::s32 m_beam_active_effect;
    JQZ_ORVO::s32 m_beam_edge_effect;
    float m_damage;
    JQZ_ORVO::u8 m_collides_with_level;
    JQZ_ORVO::u8 m_hits_players;
    JQZ_ORVO::u8 m_breaks_objects;
    JQZ_ORVO::u8 m_unused;
};
static_assert(sizeof(Bullet_Info) == 60, "Bullet_Info is fifteen 32-bit words");

namespace Bullet_Type {

enum : JQZ_ORVO::s32 {
    undefined = -1,
    very_small = 0,
    very_small_notail = 1,
    small = 2,
    small_notail = 3,
    big = 4,
    big_notail = 5,
    very_big = 6,
    very_big_notail = 7,
    bullet_type_cnt = 8,
    beam_basic = 9,
    beam_thin = 10,
    beam_player = 11,
    beam_shaman = 12,
    beam_dragon_head = 13,
    beam_dragon_tail = 14,
    beam_dragon_normal = 15,
    beam_spider_near = 16,
    beam_spider_far = 17,
    beam_last_id = 18,
    type_id_count = 19,
};

/// The game resource index that means "no effect".
constexpr JQZ_ORVO::s32 no_effect = 259;

/// 9..17.
inline bool Is_Beam(JQZ_ORVO::s32 type) { return type >= beam_basic && type < beam_last_id; }
/// 0..7 and 9..17.
inline bool Is_Valid(JQZ_ORVO::s32 type) { return (type >= 0 && type < bullet_type_cnt) || Is_Beam(type); }

/// The info of a valid type; a polarity above 0 is light, anything else dark. An invalid type gives
/// the defaults of an empty row (type -1, graphics index -1).
Bullet_Info Get_Info(JQZ_ORVO::s32 type, JQZ_ORVO::s32 polarity);
/// The same, built once for the whole program; the entry of (type, polarity) is always the same object.
const Bullet_Info& Get_Cached_Info(JQZ_ORVO::s32 type, JQZ_ORVO::s32 polarity);

/// The program-wide table as rows, so that a bullet holds its type in two bytes: two rows (dark,
/// light) per type from -1 to type_id_count - 1; both rows of -1 are the empty row.
constexpr JQZ_ORVO::u16 row_count = 2 * (type_id_count + 1);
/// The row of (type, polarity); any type outside the table has the empty row's.
constexpr JQZ_ORVO::u16 Row_Of(JQZ_ORVO::s32 type, JQZ_ORVO::s32 polarity)
{
    if (type < 0 || type >= type_id_count)
        return 0;
    return static_cast<JQZ_ORVO::u16>(2 * (type + 1) + (polarity > 0 ? 1 : 0));
}
/// Is_Beam of the row's type, read from the row number alone.
constexpr bool Is_Beam_Row(JQZ_ORVO::u16 row) { return row >= 2 * (beam_basic + 1) && row < 2 * (beam_last_id + 1); }
/// The row_count rows; Get_Rows()[Row_Of(type, polarity)] is Get_Cached_Info(type, polarity).
const Bullet_Info* Get_Rows();

} // namespace Bullet_Type

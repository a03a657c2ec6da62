// Player_Hit_Stop: how long the attacking character pauses when its hit lands.
#pragma once

/// What decides the pause of one landed hit.
struct Hit_Stop_Case {
    bool heavy_block = false;   ///< blocked, by a charged attack or a smite
    bool airborne = false;
    bool hit_pause = false;     ///< a lethal hit of this pass asked for a pause
    bool big = false;           ///< strong against an enemy below the big kinds that is not stunned
    bool strong = false;
    bool immune_shield_break = false;
    bool short_stop_kind = false; ///< an attack whose strong hits stop briefly (not uppercut, stomp, impact or slide)
};

/// Seconds of the pause: the rows are tried from the top and the first that matches wins, so an
/// airborne hit that matches none of the airborne rows goes on to the later rows.
inline float Hit_Stop_Time(const Hit_Stop_Case& c)
{
    if (c.heavy_block)
        return 0.08f;
    if (c.airborne) {
        if (c.hit_pause)
            return 0.12f;
        if (c.big)
            return 0.14f;
        if (c.strong)
            return 0.08f;
    } else {
        if (c.hit_pause)
            return 0.2f;
        if (c.big)
            return 0.19f;
    }
    if (c.immune_shield_break)
        return 0.1f;
    if (!c.airborne && c.strong && c.short_stop_kind)
        return 0.1f;
    return 0.16f;
}

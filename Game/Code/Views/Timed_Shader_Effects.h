// Timed shader effects: scripted curves that drive single config parameters for a fixed time, the
// six channels that play them and the per-step override slots they produce.
#pragma once

#include "Base/Types.h"
#include "Containers/Fixed_Vector.h"

/// One key: the value, then its time in seconds from the effect's start.
struct Track_Node {
    float value = 0.0f;
    float time = -1.0f;
};

/// The keys of one parameter.
struct Param_Track {
    static constexpr JQZ_ORVO::u32 Max_Nodes = 16;
    JQZ_ORVO::s32 param_id = -1;
    JQZ_ORVO::u8 cosine_interpolation = 0;
    JQZ_ORVO::Fixed_Vector<Track_Node, Max_Nodes * sizeof(Track_Node)> nodes;
};

/// The parameter tracks of one config kind.
struct Effect_Track {
    static constexpr JQZ_ORVO::u32 Max_Params = 8;
    JQZ_ORVO::s32 type = 5;
    JQZ_ORVO::Fixed_Vector<Param_Track, Max_Params * sizeof(Param_Track)> params;
};

/// An effect as "define_effect" stores it.
struct Effect_Def {
    static constexpr JQZ_ORVO::u32 Max_Tracks = 4;
    float total_time = 0.0f;
    JQZ_ORVO::u8 looping = 0;
    JQZ_ORVO::s32 priority = 0; ///< the channel that plays it
    JQZ_ORVO::Fixed_Vector<Effect_Track, Max_Tracks * sizeof(Effect_Track)> tracks;
};

/// The channels, one per priority.
constexpr JQZ_ORVO::u32 Effect_Channel_Count = 6;
/// Override slots: kind x 16 + parameter, kinds 0 to 4.
constexpr JQZ_ORVO::u32 Override_Params_Per_Kind = 16;
constexpr JQZ_ORVO::u32 Override_Slot_Count = 80;

/// One parameter track of a playing effect.
struct Channel_Curve {
    JQZ_ORVO::s32 kind = 5;
    const Track_Node* current_node = nullptr; ///< one of track.nodes, or none
    Param_Track track;

    Channel_Curve() = default;
    Channel_Curve(const Channel_Curve& other) { *this = other; }
    /// The current node keeps pointing into the copy's own nodes.
    Channel_Curve& operator=(const Channel_Curve& other)
    {
        kind = other.kind;
        track = other.track;
        current_node = other.current_node ? track.nodes.begin() + (other.current_node - other.track.nodes.begin())
                                          : nullptr;
        return *this;
    }
};

/// A channel and the effect it plays (its own copy of the curves).
struct Effect_Channel {
    static constexpr JQZ_ORVO::u32 Max_Curves = 128;
    JQZ_ORVO::u8 active = 0;
    float elapsed = 0.0f;
    float total_time = 0.0f;
    JQZ_ORVO::u8 looping = 0;
    JQZ_ORVO::Fixed_Vector<Channel_Curve, Max_Curves * sizeof(Channel_Curve)> curves;

    /// Plays definition from time 0: one curve per parameter track whose kind and parameter name
    /// an override slot; others are left out with an error line.
    void Start(const Effect_Def& definition);
};

/// What the playing channels want of one parameter in this step.
struct Param_Override {
    JQZ_ORVO::u8 active = 0;
    JQZ_ORVO::u8 changed = 0;
    JQZ_ORVO::u8 cosine = 0;
    float value = 3.4028235e38f; ///< none: no key gives a value
    float time = 0.0f;
};

/// Fills the slots from the active channels and moves each channel's time by dt.
void Advance_Channels(Effect_Channel (&channels)[Effect_Channel_Count], Param_Override (&slots)[Override_Slot_Count],
                      float dt);

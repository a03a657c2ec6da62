// Blend animation data: weight channels sampled at a fixed frame rate, and the player that steps through them.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "DS/Id_Binding_Map.h"
#include "Mem/Stream_Arena.h"

#include <vector>

namespace JQZ_Core_Dec_2005 {

/// {begin, end} of one channel's values, one per frame.
struct Blend_Channel_Range {
    const float* m_begin; ///< first value
    const float* m_end;   ///< one past the last
    /// Number of values.
    JQZ_ORVO::u32 Size() const noexcept { return static_cast<JQZ_ORVO::u32>(m_end - m_begin); }
};

/// {begin, end} of the channel ids.
struct Blend_Channel_Id_Range {
    const JQZ_ORVO::u32* m_begin; ///< first id
    const JQZ_ORVO::u32* m_end;   ///< one past the last
    /// Number of ids.
    JQZ_ORVO::u32 Size() const noexcept { return static_cast<JQZ_ORVO::u32>(m_end - m_begin); }
};

/// One channel's values as the block holds them: stream references to its first and end value.
struct Blend_Channel_Record {
    JQZ_ORVO::Stream_Ptr<const float> m_begin; ///< first value
    JQZ_ORVO::Stream_Ptr<const float> m_end;   ///< one past the last
};
static_assert(sizeof(Blend_Channel_Record) == 8, "blend channel record");

/// The blend animation block as loaded: its tables are named by stream references.
struct Blend_Animation_Block {
    float m_frame_time;                                          ///< seconds per frame
    JQZ_ORVO::Stream_Ptr<const Blend_Channel_Record> m_channels; ///< one record per channel
    JQZ_ORVO::u32 m_unused;                                      ///< not read
    JQZ_ORVO::Stream_Ptr<const JQZ_ORVO::u32> m_ids_begin;       ///< channel ids, in channel order
    JQZ_ORVO::Stream_Ptr<const JQZ_ORVO::u32> m_ids_end;         ///< end of the ids
};
static_assert(sizeof(Blend_Animation_Block) == 20, "blend animation block header");

/// True when the block, block_bytes bytes of arena memory, holds its id list, its channel table and
/// every channel (aligned, inside the block) and has a positive finite frame time; otherwise logs why
/// and is false.
bool Check_Blend_Animation_Block(const Blend_Animation_Block* block, JQZ_ORVO::u32 block_bytes) noexcept;

/// Weight channels of a blend animation.
class Blend_Animation_Data : public JQZ_ORVO::Ref_Counted {
public:
    /// The channel ids.
    virtual Blend_Channel_Id_Range Channel_Ids() const = 0;
    /// The values of channel i (i below the channel count).
    virtual Blend_Channel_Range Channel(JQZ_ORVO::u32 i) const = 0;
    /// (values of channel 0 - 1) x frame time.
    virtual float Duration() const = 0;
    /// Seconds per frame.
    virtual float Frame_Time() const = 0;
};

/// Blend_Animation_Data over a checked block: one that outlives it, or one a block handle keeps loaded.
class Blend_Animation_Data_Impl final : public Blend_Animation_Data {
public:
    /// Over block (checked by Check_Blend_Animation_Block), which outlives the data.
    explicit Blend_Animation_Data_Impl(const Blend_Animation_Block* block) : m_block(block) {}
    /// Over the checked block that handle's object is; a copy of handle keeps the block loaded.
    explicit Blend_Animation_Data_Impl(const JQZ_ORVO::Binding_Handle& handle)
        : m_handle(handle), m_block(handle.Get<const Blend_Animation_Block>()) {}
    Blend_Channel_Id_Range Channel_Ids() const override;
    Blend_Channel_Range Channel(JQZ_ORVO::u32 i) const override;
    float Duration() const override;
    float Frame_Time() const override { return m_block->m_frame_time; }
    /// The handle on the block (unbound when built over a block directly).
    const JQZ_ORVO::Binding_Handle& Handle() const { return m_handle; }

private:
    JQZ_ORVO::Binding_Handle m_handle;
    const Blend_Animation_Block* m_block;
};

/// Stores in out a new Blend_Animation_Data over block (block_bytes long); out is empty when the
/// block fails its checks.
void Create_Blend_Animation_Data(JQZ_ORVO::Ref_Ptr<Blend_Animation_Data>& out, const Blend_Animation_Block* block,
                                 JQZ_ORVO::u32 block_bytes);

/// Stores in out a new Blend_Animation_Data following the block of handle (a blend animation
/// resource; block_bytes readable from its object); out is empty while the handle has no object or
/// when the block fails its checks.
void Create_Blend_Animation_Data(JQZ_ORVO::Ref_Ptr<Blend_Animation_Data>& out, const JQZ_ORVO::Binding_Handle& handle,
                                 JQZ_ORVO::u32 block_bytes);

/// The blend animator's clock and sampling: plays blend data onto a target's channels.
class Blend_Animation_Player {
public:
    /// Matches each target channel id with the first data channel of that id; time 0, speed 1,
    /// playing, not looping.
    Blend_Animation_Player(const Blend_Animation_Data& data, const JQZ_ORVO::u32* target_ids_begin,
                           const JQZ_ORVO::u32* target_ids_end);

    /// Advances by speed x dt (unless paused), wraps or stops at the ends, then samples the frame.
    void Update(float dt);
    /// Jumps to t: the frame holding it, clamped to the first channel's frames.
    void Set_Time(float t);
    /// Stops the clock.
    void Pause() { m_paused = true; }
    /// Runs the clock at speed (negative plays backward).
    void Play(float speed) { m_speed = speed; m_paused = false; }
    /// Wraps at the ends instead of stopping.
    void Set_Looping(bool looping) { m_looping = looping; }
    /// The data's duration.
    float Get_Duration() const { return m_duration; }
    /// Samples the current frame into the output values.
    void Apply();

    /// One value per target channel, from the last Apply (0 before).
    const std::vector<float>& Values() const { return m_values; }
    /// Current time in seconds.
    float Time() const { return m_time; }
    /// Current frame index.
    JQZ_ORVO::s32 Frame() const { return m_frame; }
    /// True while paused.
    bool Is_Paused() const { return m_paused; }

private:
    std::vector<Blend_Channel_Range> m_ranges;
    std::vector<float> m_values;
    float m_time = 0.0f;
    bool m_paused = false;
    bool m_looping = false;
    JQZ_ORVO::s32 m_frame = 0;
    float m_time_in_frame = 0.0f;
    float m_duration = 0.0f;
    float m_frame_time = 0.0f;
    float m_fps = 0.0f;
    float m_speed = 1.0f;
};

} // namespace JQZ_Core_Dec_2005

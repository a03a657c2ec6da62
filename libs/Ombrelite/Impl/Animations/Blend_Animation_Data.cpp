// Blend animation data: the block checks, the data object and the player's clock and sampling.
#include "Animations/Blend_Animation_Data.h"

#include "Animations/Stream_Range.h"
#include "Core/Log.h"

#include <cmath>
#include <cstdint>

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using JQZ_ORVO::u64;

namespace JQZ_Core_Dec_2005 {

namespace {

// [begin, end) in whole units inside the block, begin 4-byte aligned (even when empty).
bool Inside(const Stream_Block_Extent& block, JQZ_ORVO::Stream_Ref begin, JQZ_ORVO::Stream_Ref end, u32 unit)
{
    // The order test comes first so that the subtraction never sees a reversed pair. With a unit
    // of 4, a 10-byte range fails because 2 bytes are left over.
    return end >= begin && (end - begin) % unit == 0 && block.At(begin, end - begin, 4);
}

// Returns false after logging, so a failed check can report and leave in a single return
// statement.
bool Refuse(const char* why)
{
    JQZ_LOG_ERROR("Blend animation refused: %s", why);
    return false;
}

} // namespace

// The order of the checks matters: the header is proved to fit before its fields are read, the ids
// before they give the channel count, and the table before its records are followed. The accessors
// below repeat none of this.
bool Check_Blend_Animation_Block(const Blend_Animation_Block* block, u32 block_bytes) noexcept
{
    // Every word is checked against the block itself, measured from the block's reference.
    const Stream_Block_Extent extent(block, block_bytes);
    if (!extent.Is_Valid() || (reinterpret_cast<std::uintptr_t>(block) & 3) != 0 ||
        block_bytes < sizeof(Blend_Animation_Block))
        return Refuse("header outside the block");
    // The negated comparison also turns away NaN, which a plain <= 0 test would let through. The
    // player divides by this value.
    if (!(block->m_frame_time > 0.0f) || !std::isfinite(block->m_frame_time))
        return Refuse("frame time not positive");
    if (!Inside(extent, block->m_ids_begin.Ref(), block->m_ids_end.Ref(), 4))
        return Refuse("channel ids outside the block");
    // Each id takes 4 bytes and has one channel record, so 20 bytes of ids mean 5 records in the
    // table.
    const u32 channels = (block->m_ids_end.Ref() - block->m_ids_begin.Ref()) / 4;
    // Widening to 64 bits keeps a large channel count from wrapping the table size into something
    // small that would pass. With no channels the table reference is not looked up at all.
    const auto* table = reinterpret_cast<const Blend_Channel_Record*>(
        channels ? extent.At(block->m_channels.Ref(), u64(channels) * sizeof(Blend_Channel_Record), 4) : nullptr);
    if (channels && !table)
        return Refuse("channel table outside the block");
    for (u32 i = 0; i < channels; ++i)
        if (!Inside(extent, table[i].m_begin.Ref(), table[i].m_end.Ref(), 4))
            return Refuse("channel values outside the block");
    return true;
}

Blend_Channel_Id_Range Blend_Animation_Data_Impl::Channel_Ids() const
{
    const Stream_Range<u32> r = Stream_Range_Of(m_block->m_ids_begin, m_block->m_ids_end);
    return {r.m_begin, r.m_end};
}

Blend_Channel_Range Blend_Animation_Data_Impl::Channel(u32 i) const
{
    // The index is not checked here; callers must keep it below the number of channel ids.
    const Blend_Channel_Record& c = m_block->m_channels.Get()[i];
    const Stream_Range<float> r = Stream_Range_Of(c.m_begin, c.m_end);
    return {r.m_begin, r.m_end};
}

float Blend_Animation_Data_Impl::Duration() const
{
    // Without ids there is no record 0, so this must come before Channel(0).
    if (m_block->m_ids_begin.Ref() == m_block->m_ids_end.Ref())
        return 0.0f;
    // n samples span n - 1 intervals: 5 samples at 0.1 s last 0.4 s, and a single sample lasts 0.
    // The first channel sets the length for the whole animation.
    const u32 n = Channel(0).Size();
    return n ? static_cast<float>(n - 1) * m_block->m_frame_time : 0.0f;
}

void Create_Blend_Animation_Data(JQZ_ORVO::Ref_Ptr<Blend_Animation_Data>& out, const Blend_Animation_Block* block,
                                 u32 block_bytes)
{
    // Cleared first, so a refused block leaves out empty instead of holding the previous
    // animation.
    out.Reset();
    if (Check_Blend_Animation_Block(block, block_bytes))
        out.Reset(new Blend_Animation_Data_Impl(block));
}

void Create_Blend_Animation_Data(JQZ_ORVO::Ref_Ptr<Blend_Animation_Data>& out, const JQZ_ORVO::Binding_Handle& handle,
                                 u32 block_bytes)
{
    out.Reset();
    // A block not loaded yet (or released) has no object to check or follow.
    const Blend_Animation_Block* block = handle.Get<const Blend_Animation_Block>();
    if (block && Check_Blend_Animation_Block(block, block_bytes))
        out.Reset(new Blend_Animation_Data_Impl(handle));
}

// Builds one range per target id, in target order, so m_values lines up with the targets. The
// first matching id wins; a target without a match keeps an empty range and its value stays 0.
Blend_Animation_Player::Blend_Animation_Player(const Blend_Animation_Data& data, const u32* target_begin,
                                               const u32* target_end)
{
    const Blend_Channel_Id_Range ids = data.Channel_Ids();
    for (const u32* t = target_begin; t != target_end; ++t) {
        Blend_Channel_Range range{nullptr, nullptr};
        for (u32 i = 0; i < ids.Size(); ++i)
            if (ids.m_begin[i] == *t) {
                range = data.Channel(i);
                break;
            }
        m_ranges.push_back(range);
    }
    m_values.assign(m_ranges.size(), 0.0f);
    m_duration = data.Duration();
    m_frame_time = data.Frame_Time();
    m_fps = 1.0f / m_frame_time;
    // Must come last: it reads the ranges, the frame time and the rate set above.
    Set_Time(0.0f);
}

void Blend_Animation_Player::Set_Time(float t)
{
    m_time = t;
    const float f = t * m_fps;
    // Frames come from the first target channel; with none (or an unmatched one) nothing plays.
    const s32 n = m_ranges.empty() ? 0 : static_cast<s32>(m_ranges[0].Size());
    // The range is tested before the cast because converting an unrepresentable float to an
    // integer is undefined. At 0.1 s per frame, t = 0.25 gives f = 2.5, so frame 2 with 0.05 s
    // left over; a negative time gives frame 0.
    m_frame = f >= 0.0f && f < 2147483647.0f ? static_cast<s32>(f) : 0;
    m_time_in_frame = f >= 0.0f ? t - static_cast<float>(m_frame) * m_frame_time : 0.0f;
    // From the last sample onwards the pose is held there with no remainder, so nothing is blended
    // past the end.
    if (m_frame >= n) {
        m_frame = n > 0 ? n - 1 : 0;
        m_time_in_frame = 0.0f;
    }
}

void Blend_Animation_Player::Update(float dt)
{
    if (!m_paused) {
        float t = m_time + m_speed * dt;
        // Only the end lying in the direction of play is tested.
        const bool out = m_speed > 0.0f ? t > m_duration : t < 0.0f;
        if (!out) {
            Set_Time(t);
        } else if (m_looping) {
            // Carries the overshoot into the next round: with a duration of 0.4, reaching 0.45
            // forwards continues at 0.05.
            t = m_speed > 0.0f ? t - m_duration : t + m_duration;
            Set_Time(t);
        } else {
            // Lands exactly on the end before pausing, so the final values are those of the end
            // sample.
            Set_Time(m_speed > 0.0f ? m_duration : 0.0f);
            Pause();
        }
    }
    // Runs while paused too, so a time set during a pause still reaches the values.
    Apply();
}

void Blend_Animation_Player::Apply()
{
    const s32 n = m_ranges.empty() ? 0 : static_cast<s32>(m_ranges[0].Size());
    if (n == 0)
        return;
    s32 frame = m_frame;
    // From frame 4 of 5, looping goes on to 0, while otherwise the index stays at 4.
    s32 next = m_looping ? (frame + 1) % n : (frame + 1 < n - 1 ? frame + 1 : n - 1);
    float f = m_fps * m_time_in_frame;
    // Close to a sample, the sample itself is used: a fraction of 0.95 takes the next frame and
    // 0.05 the current one. Both cases make frame equal next, which skips the interpolation below.
    if (f > 0.9f) {
        frame = next;
        f = 0.0f;
    } else if (f < 0.1f) {
        next = frame;
        f = 0.0f;
    }
    for (u32 i = 0; i < m_ranges.size(); ++i) {
        const Blend_Channel_Range& r = m_ranges[i];
        const s32 count = static_cast<s32>(r.Size());
        if (count == 0)
            continue;
        // A channel shorter than the first one holds its last value.
        const float a = r.m_begin[frame < count ? frame : count - 1];
        const float b = r.m_begin[next < count ? next : count - 1];
        m_values[i] = frame == next ? a : a + (b - a) * f;
    }
}

} // namespace JQZ_Core_Dec_2005

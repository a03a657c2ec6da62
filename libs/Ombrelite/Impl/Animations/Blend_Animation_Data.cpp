// Blend animation data: the block checks, the data object and the player's clock and sampling.
#include "Animations/Blend_Animation_Data.h"

#include "Core/Log.h"

#include <cmath>
#include <cstdint>

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace JQZ_Core_Dec_2005 {

namespace {

bool Inside(std::uintptr_t lo, std::uintptr_t hi, const void* begin, const void* end, std::uintptr_t unit)
{
    const std::uintptr_t b = reinterpret_cast<std::uintptr_t>(begin), e = reinterpret_cast<std::uintptr_t>(end);
    return b >= lo && e <= hi && b <= e && (b & 3) == 0 && (e - b) % unit == 0;
}

bool Refuse(const char* why)
{
    JQZ_LOG_ERROR("Blend animation refused: %s", why);
    return false;
}

} // namespace

bool Check_Blend_Animation_Block(const Blend_Animation_Block* block, u32 block_bytes) noexcept
{
    const std::uintptr_t lo = reinterpret_cast<std::uintptr_t>(block);
    if (!block || (lo & 3) != 0 || block_bytes < sizeof(Blend_Animation_Block) || block_bytes > UINTPTR_MAX - lo)
        return Refuse("header outside the block");
    const std::uintptr_t hi = lo + block_bytes;
    if (!(block->m_frame_time > 0.0f) || !std::isfinite(block->m_frame_time))
        return Refuse("frame time not positive");
    if (!Inside(lo, hi, block->m_ids_begin, block->m_ids_end, 4))
        return Refuse("channel ids outside the block");
    const u32 channels = static_cast<u32>(block->m_ids_end - block->m_ids_begin);
    if (channels && !Inside(lo, hi, block->m_channels, block->m_channels + channels, sizeof(Blend_Channel_Range)))
        return Refuse("channel table outside the block");
    for (u32 i = 0; i < channels; ++i)
        if (!Inside(lo, hi, block->m_channels[i].m_begin, block->m_channels[i].m_end, 4))
            return Refuse("channel values outside the block");
    return true;
}

float Blend_Animation_Data_Impl::Duration() const
{
    if (m_block->m_ids_begin == m_block->m_ids_end)
        return 0.0f;
    const u32 n = m_block->m_channels[0].Size();
    return n ? static_cast<float>(n - 1) * m_block->m_frame_time : 0.0f;
}

void Create_Blend_Animation_Data(JQZ_ORVO::Ref_Ptr<Blend_Animation_Data>& out, const Blend_Animation_Block* block,
                                 u32 block_bytes)
{
    out.Reset();
    if (Check_Blend_Animation_Block(block, block_bytes))
        out.Reset(new Blend_Animation_Data_Impl(block));
}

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
    Set_Time(0.0f);
}

void Blend_Animation_Player::Set_Time(float t)
{
    m_time = t;
    const float f = t * m_fps;
    // Frames come from the first target channel; with none (or an unmatched one) nothing plays.
    const s32 n = m_ranges.empty() ? 0 : static_cast<s32>(m_ranges[0].Size());
    m_frame = f >= 0.0f && f < 2147483647.0f ? static_cast<s32>(f) : 0;
    m_time_in_frame = f >= 0.0f ? t - static_cast<float>(m_frame) * m_frame_time : 0.0f;
    if (m_frame >= n) {
        m_frame = n > 0 ? n - 1 : 0;
        m_time_in_frame = 0.0f;
    }
}

void Blend_Animation_Player::Update(float dt)
{
    if (!m_paused) {
        float t = m_time + m_speed * dt;
        const bool out = m_speed > 0.0f ? t > m_duration : t < 0.0f;
        if (!out) {
            Set_Time(t);
        } else if (m_looping) {
            t = m_speed > 0.0f ? t - m_duration : t + m_duration;
            Set_Time(t);
        } else {
            Set_Time(m_speed > 0.0f ? m_duration : 0.0f);
            Pause();
        }
    }
    Apply();
}

void Blend_Animation_Player::Apply()
{
    const s32 n = m_ranges.empty() ? 0 : static_cast<s32>(m_ranges[0].Size());
    if (n == 0)
        return;
    s32 frame = m_frame;
    s32 next = m_looping ? (frame + 1) % n : (frame + 1 < n - 1 ? frame + 1 : n - 1);
    float f = m_fps * m_time_in_frame;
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

// Bullet_Gfx_Manager: the render queue and the beam table.
#include "Game/Bullets/Gameplay/Bullet_Gfx_Manager.h"

#include "Core/Log.h"

#include <cstring>

using namespace JQZ_ORVO;

Bullet_Gfx_Manager::Bullet_Gfx_Manager(u32 flag) : m_flag(flag) {}

bool Bullet_Gfx_Manager::Queue(const Bullet_Render_Entry& entry)
{
    if (m_queued >= max_entries)
        return false;
    m_queue[m_queued++] = entry;
    return true;
}

void Bullet_Gfx_Manager::Render(float dt, const View_Box& box)
{
    std::memcpy(m_drawn, m_queue, sizeof(Bullet_Render_Entry) * m_queued);
    m_drawn_count = m_queued;
    m_queued = 0;
    m_box = box;
    for (Beam& beam : m_beams)
        if (beam.m_used && beam.m_released) {
            beam.m_fade -= dt;
            if (beam.m_fade <= 0.0f)
                beam = Beam{};
        }
}

s32 Bullet_Gfx_Manager::Add_Beam(s32 gfx_index)
{
    for (u32 i = 0; i < max_beams; ++i)
        if (!m_beams[i].m_used) {
            m_beams[i] = Beam{};
            m_beams[i].m_gfx_index = gfx_index;
            m_beams[i].m_used = true;
            return static_cast<s32>(i);
        }
    JQZ_LOG_ERROR("Too many beams active, ignoring latest.");
    return -1;
}

void Bullet_Gfx_Manager::Update_Beam(s32 index, const Vec2& start, const Vec2& end, float width, float param)
{
    if (!Is_Beam(index))
        return;
    Beam& beam = m_beams[index];
    beam.m_start = start;
    beam.m_end = end;
    beam.m_width = width;
    beam.m_param = param;
}

void Bullet_Gfx_Manager::Mark_Beam(s32 index)
{
    if (Is_Beam(index))
        m_beams[index].m_marked = true;
}

void Bullet_Gfx_Manager::Release_Beam(s32 index)
{
    if (!Is_Beam(index) || m_beams[index].m_released)
        return;
    if (m_beams[index].m_marked) {
        m_beams[index].m_released = true;
        m_beams[index].m_fade = beam_fade_time;
    } else {
        m_beams[index] = Beam{};
    }
}

u32 Bullet_Gfx_Manager::Get_Beam_Count() const
{
    u32 count = 0;
    for (const Beam& beam : m_beams)
        count += beam.m_used ? 1u : 0u;
    return count;
}

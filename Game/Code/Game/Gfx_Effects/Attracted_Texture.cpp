// Attracted_Texture: the squares' pull, wobble and fade.
#include "Game/Gfx_Effects/Attracted_Texture.h"

#include "Game/Gfx_Effects/Gfx_Random.h"

#include "Core/MiniMD5.h"
#include "Scenery/Generated_Mesh.h"

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

// Moves a grid of squares once per Update and writes them into a generated mesh. The constructor
// gives each square random phases, a turning sense and an outward direction; Update turns the
// nearest attractor's distance into a scatter amount c, derives a target offset and an opacity
// from it, and eases each square towards its target. While hidden, Update returns early, so time
// and motion stand still.
constexpr float Two_Pi = 6.28318530718f;

struct Mode_Params {
    float wobble;
    float spread; ///< forced scatter, 0 for none
};

Mode_Params Get_Mode_Params(s32 mode) { return mode == 1 ? Mode_Params{3.1f, 1.0f} : Mode_Params{1.1f, 0.0f}; }

} // namespace

u32 Attracted_Texture::Material(u32) { return JQZ_Core_Dec_2005::Generate_MiniMD5("BOSS5_PLATFORM1"); }

Attracted_Texture::Attracted_Texture(Minidex* minidex, const Generated_Mesh_Desc& base, u32 texture_index)
{
    Generated_Mesh_Util::Create_Square_Grid(m_mesh, minidex, base, cols, rows, Material(texture_index));
    Gfx_Random& random = Get_Gfx_Random();
    for (u32 i = 0; i < squares; ++i) {
        Square_Motion& m = m_motion[i];
        m.u = random.Next_Unit();
        m.v = random.Next_Unit();
        m.sign = random.Next_Unit() > 0.5f ? 1.0f : -1.0f;
        Vec2 home{(static_cast<float>(i % cols) + 0.5f) / cols - 0.5f, (static_cast<float>(i / cols) + 0.5f) / rows - 0.5f};
        const float length = std::sqrt(home.x * home.x + home.y * home.y);
        // The division relies on no cell centre lying at the grid's middle, which odd counts of
        // both cols and rows would cause. With 4 by 2, square 0 has (-0.375, -0.25), length about
        // 0.451, and home about (-0.83, -0.55).
        m.home = {home.x / length, home.y / length};
        m.current = {0.0f, 0.0f};
        m_states[i] = {0.0f, 0.0f, 1.0f, 1.0f};
    }
    m_visible = true;
}

Attracted_Texture::~Attracted_Texture() { m_mesh.Reset(); }

Tridex_Generated_Mesh* Attracted_Texture::Get_Mesh() const { return dynamic_cast<Tridex_Generated_Mesh*>(m_mesh.Get()); }

void Attracted_Texture::Set_Visible(bool visible)
{
    m_visible = visible;
    if (Tridex_Generated_Mesh* mesh = Get_Mesh())
        mesh->Set_Visible(visible);
}

void Attracted_Texture::Update(float dt, const AA_Box_2D& box, const Vec2* attractors, u32 count)
{
    if (!m_visible)
        return;
    m_time += dt;
    const Mode_Params params = Get_Mode_Params(m_mode);
    Generated_Mesh_Lock lock(Get_Mesh());
    const Vec2 p{(box.min_x + box.max_x) / 2.0f, (box.min_y + box.max_y) / 2.0f};
    // 0 within a unit of an attractor, 1 beyond 21 units.
    float c = 1.0f;
    for (u32 i = 0; i < count; ++i) {
        const float d = std::hypot(p.x - attractors[i].x, p.y - attractors[i].y);
        // The nearest attractor wins: distances 11 and 30 give 0.5 and 1, so c is 0.5. With no
        // attractors c stays 1.
        c = std::min(c, std::clamp(d - 1.0f, 0.0f, 20.0f) * 0.05f);
    }
    if (params.spread > 0.0f)
        c = params.spread;
    // Opacity runs from 1 when gathered to 0.4 when fully scattered.
    const float alpha = 1.0f - std::clamp(c, 0.0f, 1.0f) * 0.6f;
    for (u32 i = 0; i < squares; ++i) {
        Square_Motion& m = m_motion[i];
        Vec2 target{0.0f, 0.0f};
        if (c > 0.0f) {
            const float k = params.wobble * 0.5f * std::sin(m_time * 1.8f + m.u * Two_Pi) + 1.0f;
            const float angle = m.sign * m_time * 1.2f + m.v * Two_Pi;
            target = {(m.home.x * k + std::cos(angle) * 0.38f) * c, (m.home.y * k + std::sin(angle) * 0.27f) * c};
        }
        // Closes a twentieth of the gap per call, whatever dt is, so the speed follows the call
        // rate.
        m.current = {m.current.x + (target.x - m.current.x) * 0.05f, m.current.y + (target.y - m.current.y) * 0.05f};
        m_states[i] = {m.current.x, m.current.y, 1.0f, alpha};
    }
    if (lock.Get_Data().begin != nullptr)
        Generated_Mesh_Util::Write_Square_Grid(lock, box, cols, rows, m_states);
}

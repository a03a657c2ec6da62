// Decoration: the base's view object and the helpers every kind shares.
#include "Game/Entities/Decor/Decoration.h"

#include "Engine/MiniMD5_Registry.h"

using namespace JQZ_ORVO;

namespace {
// Half the side of the square an active-area decoration starts with.
constexpr float Start_Half_Size = 3.0f;

// Every call to Decoration_Unit_Rand advances this one state, shared by all decorations, so an
// extra call anywhere shifts the numbers that later callers get.
u32 g_rand_state = 1;
} // namespace

// The result lies in 0 up to but not including 1. From state 1 the next state is 2745024, its
// upper bits give 41, and the call returns 41 / 16384, about 0.0025.
float Decoration_Unit_Rand()
{
    g_rand_state = g_rand_state * 214013u + 2531011u;
    const u32 value = (g_rand_state >> 16) & 0x7FFFu;
    return static_cast<float>(value % 16384u) / 16384.0f;
}

void Seed_Decoration_Rand(u32 seed) { g_rand_state = seed; }

Decoration::Decoration(const Decoration_Def& def) : m_def(def) {}

// A second call changes nothing, because the first view is kept. A decoration spawned at (10, 4)
// starts with the box {7, 1, 13, 7}.
void Decoration::Watch_Area(Entity_View_Source* source)
{
    if (m_def.activation_type != Deco_Activate_Active_Area || source == nullptr || m_view != nullptr)
        return;
    m_view_source = source;
    const Vec3 p = m_def.Get_Position();
    m_view = m_view_source->Add_View(
        AA_Box_2D{p.x - Start_Half_Size, p.y - Start_Half_Size, p.x + Start_Half_Size, p.y + Start_Half_Size});
}

Decoration::~Decoration()
{
    // The view goes back to the source that made it, so that source must outlive the decoration.
    if (m_view != nullptr && m_view_source != nullptr)
        m_view_source->Remove_View(m_view);
}

Vec3& Decoration::Get_Position(Vec3& out) const
{
    out = m_def.Get_Position();
    return out;
}

AA_Box_2D Decoration_Area(const Decoration_Def& def)
{
    const Vec3 p = def.Get_Position();
    const float half_w = def.box_width * 0.5f;
    const float half_h = def.box_height * 0.5f;
    return AA_Box_2D{p.x - half_w, p.y - half_h, p.x + half_w, p.y + half_h};
}

const char* Decoration_Id_Name(u32 id)
{
    using JQZ_Ombrelite_Jul_2007::MiniMD5_Registry;
    MiniMD5_Registry* registry = MiniMD5_Registry::Instance();
    return registry != nullptr ? registry->Get_Name(id, "<unknown>") : "<unknown>";
}

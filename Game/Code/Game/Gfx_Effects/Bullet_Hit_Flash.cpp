// Bullet_Hit_Flash: the flashes' fades, the colour fader and the sound.
#include "Game/Gfx_Effects/Bullet_Hit_Flash.h"

#include "Game/Entities/Proto/Protoscene_Helper.h"
#include "Game/Gfx_Effects/Gfx_Random.h"
#include "System/Audio/Audio_Event.h"
#include "System/Blend_Mesh_Util.h"
#include "System/Game_Resources.h"

#include "Core/Log.h"
#include "Engine/DG_Factory.h"
#include "Engine/Level.h"
#include "Engine/Scene_Stream.h"

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

// Shows bullet hits as a pool of reusable flashes, each with its own copy of a scene built once in
// the constructor. Trigger turns a hit into a direction from the current position, then refreshes
// a flash already on that side or starts an idle one. Update moves the shared colour first and
// then passes it, with position and scale, to the active flashes, whose own fade supplies the
// alpha. Position and colour should therefore be set before a hit is triggered. The blend meshes
// point into the flash's colour arrays, which ties their lifetimes together.
constexpr float Hit_Flash_Tiny_Square = 1.4210855e-14f; // 2^-46
constexpr float Quarter_Pi = 0.785398163f;
// Deeper scenes are not walked further: the data's scene is one node under its root.
constexpr u32 Max_Scene_Depth = 16;

} // namespace

// Goes through at most one change of state a call, so a long dt is used up over several calls.
// Returns false when already idle, which lets a caller see the end exactly once.
template <u32 N>
bool In_Hold_Out_Fader<N>::Update(float dt)
{
    if (state == idle)
        return false;
    state_time += dt;
    if (state == fade_in) {
        const float f = std::min(state_time, in_time) / in_time;
        // With an in_time of 0 the quotient may be NaN, so the peak is taken directly.
        for (u32 i = 0; i < N; ++i)
            current[i] = start[i] + (peak[i] - start[i]) * (in_time > 0.0f ? f : 1.0f);
        if (state_time >= in_time) {
            // The time left over counts towards the next state: 0.15 s into a 0.1 s fade-in starts
            // the hold at 0.05 s. A hold or fade-out time of 0 or less skips that state.
            state_time -= in_time;
            state = hold_time > 0.0f ? hold : out_time > 0.0f ? fade_out : idle;
            if (state == idle)
                state_time = 0.0f;
        }
    } else if (state == hold) {
        for (u32 i = 0; i < N; ++i)
            current[i] = peak[i];
        if (state_time >= hold_time) {
            state_time -= hold_time;
            state = out_time > 0.0f ? fade_out : idle;
            if (state == idle)
                state_time = 0.0f;
        }
    } else {
        const float f = out_time > 0.0f ? std::min(state_time, out_time) / out_time : 1.0f;
        for (u32 i = 0; i < N; ++i)
            current[i] = peak[i] + (end[i] - peak[i]) * f;
        if (state_time >= out_time) {
            state = idle;
            state_time = 0.0f;
        }
    }
    return state == idle;
}

// The body of Update is in this source file, so another N needs its own line here to link.
template struct In_Hold_Out_Fader<1>;
template struct In_Hold_Out_Fader<3>;

Hit_Flash_Instance::~Hit_Flash_Instance()
{
    // The animation is bound to the first node, so it goes before the nodes are let go.
    animation.Reset();
    for (u32 i = 0; i < node_count; ++i) {
        if (Blend_Object* node = nodes[i].Get())
            node->Set_Colors(nullptr, nullptr);
        nodes[i].Release();
    }
    node_count = 0;
    transform.Release();
    if (DG_Collection* placed = root.Get()) {
        root.Release();
        // The level owns the placed root; a level that went has deleted it already.
        if (Level* level = Find_Level(level_id))
            level->m_root->Remove_Component(placed);
    }
    root.Release();
}

void Hit_Flash_Instance::Create_Scene(Level& level, Scene_Stream& stream, const Scene_Desc* scene, u32 blend_anim_id)
{
    const Mtx44 identity = Mtx44::Identity();
    Owner_Ptr<DG_Collection> built;
    level.m_factory->Build(built, stream, &level, scene, &identity, nullptr, true);
    if (!built)
        return;
    // The reference outlives the move below, since the object itself passes to the level's root
    // and stays where it is. From then on this flash reaches it through weak handles and the
    // level's id.
    DG_Collection& placed = *built;
    Find_Component_Handle(placed.Get_Id(), root);
    Find_DG_Transform_Handle(placed.Get_Id(), transform);
    level_id = level.Get_Id();
    level.m_root->Add_Component(std::move(built));
    Collect_Nodes(placed, 0);
    Show(false);
    if (node_count > 0)
        Find_Blend_Animation(animation, nodes[0], blend_anim_id, true);
}

// A node is taken before its children, which decides the mesh that becomes nodes[0] and so gets
// the animation. Meshes past max_nodes are left untouched, neither hidden nor tinted.
void Hit_Flash_Instance::Collect_Nodes(DG_Collection& node, u32 depth)
{
    if (Blend_Object* blend = Find_Blend_Object(node.Get_Id()))
        if (node_count < max_nodes) {
            Find_Component_Handle(blend->Get_Id(), nodes[node_count++]);
            // The arrays are handed over by address, so writing multiply in Update is enough to
            // recolour the meshes.
            blend->Set_Colors(multiply, add);
        }
    if (depth >= Max_Scene_Depth)
        return;
    for (u32 i = 0; i < node.Get_Component_Count(); ++i)
        if (auto* child = dynamic_cast<DG_Collection*>(node.Get_Component(i)))
            Collect_Nodes(*child, depth + 1);
}

void Hit_Flash_Instance::Show(bool on)
{
    for (u32 i = 0; i < node_count; ++i)
        if (Blend_Object* node = nodes[i].Get())
            node->Set_Hidden(!on);
}

// Reuses an idle flash: 0.1 s in, 0.3 s held and 0.3 s out, 0.7 s in all. The scene is already
// built, so it is just shown and its looping animation moved to the given fraction of its length.
void Hit_Flash_Instance::Start(const Vec2& u, float animation_start)
{
    direction = u;
    angle = std::atan2(u.x, u.y);
    animation_time = animation_start;
    fade.start[0] = 0.0f;
    fade.end[0] = 0.0f;
    fade.peak[0] = 1.0f;
    fade.in_time = 0.1f;
    fade.hold_time = 0.3f;
    fade.out_time = 0.3f;
    fade.state = In_Hold_Out_Fader<1>::fade_in;
    fade.state_time = 0.0f;
    shown = true;
    if (Blend_Animator* a = animation.Get()) {
        a->Set_Looping(true);
        a->Set_Time(animation_start * a->Get_Duration());
        a->Play(1.0f);
    }
    Show(true);
}

void Hit_Flash_Instance::Refresh()
{
    using F = In_Hold_Out_Fader<1>;
    if (fade.state == F::hold) {
        fade.state_time = fade.hold_time;
    } else if (fade.state == F::fade_out && fade.in_time > 0.0f) {
        // Fade in again from where the fade-out got to.
        const float span = std::fabs(fade.peak[0] - fade.start[0]);
        fade.state = F::fade_in;
        // Turns the present value back into a time on the fade-in: at 0.5 between 0 and 1 with 0.1
        // s to fade in, it resumes at 0.05 s, so the brightness does not jump.
        fade.state_time = span > 0.0f ? std::fabs(fade.current[0] - fade.start[0]) * fade.in_time / span : 0.0f;
    } else if (fade.state == F::fade_out) {
        fade.state = F::hold;
        fade.state_time = fade.hold_time;
        fade.current[0] = fade.peak[0];
    }
}

bool Hit_Flash_Instance::Update(float dt, const Vec2& position, float scale, const float colour[3])
{
    const float a = angle + Quarter_Pi;
    const float c = std::cos(a) * scale, s = std::sin(a) * scale;
    // Rotation and uniform scale, with the translation in elements 12 to 14 and z kept at 0.
    world = Mtx44{{c, s, 0.0f, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 0.0f, scale, 0.0f, position.x, position.y, 0.0f, 1.0f}};
    if (DG_Transform* placed = transform.Get())
        placed->Set_World_Matrix(world);
    const bool ended = fade.Update(dt);
    multiply[0] = colour[0];
    multiply[1] = colour[1];
    multiply[2] = colour[2];
    multiply[3] = fade.current[0];
    // The scene stays in the level, hidden and paused, ready for the next Start.
    if (ended) {
        shown = false;
        if (Blend_Animator* a = animation.Get())
            a->Pause();
        Show(false);
    }
    return ended;
}

Bullet_Hit_Flash::Bullet_Hit_Flash(Protoscene_Source* source)
{
    for (float& c : m_color.current)
        c = 3.4028235e38f;
    Level* level = source != nullptr ? source->Get_Gameplay_Level() : nullptr;
    Scene_Stream* stream = source != nullptr ? source->Get_Scene_Stream() : nullptr;
    if (level == nullptr || stream == nullptr)
        return;
    Resource_Handle scene;
    source->Find_Scene(scene, Get_Game_Resource(scene_resource), true);
    if (!scene.Value()) {
        JQZ_LOG_ERROR("Bullet_Hit_Flash: the game resources have no hit flash scene; no flash is drawn.");
        return;
    }
    for (Hit_Flash_Instance& flash : m_flashes)
        flash.Create_Scene(*level, *stream, static_cast<const Scene_Desc*>(scene.Value()),
                           Get_Game_Resource(animation_resource));
}

// A sound still fading would otherwise have no Update left to bring it down.
Bullet_Hit_Flash::~Bullet_Hit_Flash() { m_sound.Stop(); }

u32 Bullet_Hit_Flash::Get_Active_Count() const
{
    u32 n = 0;
    for (const Hit_Flash_Instance& flash : m_flashes)
        n += flash.Is_Active() ? 1u : 0u;
    return n;
}

void Bullet_Hit_Flash::Trigger(const Vec2& point)
{
    Vec2 u{point.x - m_position.x, point.y - m_position.y};
    const float square = u.x * u.x + u.y * u.y;
    // A hit right at the centre has no direction. Left near zero, u matches no flash below, so the
    // hit takes an idle one.
    if (square > Hit_Flash_Tiny_Square) {
        const float length = std::sqrt(square);
        u = {u.x / length, u.y / length};
    }
    // A sound still playing is kept and just turned up again, so quick hits do not stack new ones.
    if (!m_sound.Has_Active_Channels()) {
        m_sound = Audio_Event::Get_Control(sound_event);
        m_sound.Start();
    }
    m_sound.Set_Volume(1.0f);
    m_volume = 1.0f;

    // The first match is enough, and it keeps the direction of its first hit. A hit 20 degrees
    // away (cosine 0.94) refreshes it; one 30 degrees away (0.87) does not.
    for (Hit_Flash_Instance& flash : m_flashes)
        if (flash.Is_Active() && flash.direction.x * u.x + flash.direction.y * u.y > same_side_cosine) {
            flash.Refresh();
            return;
        }
    // With all flashes busy the hit shows nothing new, though its sound has been turned up
    // already.
    for (Hit_Flash_Instance& flash : m_flashes)
        if (!flash.Is_Active()) {
            flash.Start(u, static_cast<float>(Get_Gfx_Random().Next() % 16384) / 16384.0f);
            return;
        }
}

void Bullet_Hit_Flash::Set_Color(float r, float g, float b)
{
    const float colour[3] = {r, g, b};
    if (m_first_color) {
        m_first_color = false;
        std::copy(colour, colour + 3, m_color.current);
        return;
    }
    // Starting from the present colour avoids a jump when a fade is still running. Each call
    // restarts the 0.1 s, so calling every frame at 60 Hz covers about a sixth of the remaining
    // gap each time.
    std::copy(m_color.current, m_color.current + 3, m_color.start);
    std::copy(colour, colour + 3, m_color.end);
    std::copy(colour, colour + 3, m_color.peak);
    // Negative hold and fade-out times send the fader from fade-in straight to idle, leaving the
    // new colour in place.
    m_color.hold_time = -1.0f;
    m_color.in_time = 0.1f;
    m_color.out_time = -1.0f;
    m_color.state = In_Hold_Out_Fader<3>::fade_in;
    m_color.state_time = 0.0f;
}

void Bullet_Hit_Flash::Update(float dt)
{
    m_color.Update(dt);
    for (Hit_Flash_Instance& flash : m_flashes)
        if (flash.Is_Active())
            flash.Update(dt, m_position, m_scale, m_color.current);
    // Volume falls by 1 a second and the sound follows the position meanwhile. On reaching 0 it is
    // stopped once, and this block is skipped until the next hit.
    if (m_volume > 0.0f) {
        m_volume = std::clamp(m_volume - dt, 0.0f, 1.0f);
        m_sound.Set_Volume(m_volume);
        m_sound.Set_3D_Attributes({m_position.x, m_position.y, 0.0f}, {0.0f, 0.0f, 0.0f});
        if (m_volume <= 0.0f)
            m_sound.Stop();
    }
}

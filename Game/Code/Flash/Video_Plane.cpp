// Video_Plane: the planes uploaded at the picture's own size, the quad's texture coordinates framed
// for the clip's shape, the targets' textures handed to the quad's own material.
#include "Flash/Video_Plane.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Display/Display_Control.h"
#include "Engine/Level.h"
#include "Game/Overlay/Menu_Layers.h"
#include "Render/Render_Target.h"
#include "Scenery/Generated_Mesh.h"
#include "Scenery/Minidex.h"
#include "Scenery/Screen_Quad.h"
#include "Streaming/Stream.h"
#include "System/Master_Stream.h"
#include "Video/Movie_Planes.h"
#include "Video/Movie_Player.h"

namespace Engine = JQZ_Ombrelite_Jul_2007;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace {

// The effect's texture semantics, in the order of the targets.
const char* const Plane_Semantics[3] = {"VIDEO_Y", "VIDEO_U", "VIDEO_V"};
const char* const Plane_Targets[3] = {"video_y", "video_u", "video_v"};

// The menus' layers span the 16:9 picture the game draws, whatever the window's shape.
float Screen_Aspect()
{
    Engine::Display_Control* display = Engine::Display_Control::Instance();
    const Engine::Display_Size* size = display ? display->Get_Render_Size() : nullptr;
    return size && size->aspect > 0.0f ? size->aspect : Engine::Target_Aspect;
}

} // namespace

Video_Plane_Frame Fit_Video_Plane(u32 width, u32 height, float screen_aspect)
{
    if (width == 0 || height == 0 || !(screen_aspect > 0.0f))
        return {0.0f, 0.0f, 1.0f, 1.0f};
    const float clip_aspect = float(width) / float(height);
    // The share of the screen's width (or height) the clip covers; the coordinates reach past
    // 0 and 1 by the rest, half on each side.
    if (clip_aspect >= screen_aspect) {
        const float share = screen_aspect / clip_aspect;
        return {0.0f, 0.5f - 0.5f / share, 1.0f, 0.5f + 0.5f / share};
    }
    const float share = clip_aspect / screen_aspect;
    return {0.5f - 0.5f / share, 0.0f, 0.5f + 0.5f / share, 1.0f};
}

/// A full-screen quad whose texture coordinates place the clip inside it.
class Video_Plane::Quad final : public Engine::Screen_Quad {
public:
    Quad(Engine::Stream& stream, Engine::Minidex& minidex, u32 render_slot)
    {
        m_aspect = Screen_Aspect();
        Create_Node(stream, minidex, JQZ_Core_Dec_2005::Generate_MiniMD5("VIDEO_PLANE"), render_slot);
        if (Engine::Tridex_Generated_Mesh* mesh = Get_Mesh())
            mesh->Set_Visible(false);
    }

    void Show(const Video_Plane_Frame& frame, bool visible)
    {
        Engine::Tridex_Generated_Mesh* mesh = Get_Mesh();
        if (!mesh)
            return;
        if (visible) {
            // A little past the screen's edges, as every full-screen quad.
            const float x0 = -m_aspect - 0.001f, x1 = m_aspect + 0.001f, y0 = 1.001f, y1 = -1.001f;
            Engine::Generated_Mesh_Lock lock(mesh);
            lock.Set_Position(0, {x0, y0, 0});
            lock.Set_Position(1, {x0, y1, 0});
            lock.Set_Position(2, {x1, y0, 0});
            lock.Set_Position(3, {x1, y1, 0});
            lock.Set_UV(0, frame.u0, frame.v0);
            lock.Set_UV(1, frame.u0, frame.v1);
            lock.Set_UV(2, frame.u1, frame.v0);
            lock.Set_UV(3, frame.u1, frame.v1);
            for (u32 i = 0; i < 4; ++i)
                lock.Set_Color(i, 1.0f, 1.0f, 1.0f, 1.0f);
            lock.Set_Vertex_Range(0, 4);
            Bind_Planes(*mesh);
        }
        mesh->Set_Visible(visible);
    }

    float Get_Aspect() const { return m_aspect; }

private:
    // The material instance keeps texture pointers, not the targets' cells: a resize or a device
    // reset makes new textures, so they are handed over again at every picture.
    static void Bind_Planes(Engine::Tridex_Generated_Mesh& mesh)
    {
        auto* impl = dynamic_cast<Engine::Tridex_Generated_Mesh_Impl_ST*>(&mesh);
        Engine::Tweak_Material* material = impl ? impl->Get_Material_Instance() : nullptr;
        if (!material)
            return;
        for (int p = 0; p < 3; ++p) {
            Engine::Weak_Handle<Engine::Render_Target> target;
            Engine::Find_Render_Target_Handle(Plane_Targets[p], target);
            Engine::Texture_Cell* cell = target ? target->Get_Texture_Cell() : nullptr;
            IDirect3DBaseTexture9* texture = cell ? cell->p_hw_texture : nullptr;
            material->Assign_Texture(JQZ_Core_Dec_2005::Generate_MiniMD5(Plane_Semantics[p]), &texture);
        }
    }

    float m_aspect = 16.0f / 9.0f;
};

Video_Plane::Video_Plane(s32 view, u32 render_slot)
{
    Menu_Layers* layers = Get_Menu_Layers();
    Engine::Level* level = layers ? layers->Get_Layer_Level(view) : nullptr;
    JQZ_ORVO::Ref_Ptr<Engine::Stream> stream = Get_Master_Stream();
    if (!stream || !level || !level->m_minidex || !stream->Get_When_Ready()) {
        JQZ_LOG_WARNING("Video_Plane: no menu layer %d or stream: the video is not drawn", view);
        return;
    }
    m_quad.Reset(new Quad(*stream, *level->m_minidex, render_slot));
}

Video_Plane::~Video_Plane() = default;

bool Video_Plane::Has_Quad() const { return m_quad && m_quad->Get_Mesh(); }

bool Video_Plane::Show_Picture() { return Show_Picture(Engine::Get_Process_Movie_Player()); }

bool Video_Plane::Show_Picture(const Engine::Movie_Player& player)
{
    if (!Engine::Upload_Movie_Planes(player))
        return false;
    m_width = player.Get_Width();
    m_height = player.Get_Height();
    Refresh();
    return true;
}

void Video_Plane::Set_Visible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    Refresh();
}

void Video_Plane::Refresh()
{
    if (m_quad)
        m_quad->Show(Fit_Video_Plane(m_width, m_height, m_quad->Get_Aspect()), m_visible && m_width != 0);
}

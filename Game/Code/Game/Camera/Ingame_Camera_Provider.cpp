// Ingame_Camera_Provider: the camera's adjusted position as an unrotated camera, perspective or ortho.
#include "Game/Camera/Ingame_Camera_Provider.h"

#include "Display/Display_Control.h"
#include "Engine/Component_Id_Registry.h"
#include "Game/Camera/Camera_Offsets.h"
#include "Game/Camera/Ingame_Camera.h"

#include <cmath>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

constexpr float Near_Distance = 1.0f;
constexpr float Ortho_Far_Distance = 1000.0f;
constexpr float Perspective_Far_Distance = 5000.0f;
constexpr float Tan_Half_Fov = 0.17632698f; // tan(10 degrees)

class Ingame_Camera_Provider final : public Camera_Provider {
public:
    Ingame_Camera_Provider(const Ref_Ptr<Ingame_Camera>& camera, bool ortho) : m_camera(camera), m_ortho(ortho)
    {
        Set_Camera_Provider_Id(*this, Get_Component_Id_Registry().New_Id());
    }
    ~Ingame_Camera_Provider() override { Leave(); }

    void Update_Time(float) override {}
    // Looking at (x, y, 0) straight ahead from the adjusted position along +z, up +y: no rotation.
    void Get_Camera_Transform(Mtx44& out) const override
    {
        out = Mtx44::Identity();
        const Vec3 p = Adjusted_Position();
        out.m[12] = p.x;
        out.m[13] = p.y;
        out.m[14] = p.z;
    }
    float Get_Field_Of_View() const override { return m_ortho ? 0.0f : Get_Camera_Fov(); }
    // The projection kind: 1 ortho, 0 perspective.
    float Get_Value() const override { return m_ortho ? 1.0f : 0.0f; }
    float Get_Far() const override { return m_ortho ? Ortho_Far_Distance : Perspective_Far_Distance; }
    float Get_Near() const override { return Near_Distance; }
    // What the camera sees on the plane z = 0: the ortho view's size and the layers' culling box.
    void Get_Extent(float& x, float& y) const override { Get_View_Half_Extents(std::fabs(Adjusted_Position().z), x, y); }
    void Get_Second_Pair(float& x, float& y) const override { x = y = 0.0f; }
    bool Get_Flag() const override { return false; }

private:
    Vec3 Adjusted_Position() const
    {
        return m_camera ? Apply_Camera_Offsets(m_camera->Get_Position()) : Vec3{0.0f, 0.0f, 0.0f};
    }

    Ref_Ptr<Ingame_Camera> m_camera;
    bool m_ortho;
};

} // namespace

float Get_Camera_Fov() { return 0.34906587f; }

void Get_View_Shape(float& v, float& aspect)
{
    aspect = Target_Aspect;
    // The engine's perspective divides the field of view over the picture's diagonal this way.
    v = std::sqrt(Tan_Half_Fov * Tan_Half_Fov / (aspect + 1.0f));
}

void Get_View_Half_Extents(float distance, float& half_width, float& half_height)
{
    float v, aspect;
    Get_View_Shape(v, aspect);
    half_width = v * aspect * distance;
    half_height = v * distance;
}

Owner_Ptr<Camera_Provider> Create_Ingame_Camera_Provider(const Ref_Ptr<Ingame_Camera>& camera, bool ortho)
{
    return Owner_Ptr<Camera_Provider>(new Ingame_Camera_Provider(camera, ortho));
}

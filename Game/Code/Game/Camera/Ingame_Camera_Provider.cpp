// Ingame_Camera_Provider: the camera's position as an unrotated perspective camera.
#include "Game/Camera/Ingame_Camera_Provider.h"

#include "Engine/Component_Id_Registry.h"
#include "Game/Camera/Ingame_Camera.h"

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

constexpr float Near_Distance = 1.0f;
constexpr float Far_Distance = 1000.0f;

class Ingame_Camera_Provider final : public Camera_Provider {
public:
    Ingame_Camera_Provider(const Ref_Ptr<Ingame_Camera>& camera, bool gameplay) : m_camera(camera), m_gameplay(gameplay)
    {
        Set_Camera_Provider_Id(*this, Get_Component_Id_Registry().New_Id());
    }
    ~Ingame_Camera_Provider() override { Leave(); }

    void Update_Time(float) override {}
    void Get_Camera_Transform(Mtx44& out) const override
    {
        out = Mtx44::Identity();
        if (m_camera) {
            out.m[12] = m_camera->m_x;
            out.m[13] = m_camera->m_y;
            out.m[14] = m_camera->m_z;
        }
    }
    float Get_Field_Of_View() const override { return Get_Camera_Fov(); }
    float Get_Value() const override { return 0.0f; }
    float Get_Far() const override { return Far_Distance; }
    float Get_Near() const override { return Near_Distance; }
    void Get_Extent(float& x, float& y) const override { x = y = 1.0f; }
    void Get_Second_Pair(float& x, float& y) const override { x = y = 0.0f; }
    bool Get_Flag() const override { return m_gameplay; }

private:
    Ref_Ptr<Ingame_Camera> m_camera;
    bool m_gameplay;
};

} // namespace

float Get_Camera_Fov() { return 0.34906587f; }

Owner_Ptr<Camera_Provider> Create_Ingame_Camera_Provider(const Ref_Ptr<Ingame_Camera>& camera, bool gameplay)
{
    return Owner_Ptr<Camera_Provider>(new Ingame_Camera_Provider(camera, gameplay));
}

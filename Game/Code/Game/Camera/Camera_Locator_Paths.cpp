// Camera_Locator_Paths: points kept by path id; the hull scene's own boxes come with the camera code.
#include "Game/Camera/Camera_Locator_Paths.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Engine/MiniMD5_Registry.h"

using namespace JQZ_ORVO;

Camera_Control_Data::Camera_Control_Data()
    : trigger_mode_md5(JQZ_Core_Dec_2005::Generate_MiniMD5("CONTROL")),
      framing_mode_md5(JQZ_Core_Dec_2005::Generate_MiniMD5("CENTER"))
{
}

void Camera_Locator_Paths::Add_Path_Locator(const Camera_Locator_Path& point)
{
    std::vector<Camera_Locator_Path>& path = m_paths[point.path_id];
    if (path.size() >= Max_Path_Points) {
        JQZ_Ombrelite_Jul_2007::MiniMD5_Registry* registry = JQZ_Ombrelite_Jul_2007::MiniMD5_Registry::Instance();
        JQZ_LOG_ERROR("Camera locator path for id '%s' already has 2 points, no more supported!",
                      registry ? registry->Get_Name(point.path_id, "<unknown>") : "<unknown>");
        return;
    }
    path.push_back(point);
}

const std::vector<Camera_Locator_Path>& Camera_Locator_Paths::Get_Path(u32 path_id) const
{
    static const std::vector<Camera_Locator_Path> none;
    const auto found = m_paths.find(path_id);
    return found == m_paths.end() ? none : found->second;
}

Ref_Ptr<Camera_Locator_Paths> Create_Camera_Locator_Paths() { return Ref_Ptr<Camera_Locator_Paths>(new Camera_Locator_Paths); }

Ref_Ptr<Camera_Locator_Paths> Create_Camera_Locator_Paths_From_Level(const void*)
{
    return Create_Camera_Locator_Paths();
}

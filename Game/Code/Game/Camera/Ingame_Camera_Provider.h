// Ingame_Camera_Provider: what a layer's view shows of an in-game camera.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Engine/Camera_Provider.h"

class Ingame_Camera;

/// The in-game cameras' field of view: 20 degrees.
float Get_Camera_Fov();

/// A provider over camera (shared), registered under a new anonymous component id. It looks along +z from
/// the camera's position; the gameplay flag marks the provider of the gameplay layer.
JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Camera_Provider>
Create_Ingame_Camera_Provider(const JQZ_ORVO::Ref_Ptr<Ingame_Camera>& camera, bool gameplay);

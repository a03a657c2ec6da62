// Ingame_Camera_Provider: what a layer's view shows of an in-game camera, with the shared offsets.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Engine/Camera_Provider.h"

class Ingame_Camera;

/// The in-game cameras' field of view: 20 degrees.
float Get_Camera_Fov();

/// The shape every in-game camera sees: v = the half height per unit of distance and the aspect
/// (width over height). Gameplay decides what is on screen by it, so it is the fixed logical aspect
/// (16:9) whatever the window: the display letterboxes the picture to that shape.
void Get_View_Shape(float& v, float& aspect);

/// Half the width and height of what an in-game camera sees on the plane distance units in front of it.
void Get_View_Half_Extents(float distance, float& half_width, float& half_height);

/// A provider over camera (shared), registered under a new anonymous component id. It looks along +z from
/// the camera's position moved by the shared offsets (wobble, shake, z toward the focus point); an ortho
/// provider projects without perspective, showing on every plane what the perspective providers show on
/// the plane z = 0 (the gameplay layer's view).
JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Camera_Provider>
Create_Ingame_Camera_Provider(const JQZ_ORVO::Ref_Ptr<Ingame_Camera>& camera, bool ortho);

// Flash_Manager: the movie player of the menus and the HUD, as the game root drives it.
#pragma once

#include "Containers/Owner_Ptr.h"

namespace JQZ_Ombrelite_Jul_2007 {
class Debug_Console_Page;
}

/// Advances the Flash movies on their own update thread, in parallel with the logic step.
class Flash_Manager {
public:
    virtual ~Flash_Manager() = default;
    /// Hands the step over: releases the update thread.
    virtual void Begin_Update(float dt) = 0;
    /// Waits until the update thread has finished the step.
    virtual void End_Update() = 0;
    /// The manager's debug console page, or null.
    virtual JQZ_Ombrelite_Jul_2007::Debug_Console_Page* Get_Debug_Page() = 0;
    /// The render size changed: every movie view takes it.
    virtual void On_Display_Resize(int width, int height) = 0;
    /// The device is about to be reset.
    virtual void On_Display_Lost() = 0;
    /// The device was reset.
    virtual void On_Display_Reset() = 0;
    /// Draws the movies of layer (0 HUD, 1 menus and cinematics, 2 transitions) at its place in
    /// the frame; nothing while no movie plays there.
    virtual void Render_Layer(int layer) { (void)layer; }
};

/// The process-wide Flash manager, or null.
Flash_Manager* Get_Flash_Manager();
/// Creates the Flash manager into out; it becomes the process-wide one.
void Create_Flash_Manager(JQZ_ORVO::Owner_Ptr<Flash_Manager>& out);
/// Creates the render targets of the video player's three planes for the splash screen.
void Create_Video_Plane_Targets();

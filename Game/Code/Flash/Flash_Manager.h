// Flash_Manager: the movie cache, the overlays and the threads that load and advance them.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"

class Flash_Overlay;
class Movie_Loader;

namespace JQZ_Ombrelite_Jul_2007 {
class Debug_Console_Page;
class Render_Target;
}

/// Advances the movies on its own update thread, in parallel with the logic step, and draws them
/// by layer when the render sequence asks.
class Flash_Manager {
public:
    /// Overlays that can exist at a time.
    static constexpr unsigned Max_Overlays = 16;

    virtual ~Flash_Manager() = default;
    /// A new overlay of the movie name on layer (0 HUD, 1 menus and cinematics, 2 transitions),
    /// with a reference for the caller; null when all overlays are taken. A threaded overlay
    /// makes its view once Poll_Loading has answered false.
    virtual JQZ_ORVO::Ref_Ptr<Flash_Overlay> New_Overlay(const char* name, int layer, bool threaded) = 0;
    /// Hands the step over: releases the update thread.
    virtual void Begin_Update(float dt) = 0;
    /// Waits until the update thread has finished the step, then lets go of dropped overlays.
    virtual void End_Update() = 0;
    /// Draws the movies of layer at its place in the frame.
    virtual void Render_Layer(int layer) = 0;
    /// The manager's debug console page, or null.
    virtual JQZ_Ombrelite_Jul_2007::Debug_Console_Page* Get_Debug_Page() = 0;
    /// Flips whether layer 0 is drawn; the new value.
    virtual bool Toggle_Hud_Layer() = 0;
    /// The back buffer's new size: every view takes it.
    virtual void Set_Viewports(int width, int height) = 0;
    /// The device is about to be reset.
    virtual void On_Device_Lost() = 0;
    /// The device was reset.
    virtual void On_Device_Reset() = 0;
    /// Where the movies the game plays are registered (tests add movies of their own).
    virtual Movie_Loader& Get_Movie_Loader() = 0;
    /// Overlays in the table.
    virtual unsigned Get_Overlay_Count() const = 0;
    /// Definitions in the cache.
    virtual unsigned Get_Cached_Movie_Count() const = 0;
};

/// The process-wide Flash manager, or null.
Flash_Manager* Get_Flash_Manager();
/// Creates the Flash manager into out; it becomes the process-wide one.
void Create_Flash_Manager(JQZ_ORVO::Owner_Ptr<Flash_Manager>& out);
/// Creates the render targets of the video player's three planes ("video_y", "video_u",
/// "video_v"), which the splash and the cinematics fill and their video planes show; none without a
/// device.
void Create_Video_Plane_Targets(JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Render_Target> (&out)[3]);

// Menu_Manager: the menu layers, the screen stack, the transition fade, the background and the
// invitation hand-over; the whole game runs inside its top screen.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Game/Overlay/Menu_Layers.h"
#include "Scenery/Screen_Quad.h"

namespace JQZ_Ombrelite_Jul_2007 {
class Level;
class Particle_System;
}

class Flash_Overlay;
class Menu_Background;
class Menu_Font_Cache;
class Menu_Navigator;
class Menu_Screen;

/// The game-wide owner of what the menus show. Main thread only.
class Menu_Manager : public Menu_Layers {
public:
    /// Screens the stack holds.
    static constexpr JQZ_ORVO::s32 Max_Screens = 16;
    /// Views 6 to 10 show layers 1 to 5.
    static constexpr JQZ_ORVO::s32 First_View = 6;
    static constexpr JQZ_ORVO::s32 Layer_Count = 5;

    virtual ~Menu_Manager() = default;
    /// The layout script and the five layers (the boot screen calls it once the initial data is in).
    virtual void Initialize() = 0;
    /// The background over the "menu" movie.
    virtual void Set_Background_Movie(Flash_Overlay* overlay) = 0;
    /// One fixed step.
    virtual void Update(float dt) = 0;
    /// The layer of view (6 to 10), or null.
    virtual Menu_Font_Cache* Get_Font_Cache(JQZ_ORVO::s32 view) = 0;
    virtual JQZ_Ombrelite_Jul_2007::Particle_System* Get_Layer_Particles(JQZ_ORVO::s32 view) = 0;
    /// Text_Layer: a font object of view's cache (layer is the view).
    JQZ_Ombrelite_Jul_2007::Font_Object* Get_Layer_Text_Object(JQZ_ORVO::s32 layer, JQZ_ORVO::u32 length,
                                                              JQZ_ORVO::u32 font_index) override;
    /// Some screen on the stack has exactly that name.
    virtual bool Is_Screen_In_Stack(const char* name) const = 0;
    virtual void Reset_Invitation_State() = 0;
    virtual Menu_Background* Get_Background() = 0;
    /// The navigator follows player when set, else nobody.
    virtual void Set_Controlling_Player(bool set, JQZ_ORVO::s32 player) = 0;
    virtual void Set_Invited_Flag(bool invited) = 0;
    virtual JQZ_ORVO::s32 Get_Controlling_Player() const = 0;
    /// Index of the active local user; negative when the signed-in user is gone.
    virtual JQZ_ORVO::s32 Get_Active_User_Index() const { return 0; }

    // Read by the tests and the screens.
    virtual float Get_Fade() const = 0;
    virtual JQZ_ORVO::s32 Get_Fade_Style() const = 0;
    virtual JQZ_ORVO::s32 Get_Stack_Count() const = 0;
    virtual Menu_Screen* Get_Screen(JQZ_ORVO::s32 index) const = 0;
    virtual Menu_Navigator& Get_Navigator() = 0;
    virtual JQZ_ORVO::s32 Get_Invitation_State() const = 0;
    /// Where an accepted invitation comes from; null (the default): online matching's
    /// invite-accepted flag, when the game has an online matching.
    virtual void Set_Invitation_Source(bool (*accepted)()) = 0;
};

/// The manager, or null.
Menu_Manager* Get_Menu_Manager();
/// Creates the manager, whose first screen is the boot screen.
void Create_Menu_Manager(JQZ_ORVO::Owner_Ptr<Menu_Manager>& out);
/// Creates the manager with first_screen as its pending first push.
void Create_Menu_Manager(JQZ_ORVO::Owner_Ptr<Menu_Manager>& out, Menu_Screen* first_screen);

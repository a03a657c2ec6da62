// Popup_Screen: the base of the confirmation popups, a message with one or two options in a box.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Menu/Menu_Screen.h"
#include "Scenery/Screen_Quad.h"

/// What a concrete popup shows.
struct Popup_Texts {
    JQZ_ORVO::s32 message;
    JQZ_ORVO::s32 first_option;
    JQZ_ORVO::s32 second_option; ///< -1: a popup with one option
    JQZ_ORVO::s32 initial_option;
};

/// An overlay: the screen below keeps being drawn.
class Popup_Screen : public Menu_Screen {
public:
    /// Texture of the popup's box.
    static constexpr JQZ_ORVO::u32 Box_Texture = 0xD679B357u;

    Popup_Screen();
    ~Popup_Screen() override;

    bool Is_Overlay() const override { return true; }
    void Enter() override;
    void Update_Logic(float dt, Menu_Navigator& navigator) override;
    void Display(float dt) override;
    /// The request that carries out the option whose text id is chosen.
    virtual void Make_Option_Request(Screen_Change_Request& out, JQZ_ORVO::s32 chosen) = 0;

    void Set_Texts(const Popup_Texts& texts);
    JQZ_ORVO::s32 Get_Option() const { return m_option; }
    JQZ_Ombrelite_Jul_2007::Screen_Quad* Get_Box() const { return m_box_quad.Get(); }

private:
    struct Option {
        JQZ_ORVO::s32 text_id = -1;
        JQZ_ORVO::Ref_Ptr<List_Entry_Modifier> modifier;
    };

    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad> m_box_quad;
    JQZ_ORVO::s32 m_message = -1;
    JQZ_ORVO::s32 m_option = 0;
    JQZ_ORVO::s32 m_initial_option = 0;
    Option m_options[2];
};

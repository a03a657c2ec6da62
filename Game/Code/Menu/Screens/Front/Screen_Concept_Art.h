// Screen_Concept_Art: ten pictures unlocked by play, a locked picture in place of the others.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "DS/Id_Binding_Map.h"
#include "Menu/Menu_Screen.h"

namespace JQZ_Ombrelite_Jul_2007 {
class DG_Collection;
}
namespace JQZ_Pivrex_Sep_2002 {
class Keyboard;
}

/// A page's picture fades in over 0.9 s; the one it replaces fades out over 0.4 s and goes.
class Screen_Concept_Art : public Menu_Screen {
public:
    static constexpr JQZ_ORVO::s32 Page_Count = 10;
    /// The picture of a locked page.
    static constexpr JQZ_ORVO::u32 Locked_Picture = 0x9FE8B3E4u;

    Screen_Concept_Art();
    ~Screen_Concept_Art() override;
    const char* Get_Name() const override { return "Screen_Concept_Art"; }
    void Enter() override;
    void Exit() override;
    void Update_Logic(float dt, Menu_Navigator& navigator) override;
    void Update_Post(float dt) override;
    void Display(float dt) override;

    JQZ_ORVO::s32 Get_Page() const { return m_page; }
    bool Is_Locked() const { return m_locked; }
    /// The caption line of the page shown: "n/10: caption".
    JQZ_ORVO::String Get_Caption() const;
    /// The scene the page shows.
    JQZ_ORVO::u32 Get_Picture_Id() const { return m_picture_id; }

private:
    void Request_Picture();

    JQZ_ORVO::u32 m_picture_id = 0;
    bool m_picture_pending = false;
    /// The shown page's scene block, asked of the stream; its value is null until it has arrived.
    JQZ_ORVO::Binding_Handle m_pending_scene;
    JQZ_Ombrelite_Jul_2007::DG_Collection* m_shown = nullptr;
    JQZ_ORVO::s32 m_page = 0;
    float m_fade_in = 0.0f;
    bool m_locked = true;
    JQZ_Ombrelite_Jul_2007::DG_Collection* m_fading_out = nullptr;
    float m_fade_out = 0.0f;
    JQZ_ORVO::Owner_Ptr<JQZ_Pivrex_Sep_2002::Keyboard> m_keyboard;
};

JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Concept_Art();

/// Whether page (0 to 9) is unlocked in the 128 unlock bits: bit 64 + page.
bool Is_Concept_Art_Unlocked(const JQZ_ORVO::u8 (&unlocks)[16], JQZ_ORVO::s32 page);

// Screen_Concept_Art: the pictures are scenes of the global data, built when their page shows.
#include "Menu/Screens/Front/Screen_Concept_Art.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Input/Devices.h"
#include "Input/Input.h"
#include "Localization/Tag_DB.h"
#include "Menu/Menu_Navigator.h"
#include "Menu/Screens/Front/Screen_Help.h"
#include "Engine/DG_Collection.h"
#include "Scripting/Support/Menu_Layout.h"
#include "System/Game_Resources.h"
#include "System/Localization/Localization_Ids.h"
#include "System/Master_Stream_Container.h"
#include "System/Save.h"

#include <algorithm>
#include <cstdio>

using namespace JQZ_ORVO;

namespace {

// Shows one concept art picture at a time and cross-fades when the page turns. Request_Picture
// works out the scene id and asks for the scene, Update_Post polls until it has arrived and adds
// the object, and Display runs both fades. m_picture_pending links the request to the poll. A page
// turn moves the picture from m_shown to m_fading_out, so at most one old and one new picture are
// held.
struct Picture {
    u32 fixed_id;
    const char* scene_name;
    const char* caption;
};
// A row has either a ready scene id or a scene name that Request_Picture hashes into one. The row
// index is the page number, which also selects the unlock bit, so reordering rows changes which
// unlock opens which picture.
constexpr Picture g_pictures[Screen_Concept_Art::Page_Count] = {
    {0x7181A94Au, nullptr, "menu_ca_pic1"},
    {0x0584F0BAu, nullptr, "menu_ca_pic2"},
    {0x7DCA15ADu, nullptr, "menu_ca_pic3"},
    {0, "MENU.CONCEPT_ART.PIC_4", "menu_ca_pic4"},
    {0, "MENU.CONCEPT_ART.PIC_5", "menu_ca_pic5"},
    {0, "MENU.CONCEPT_ART.PIC_6", "menu_ca_pic6"},
    {0, "MENU.CONCEPT_ART.PIC_7", "menu_ca_pic7"},
    {0, "MENU.CONCEPT_ART.PIC_8", "menu_ca_pic8"},
    {0, "MENU.CONCEPT_ART.PIC_9", "menu_ca_pic9"},
    {0, "MENU.CONCEPT_ART.PIC_10", "menu_ca_pic10"},
};

const char* Text(const char* name) { return L10n::Tag_DB::Get_Text(u32(Localization_Ids::Find_String_Id(name)), true); }

// The fourth colour component is the alpha; an object without a colour is left alone.
void Set_Alpha(Menu_Screen& screen, JQZ_Ombrelite_Jul_2007::DG_Collection* object, float alpha)
{
    if (float* colour = screen.Find_Object_Colour(object))
        colour[3] = alpha;
}

void Garbage_Collect()
{
    if (Master_Stream_Container* streams = Master_Stream_Container::Instance())
        streams->Garbage_Collect();
}

} // namespace

bool Is_Concept_Art_Unlocked(const u8 (&unlocks)[16], s32 page)
{
    if (page < 0 || page >= Screen_Concept_Art::Page_Count)
        return false;
    // The pages' bits start at 64: page 0 is bit 0 of byte 8, page 9 is bit 73, which is bit 1 of
    // byte 9. The range check above keeps other pages from reading unrelated bits.
    const u32 bit = 64u + u32(page);
    return (unlocks[bit / 8] >> (bit % 8)) & 1u;
}

Ref_Ptr<Menu_Screen> Create_Screen_Concept_Art() { return Ref_Ptr<Menu_Screen>(new Screen_Concept_Art); }

Screen_Concept_Art::Screen_Concept_Art()
{
    if (JQZ_Pivrex_Sep_2002::Input* input = JQZ_Pivrex_Sep_2002::Input::Instance())
        m_keyboard = input->Create_Keyboard();
}

Screen_Concept_Art::~Screen_Concept_Art() = default;

String Screen_Concept_Art::Get_Caption() const
{
    char caption[512];
    // Pages count from 0 inside and from 1 on screen, so page 0 reads "1/10: ". A locked page
    // keeps its number but not its own caption.
    std::snprintf(caption, sizeof(caption), "%d/%d: %s", m_page + 1, Page_Count,
                  Text(m_locked ? "menu_ca_locked" : g_pictures[m_page].caption));
    return String(caption);
}

void Screen_Concept_Art::Enter()
{
    Menu_Screen::Enter();
    m_gui.Set_Page("ConceptArt");
    m_page = 0;
    m_shown = m_fading_out = nullptr;
    m_fade_in = m_fade_out = 0.0f;
    Request_Picture();
}

void Screen_Concept_Art::Exit()
{
    Menu_Screen::Exit();
    m_shown = m_fading_out = nullptr;
    // Stops Update_Post from adding a picture that was still awaited; the scene handle is dropped
    // before the collection below.
    m_picture_pending = false;
    m_pending_scene.Reset();
    Garbage_Collect();
}

void Screen_Concept_Art::Request_Picture()
{
    JQZ_Ombrelite_Jul_2007::Serialized_Block_16 unlocks{};
    if (Save* save = Save::Instance())
        unlocks = save->Get_Global_Unlocks().Get();
    // Read again for each request, so a picture unlocked meanwhile shows the next time its page is
    // requested.
    m_locked = !Is_Concept_Art_Unlocked(unlocks.m_bytes, m_page);
    const Picture& picture = g_pictures[m_page];
    m_picture_id = m_locked ? Locked_Picture
                   : picture.scene_name ? JQZ_Core_Dec_2005::Generate_MiniMD5(picture.scene_name)
                                        : picture.fixed_id;
    m_picture_pending = true;
    // Turning on before a picture has arrived abandons it here: only the latest request is polled.
    m_pending_scene.Reset();
    if (Ref_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Set> set = Get_Global_Resource_Set())
        set->Get_Scene(m_pending_scene, m_picture_id);
    Garbage_Collect();
}

void Screen_Concept_Art::Update_Logic(float dt, Menu_Navigator& navigator)
{
    Menu_Screen::Update_Logic(dt, navigator);
    const s32 turn = Read_Page_Turn(navigator.Get_Controller(), m_keyboard.Get());
    if (turn != 0) {
        // Page_Count is added because % keeps the sign of a negative value: from page 0 back gives
        // (0 - 1 + 10) % 10 = 9, and from page 9 forward gives 20 % 10 = 0.
        m_page = (m_page + turn + Page_Count) % Page_Count;
        if (m_shown) {
            // Only one outgoing picture is tracked, so on quick turns the older one is removed at
            // once, before its pointer is overwritten.
            if (m_fading_out)
                Remove_Scene_Object(m_fading_out);
            m_fading_out = m_shown;
            m_shown = nullptr;
            m_fade_out = 0.0f;
        }
        m_fade_in = 0.0f;
        Request_Picture();
    }
    if (!Has_Change_Request() && navigator.Back_Pressed()) {
        Screen_Change_Request back = Make_Pop_Request("", Screen_Change_Request::Fade_Out_In);
        back.style = 1;
        Set_Change_Request(back, true);
    }
}

void Screen_Concept_Art::Update_Post(float dt)
{
    Menu_Screen::Update_Post(dt);
    if (!m_picture_pending || m_shown)
        return;
    // A picture whose scene has not arrived is simply not shown yet.
    Ref_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Set> set = Get_Global_Resource_Set();
    if (!set || !m_pending_scene.Value())
        return;
    m_picture_pending = false;
    m_shown = Add_Scene_Object(8, set.Get(), m_picture_id, 0.0f, 0.0f, 0.0f);
    if (m_shown) {
        // Starts invisible, so the picture cannot appear at full strength before Display begins
        // the fade.
        Set_Alpha(*this, m_shown, 0.0f);
        Fit_Object_To_Layout_Box(m_shown, Find_Menu_Layout_Box("ConceptArt", "Picture"), nullptr);
        // The scene arrives when the loader gets to it: the line says when its fade-in starts.
        JQZ_LOG("Screen_Concept_Art: picture %08x shown", m_picture_id);
    }
    Garbage_Collect();
}

void Screen_Concept_Art::Display(float dt)
{
    Menu_Screen::Display(dt);
    const float own = m_gui.Get_Own_Alpha();
    if (m_shown) {
        m_fade_in += dt;
        // Reaches full alpha after 0.9 s: at 0.45 s the factor is 0.5. The page's own alpha scales
        // it, so the picture follows the fades of the whole screen.
        Set_Alpha(*this, m_shown, std::clamp(m_fade_in * 1.1111112f, 0.0f, 1.0f) * own);
    }
    if (m_fading_out) {
        m_fade_out += dt;
        // Fades out faster than the new picture fades in: after 0.1 s the factor is 0.75, after
        // 0.4 s it is 0.
        const float alpha = (1.0f - std::clamp(m_fade_out * 2.5f, 0.0f, 1.0f)) * own;
        Set_Alpha(*this, m_fading_out, alpha);
        if (alpha <= 0.001f) {
            Remove_Scene_Object(m_fading_out);
            // Cleared together with the removal, or the next page turn would remove the same
            // object again.
            m_fading_out = nullptr;
        }
    }
    m_gui.Draw_Text("Caption", Get_Caption().C_Str(), Text_Color::Default, false, nullptr, 0, 8, -1, 1);
    m_gui.Draw_Button_Help(Help_Back, 8, -1, 1.0f, "ButtonHelp");
    Draw_Page_Turn_Prompts(m_gui);
}

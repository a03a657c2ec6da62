// Screen_Network_Error: a lost connection never returns to the online menu, which would only fail
// again; a signed-out user neither.
#include "Menu/Screens/Coop/Screen_Network_Error.h"

#include "Core/Log.h"
#include "Localization/Tag_DB.h"
#include "Menu/Menu_Manager.h"
#include "Menu/Menu_Navigator.h"
#include "Menu/Screens/Coop/Screen_Multiplayer_Links.h"
#include "Game/Overlay/Text_Color.h"
#include "Network/Session/Online_Matching.h"
#include "Network/Online_Platform.h"
#include "Flash/Transition_Overlay.h"
#include "Network/User.h"
#include "System/Localization/Localization_Ids.h"

#include <cstdio>

using namespace JQZ_ORVO;

namespace {

// On entry the screen logs the error, picks the screen that confirming leads to, builds the
// message and closes the online game. Update_Logic then waits for the accept key and pops to that
// target, while Display draws the stored message. Both rely on Enter having filled m_target and
// m_message first.
constexpr s32 Error_View = 8;

// Without a menu manager no screen counts as stacked, so Enter falls back to the title.
bool In_Stack(const char* name)
{
    const Menu_Manager* manager = Get_Menu_Manager();
    return manager != nullptr && manager->Is_Screen_In_Stack(name);
}

} // namespace

void Screen_Network_Error::Enter()
{
    Menu_Screen::Enter();
    // A code without a tag still says which code it was.
    char unnamed[32];
    const char* name = m_error.Get_Name();
    if (name == nullptr) {
        // name may point into this buffer, so it is declared outside the branch and lives until
        // the log line. The longest result, "code 4294967295", fits in it.
        std::snprintf(unnamed, sizeof(unnamed), "code %u", unsigned(m_error.Get_Code()));
        name = unnamed;
    }
    JQZ_LOG_ERROR("Screen_Network_Error: %s", name);
    if (Transition_Overlay* overlay = Get_Transition_Overlay())
        overlay->Reset_All();
    m_gui.Set_Page("GenericError");

    m_target.Assign(In_Stack("Screen_Main") ? "Screen_Main" : "Screen_Title");
    Online_Platform* platform = Online_Platform::Instance();
    User* user = platform != nullptr ? platform->Get_User(0) : nullptr;
    const bool lost = m_error.Is(41) || m_error.Is(Network_Error::connection_lost) ||
                      m_error.Is(Network_Error::disconnected);
    // This overrides the main menu or title chosen above, so it has to come second.
    if (user != nullptr && user->Is_Signed_In() && !lost && In_Stack("Screen_Multiplayer_Online"))
        m_target.Assign("Screen_Multiplayer_Online");

    const s32 id = m_error.Get_Text_Id();
    // A negative id means there is no text; it is tested before the cast, which would turn -1 into
    // 4294967295.
    const char* text = id >= 0 ? L10n::Tag_DB::Get_Text(u32(id), true) : "";
    char message[256];
    // Compared only once the target is final: the extra line about returning to the title must
    // match where confirming leads. Longer messages are cut to 255 bytes.
    if (m_target == "Screen_Title") {
        const s32 title = Localization_Ids::Find_String_Id("menu_network_return_to_title_screen");
        std::snprintf(message, sizeof(message), "%s\n%s", text,
                      title >= 0 ? L10n::Tag_DB::Get_Text(u32(title), true) : "");
    } else {
        std::snprintf(message, sizeof(message), "%s", text);
    }
    m_message.Assign(message);
    // Done on entry, not on confirmation, so the game does not stay open while the player reads.
    if (Online_Matching* matching = Get_Coop_Menu_Matching())
        matching->Close_Game();
}

void Screen_Network_Error::Update_Logic(float dt, Menu_Navigator& navigator)
{
    Menu_Screen::Update_Logic(dt, navigator);
    if (navigator.Accept_Pressed())
        Set_Change_Request(Make_Pop_Request(m_target.C_Str(), Screen_Change_Request::Fade_Out_In), true);
}

void Screen_Network_Error::Display(float dt)
{
    Menu_Screen::Display(dt);
    m_gui.Draw_Text("Message", m_message.C_Str(), Text_Color::Default, true, nullptr, 0, Error_View, -1, 1.0f);
    m_gui.Draw_Button_Help(Help_Ok, Error_View, -1, 1.0f, "ButtonHelp");
}

Ref_Ptr<Menu_Screen> Create_Network_Error_Screen(const Network_Error& error)
{
    return Ref_Ptr<Menu_Screen>(new Screen_Network_Error(error));
}

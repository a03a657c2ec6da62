// Screen_Boot: the boot sequence, the menu layers and the save object, then the splash.
#include "Menu/Screens/Front/Screen_Boot.h"

#include "Core/Log.h"
#include "Engine/Level.h"
#include "Flash/Flash_Manager.h"
#include "Localization/Tag_DB.h"
#include "Menu/Menu_Manager.h"
#include "Menu/Screens/Ingame/Screen_Game.h"
#include "Menu/Screens/Front/Screen_Title.h"
#include "Menu/Screens/Front/Screen_Settings.h"
#include "Menu/Screens/Front/Screen_Splash.h"
#include "Network/Rankings/Achievements.h"
#include "Scripting/Support/Menu_Layout.h"
#include "Menu/Auto_Save_Icon.h"
#include "System/Command_Line_Options.h"
#include "System/Localization/Localization_Ids.h"
#include "Network/Rankings/Online_Rankings_Tessery.h"
#include "System/Master_Stream.h"

using namespace JQZ_ORVO;

namespace {

// The options reach the audio system (the base's) and the screen's gamma; the status texts come
// from the localisation, which the initial data has brought by the time the save exists.
class Game_Save_Host final : public Save_Host {
public:
    void Apply_Gamma(float setting) override { ::Apply_Gamma(setting); }
    String Get_Text(u32 tag_id) override { return String(L10n::Tag_DB::Get_Text(tag_id, true)); }
};

} // namespace

bool Boot_Starts_Game_Directly() { return Has_Startup_Level_Switch(); }

void Create_Menu_Auto_Save_Icon(Owner_Ptr<Auto_Save_Icon>& out)
{
    out.Reset();
    Menu_Manager* manager = Get_Menu_Manager();
    JQZ_Ombrelite_Jul_2007::Level* level =
        manager ? manager->Get_Layer_Level(Menu_Manager::First_View + Menu_Manager::Layer_Count - 1) : nullptr;
    Ref_Ptr<JQZ_Ombrelite_Jul_2007::Stream> stream = Get_Master_Stream();
    if (level == nullptr || !level->m_minidex || !stream || !stream->Get_When_Ready())
        return;
    Create_Auto_Save_Icon(out, *stream, *level->m_minidex);
    // The icon's quads are made about the origin; they stand at the centre of their box.
    const Menu_Layout_Box* box = Find_Menu_Layout_Box("AutoSaveIcon", "Icon");
    if (box == nullptr)
        return;
    Mtx44 at = Mtx44::Identity();
    at.m[12] = (box->left + box->right) / 2;
    at.m[13] = (box->top + box->bottom) / 2;
    auto* icon = static_cast<Auto_Save_Icon_Impl*>(out.Get());
    for (JQZ_Ombrelite_Jul_2007::Screen_Quad* quad : {icon->Get_Inner(), icon->Get_Outer()})
        if (quad != nullptr)
            quad->Set_Transform(at);
}

Screen_Boot::Screen_Boot() : m_loading_pulse(Create_Grow_Pulse_Modifier())
{
    Create_Network_Synchronizer_Manager(m_synchronizers);
}

Screen_Boot::~Screen_Boot()
{
    m_loading_pulse = Ref_Ptr<Grow_Pulse_Modifier>();
    m_save_icon.Reset();
    m_save.Reset();
    m_save_host.Reset();
    m_synchronizers.Reset();
    m_menu_movie = Ref_Ptr<Flash_Overlay>();
}

void Screen_Boot::Enter()
{
    Menu_Screen::Enter();
    m_gui.Set_Page("InitialLoading");
    // On top again after the game it started directly has ended (quit, or the story's end and
    // its credits): there is no title below, so it comes now.
    if (m_state == Next_Requested && Boot_Starts_Game_Directly())
        m_title_asked = true;
}

void Screen_Boot::Display(float dt)
{
    Menu_Screen::Display(dt);
    if (m_state < Making_Menu_Layers || m_state > Done)
        return;
    m_gui.Draw_Text_Id("Loading", Localization_Ids::Find_String_Id("loading"), Text_Color::Default, false,
                       m_loading_pulse.Get(), 8);
    m_loading_pulse->Update(dt);
}

void Screen_Boot::Update_Post(float dt)
{
    Menu_Screen::Update_Post(dt);
    Update_Boot_State();
    if (m_title_asked) {
        m_title_asked = false;
        JQZ_LOG("Menu_Manager: the game has ended, to the title");
        Ref_Ptr<Menu_Screen> title = Create_Screen_Title();
        Set_Change_Request(Make_Push_Request(title.Get(), Screen_Change_Request::Fade_Out_In), true);
    }
    // In every state, for as long as the boot screen stands: the save it made may be writing.
    if (m_save_icon)
        m_save_icon->Step(dt);
}

void Screen_Boot::Update_Boot_State()
{
    if (m_state >= Done) {
        if (m_state == Done)
            Start_Next_Screen();
        return;
    }
    const bool done = m_boot.Update();
    Hand_Over_Menu_Movie();
    switch (m_boot.Get_State()) {
    case Boot_Sequence::Waiting_For_Stream: m_state = Waiting_For_Stream; break;
    case Boot_Sequence::Loading_Initial_Data: m_state = Loading_Initial_Data; break;
    default:
        if (m_state < Making_Menu_Layers) {
            // The texts are in: the layers, the boards by their English titles and the save.
            m_state = Making_Menu_Layers;
            if (Menu_Manager* manager = Get_Menu_Manager())
                manager->Initialize();
            Register_Leaderboards();
            if (Flash_Manager* flash = Get_Flash_Manager())
                m_menu_movie = flash->New_Overlay("menu", 1, true);
            m_save_host.Reset(new Game_Save_Host);
            Save_Setup setup;
            setup.m_host = m_save_host.Get();
            Create_Save(m_save, setup);
            Create_Menu_Auto_Save_Icon(m_save_icon);
            break;
        }
        if (m_boot.Get_State() == Boot_Sequence::Loading_Sound_Events) {
            if (m_state < Loading_Sounds && m_save) {
                const s32 save_state = m_save->Get_State();
                if (save_state != Save_State_Loading && save_state != Save_State_Saving)
                    m_save->Start_Load();
            }
            m_state = Loading_Sounds;
        } else if (done && !m_menu_movie) {
            m_state = Done;
        } else {
            m_state = Loading_Global_Data;
        }
        break;
    }
}

void Screen_Boot::Hand_Over_Menu_Movie()
{
    if (!m_menu_movie || m_menu_movie->Poll_Loading())
        return;
    if (Menu_Manager* manager = Get_Menu_Manager())
        manager->Set_Background_Movie(m_menu_movie.Get());
    m_menu_movie = Ref_Ptr<Flash_Overlay>();
}

void Screen_Boot::Start_Next_Screen()
{
    m_state = Next_Requested;
    if (Achievements* achievements = Achievements::Instance())
        achievements->Request_Stats();
    if (!Boot_Starts_Game_Directly()) {
        Ref_Ptr<Menu_Screen> splash = Create_Screen_Splash();
        Set_Change_Request(Make_Push_Request(splash.Get(), Screen_Change_Request::Fade_Out_In), true);
        return;
    }
    if (Menu_Manager* manager = Get_Menu_Manager())
        manager->Set_Controlling_Player(true, 0);
    Game_Session_Parameters params = Game_Session_Parameters::Make_Default();
    params.m_bytes[2] = 1; // a new game
    params.Set_Game_Mode(Game_Session_Parameters::Mode_Story);
    JQZ_LOG("Menu_Manager: starting a story game");
    // The switch is for tests and the benchmark: straight into the level, without the opening
    // cinematic a new story game from the menus shows. Pushed, not replacing: the boot data this
    // screen holds stay loaded under the game.
    Ref_Ptr<Menu_Screen> game(new Screen_Game(params, false));
    Set_Change_Request(Make_Push_Request(game.Get(), Screen_Change_Request::Cut), false);
}

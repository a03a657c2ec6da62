// Screen_Flash_Cinematics: loading, the music, subtitles, the end by call-out or skip.
#include "Menu/Screens/Front/Screen_Flash_Cinematics.h"

#include "Core/Log.h"
#include "Flash/Flash_Manager.h"
#include "Localization/Tag_DB.h"
#include "Menu/Menu_Navigator.h"
#include "Game/Overlay/Menu_Text_Modifiers.h"
#include "System/Audio/Sub_Category_Mixer.h"
#include "System/Localization/Localization_Ids.h"

using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace {

// Plays a movie with subtitles, then replaces itself with a follower screen or pops. Enter creates
// the movie and registers this screen for its call-outs; Update_Logic waits for loading, starts
// the music, advances the subtitles and watches for the end; Display draws the current subtitle. A
// call-out only raises an atomic flag, so leaving is decided in the logic step. Exit and the
// destructor both unregister the screen from the movie.
void Set_Music(s32 mode)
{
    if (Sub_Category_Mixer* mixer = Sub_Category_Mixer::Instance())
        mixer->Set_Music_Mode(mode, false);
}

} // namespace

// A null name becomes an empty one for the movie and the subtitles alike. The follower is held by
// reference from here on, so it stays alive while the cinematic plays.
Screen_Flash_Cinematics::Screen_Flash_Cinematics(const char* cinematic, Menu_Screen* follower)
    : m_cinematic(cinematic ? cinematic : ""), m_follower(follower),
      m_subtitles(new Subtitle_Script(cinematic ? cinematic : "")), m_loading_modifier(Create_Grow_Pulse_Modifier())
{
}

// Covers a screen destroyed without Exit: the movie is reference counted and could outlive this
// object, and would then call a handler that is gone.
Screen_Flash_Cinematics::~Screen_Flash_Cinematics()
{
    if (m_movie)
        m_movie->Set_Callback_Handler(nullptr);
}

void Screen_Flash_Cinematics::Enter()
{
    Menu_Screen::Enter();
    m_gui.Set_Page("FlashCinematic");
    Set_Music(Music_Mode_None);
    JQZ_LOG("Start loading flash cinematic.");
    if (Flash_Manager* flash = Get_Flash_Manager())
        m_movie = flash->New_Overlay(m_cinematic.C_Str(), 1, true);
    if (m_movie)
        m_movie->Set_Callback_Handler(this);
    JQZ_LOG("Finished loading flash cinematic.");
}

void Screen_Flash_Cinematics::Exit()
{
    Menu_Screen::Exit();
    if (m_movie) {
        // Exit runs between the Flash update passes: no call-out can be under way.
        m_movie->Set_Callback_Handler(nullptr);
        m_movie.Reset();
    }
}

void Screen_Flash_Cinematics::On_Flash_Call(const char* method, int, int)
{
    JQZ_LOG("Flash cinematic called an engine callback '%s'", method ? method : "");
    // The method name and the numbers do not matter, since any call-out ends the cinematic. A call
    // that arrives during loading is kept in the flag and acted on once loading is over.
    m_callback_received.store(true);
}

void Screen_Flash_Cinematics::Update_Logic(float dt, Menu_Navigator& navigator)
{
    Menu_Screen::Update_Logic(dt, navigator);
    // After Leave no further step runs, so a second change request cannot be made while the first
    // is carried out.
    if (m_left)
        return;
    if (!m_movie) {
        // Without a movie nothing would ever end the cinematic: it ends at once.
        JQZ_LOG_ERROR("Screen_Flash_Cinematics: no movie for cinematic '%s'", m_cinematic.C_Str());
        Leave();
        return;
    }
    m_loading = m_movie->Poll_Loading();
    if (m_loading) {
        const s32 id = Localization_Ids::Find_String_Id("loading");
        if (const char* text = id >= 0 ? L10n::Tag_DB::Get_Text(u32(id), true) : nullptr)
            m_gui.Draw_Text("ButtonHelp", text, Text_Color::Default, false, m_loading_modifier.Get(), 0.0f, 8, -1, 1.0f);
        m_loading_modifier->Update(dt);
        // Returning here holds back the music, the subtitle clock and the accept test until the
        // movie has loaded, so loading time does not shift the subtitles.
        return;
    }
    // The flag makes this happen once, on the first step after loading; until then the music mode
    // is the one Enter set.
    if (!m_music_started) {
        m_music_started = true;
        Set_Music(Music_Mode_Introduction);
    }
    m_subtitles->Update(dt);
    if (navigator.Accept_Pressed() || m_callback_received.load())
        Leave();
}

void Screen_Flash_Cinematics::Leave()
{
    m_left = true;
    // Leave is also called when no movie could be made, hence the test.
    if (m_movie)
        m_movie->Stop();
    if (m_follower) {
        Screen_Change_Request request = Make_Replace_Request(m_follower.Get(), "", Screen_Change_Request::Fade_Out_In);
        request.style = 1;
        Set_Change_Request(request, true);
    } else {
        Set_Change_Request(Make_Pop_Request("", Screen_Change_Request::Fade_Out_In), true);
    }
}

void Screen_Flash_Cinematics::Display(float dt)
{
    Menu_Screen::Display(dt);
    // Cleared before the early returns, so the getters report no subtitle when this call draws
    // none.
    m_shown_subtitle.Assign("");
    m_shown_alpha = 0.0f;
    const Subtitle_Script::Line* line = m_subtitles->Get_Current_Line();
    if (!line || line->text_id < 0)
        return;
    const char* text = L10n::Tag_DB::Get_Text(u32(line->text_id), true);
    if (!text)
        return;
    Text_Color colour = Text_Color::Default;
    // Scales the default colour's own alpha, so the subtitle fades with its line.
    colour.a *= m_subtitles->Get_Line_Alpha();
    m_gui.Draw_Text("Subtitle", text, colour, true, nullptr, 0.0f, 8, -1, 1.0f);
    m_shown_subtitle.Assign(text);
    m_shown_alpha = m_subtitles->Get_Line_Alpha();
}

Ref_Ptr<Menu_Screen> Create_Screen_Flash_Cinematics(const char* cinematic, Menu_Screen* follower)
{
    return Ref_Ptr<Menu_Screen>(new Screen_Flash_Cinematics(cinematic, follower));
}

// Screen_Splash: the clip plays on the video player's own clock; the notice waits for the sounds.
#include "Menu/Screens/Front/Screen_Splash.h"

#include "Audio/Audio_System.h"
#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Menu/Menu_Manager.h"
#include "Menu/Screens/Front/Screen_Title.h"
#include "System/Input/Controller.h"
#include "System/Localization/Localization_Ids.h"
#include "Video/Movie_Planes.h"
#include "Video/Movie_Player.h"

using namespace JQZ_ORVO;
namespace Video = JQZ_Ombrelite_Jul_2007;

namespace {

// Runs the splash as a small state machine that only moves forward: clip, notice, then the wait
// for the sounds before the title. Update_Logic decides when a state ends and sets the curtain's
// target, while Display eases the curtain and the notice towards what the state asks for.
// Update_Post feeds the clip's pictures to the video plane. m_video_open and m_video_finished tie
// these together, and Stop_Video is the common way out.
constexpr u32 Control_Start = 21;
constexpr u32 Control_Accept = 22;
constexpr float Notice_Seconds = 5.0f;
// The clip's picture lies in the menus' layer under the curtain (view 9).
constexpr s32 Video_View = 8;
constexpr u32 Video_Render_Slot = 6;

bool Sounds_Loading()
{
    // Without an audio system nothing counts as loading, so neither the skip nor the title is held
    // up.
    JQZ_PLAT_Audio_Oct_2004::Audio_System* audio = JQZ_PLAT_Audio_Oct_2004::Audio_System::Instance();
    return audio != nullptr && audio->Is_Loading();
}

} // namespace

Ref_Ptr<Menu_Screen> Create_Screen_Splash() { return Ref_Ptr<Menu_Screen>(new Screen_Splash); }

Screen_Splash::~Screen_Splash() { Stop_Video(); }

void Screen_Splash::Stop_Video()
{
    m_video_plane.Reset();
    // Exit and the destructor both come here, so the flag keeps an already closed movie from being
    // stopped twice.
    if (!m_video_open)
        return;
    Video::Stop_Movie();
    m_video_open = false;
}

void Screen_Splash::Enter()
{
    Menu_Screen::Enter();
    m_gui.Set_Page("Splash");
    m_state = Video;
    Open_Video();
    Create_Menu_Layer_Full_Screen_Quad(m_curtain, 9, JQZ_Core_Dec_2005::Generate_MiniMD5("BLACK"), 0.0f, 18);
    m_curtain_target = 0.0f;
    JQZ_LOG("### Screen_Splash: Enter");
}

void Screen_Splash::Exit()
{
    Menu_Screen::Exit();
    Stop_Video();
}

void Screen_Splash::Open_Video()
{
    Stop_Video();
    if (!Video::Start_Movie(Clip_Name)) {
        JQZ_LOG("Failed to open video");
        Video::Stop_Movie();
        // A clip that does not start counts as finished, so the next Update_Logic goes straight on
        // to the notice.
        m_video_finished = true;
        return;
    }
    m_video_open = true;
    m_video_plane.Reset(new Video_Plane(Video_View, Video_Render_Slot));
}

bool Screen_Splash::Skip_Pressed() const
{
    // A press made while the sounds load is ignored and not kept for later.
    if (Sounds_Loading())
        return false;
    for (s32 player = 0; player < 4; ++player)
        if (Game_Controller* controller = Get_Start_Screen_Controls(player))
            if (controller->Was_Pressed(Control_Start) || controller->Was_Pressed(Control_Accept))
                return true;
    return false;
}

void Screen_Splash::Update_Logic(float dt, Menu_Navigator& navigator)
{
    Menu_Screen::Update_Logic(dt, navigator);
    // Each case returns, so one skip moves at most one state: from the clip it leads to the
    // notice, not past it.
    const bool skip = m_state != Leaving && Skip_Pressed();
    switch (m_state) {
    case Video:
        m_video_time += dt;
        if (m_video_open)
            m_video_finished = Video::Movie_Finished();
        if (!m_video_finished && !skip)
            return;
        // A skipped clip is paused and stays open until Exit, so its picture remains under the
        // curtain while that closes.
        if (!m_video_finished && m_video_open)
            Video::Pause_Movie();
        m_curtain_target = 1.0f;
        m_state = Notice;
        return;
    case Notice:
        m_notice_time += dt;
        if (m_notice_time > Notice_Seconds || skip)
            m_state = Leaving;
        return;
    case Leaving:
        // The request check keeps a second title screen from being created while the first request
        // is pending.
        if (Sounds_Loading() || Has_Change_Request())
            return;
        {
            Screen_Change_Request request = Make_Replace_Request(Create_Screen_Title().Get(), "",
                                                                 Screen_Change_Request::Fade_Out_In);
            request.style = 1;
            Set_Change_Request(request, true);
        }
        return;
    }
}

void Screen_Splash::Display(float dt)
{
    Menu_Screen::Display(dt);
    if (m_curtain) {
        const float alpha = m_curtain->Get_Alpha();
        // A fixed step per call, independent of dt: from 0 towards 1 the alpha goes 0.1, 0.19,
        // 0.271.
        m_curtain->Set_Alpha(alpha + (m_curtain_target - alpha) * 0.1f);
    }
    const float notice_target = m_state == Notice ? 1.0f : 0.0f;
    m_notice_alpha += (notice_target - m_notice_alpha) * 0.1f;
    if (m_notice_alpha > 0.0f) {
        Text_Color colour = Text_Color::Default;
        colour.a *= m_notice_alpha;
        m_gui.Draw_Text_Id("AutosaveMessage", Localization_Ids::Find_String_Id("save_game_autosave"), colour, true,
                           nullptr, 10);
    }
}

// The tests run left to right, so Update_Movie is not called once the clip is closed or finished.
void Screen_Splash::Update_Post(float)
{
    // The clip's own picture size is copied, whatever it is: the planes take it.
    if (m_video_open && !m_video_finished && Video::Update_Movie() && m_video_plane)
        m_video_plane->Show_Picture();
}

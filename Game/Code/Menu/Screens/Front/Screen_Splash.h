// Screen_Splash: the splash clip, then the auto-save notice, then the title.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Menu/Menu_Screen.h"
#include "Flash/Video_Plane.h"
#include "Scenery/Screen_Quad.h"

/// Plays the splash clip (start or accept skips it once the sounds are in), shows the auto-save
/// notice for five seconds (skippable), and once the sounds have loaded replaces itself with the
/// title. Holds an invitation back for the title.
class Screen_Splash : public Menu_Screen {
public:
    /// 0 the clip, 1 the auto-save notice, 3 waiting for the sounds before the title.
    enum State : JQZ_ORVO::s32 { Video = 0, Notice = 1, Leaving = 3 };
    /// The clip, in the working folder.
    static constexpr const char* Clip_Name = "Kez_sphere_HD_5994_6sec.ogv";

    Screen_Splash() = default;
    ~Screen_Splash() override;
    /// An invitation (1) stays pending for the title; others pop as the base does not.
    JQZ_ORVO::s32 Handle_Menu_Exception(JQZ_ORVO::u32 code) override { return code == 1 ? 1 : 0; }
    const char* Get_Name() const override { return "Screen_Splash"; }
    void Enter() override;
    void Exit() override;
    void Update_Logic(float dt, Menu_Navigator& navigator) override;
    /// The curtain and the notice fade 10% of the way to their targets each step.
    void Display(float dt) override;
    /// Copies a new picture of the clip into the video planes, which show it under the curtain.
    void Update_Post(float dt) override;

    State Get_State() const { return m_state; }
    bool Is_Video_Finished() const { return m_video_finished; }
    float Get_Notice_Alpha() const { return m_notice_alpha; }

private:
    void Open_Video();
    bool Skip_Pressed() const;
    void Stop_Video();

    State m_state = Video;
    float m_video_time = 0.0f;
    float m_notice_time = 0.0f;
    float m_notice_alpha = 0.0f;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad> m_curtain;
    float m_curtain_target = 0.0f;
    bool m_video_finished = false;
    bool m_video_open = false;
    JQZ_ORVO::Owner_Ptr<Video_Plane> m_video_plane;
};

JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Splash();

// Screen_Flash_Cinematics: plays a cinematic movie with its subtitles, then hands over to the
// screen that follows.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Flash/Flash_Overlay.h"
#include "Menu/Menu_Screen.h"
#include "Menu/Screens/Front/Subtitle_Script.h"
#include "String/String.h"

#include <atomic>

class Grow_Pulse_Modifier;

/// The cinematic name names both the movie and "subtitles.<name>.lua". The movie ends the
/// cinematic by any call-out; accept skips it once the movie has loaded.
class Screen_Flash_Cinematics final : public Menu_Screen, public Flash_Callback_Handler {
public:
    Screen_Flash_Cinematics(const char* cinematic, Menu_Screen* follower);
    ~Screen_Flash_Cinematics() override;

    const char* Get_Name() const override { return "Screen_Flash_Cinematics"; }
    bool Is_Overlay() const override { return false; }
    void Enter() override;
    void Exit() override;
    void Update_Logic(float dt, Menu_Navigator& navigator) override;
    void Display(float dt) override;
    /// Arrives on the Flash update thread: logged, and read by the next logic step.
    void On_Flash_Call(const char* method, int a, int b) override;

    const Subtitle_Script& Get_Subtitles() const { return *m_subtitles; }
    /// The subtitle text the last Display drew, and its alpha ("" and 0 when none).
    const JQZ_ORVO::String& Get_Shown_Subtitle() const { return m_shown_subtitle; }
    float Get_Shown_Subtitle_Alpha() const { return m_shown_alpha; }
    /// The screen that replaces this one when the cinematic ends, or null.
    const Menu_Screen* Get_Follower() const { return m_follower.Get(); }
    /// The movie is still loading (the loading text shows).
    bool Is_Loading() const { return m_loading; }

private:
    void Leave();

    std::atomic<bool> m_callback_received{false};
    bool m_music_started = false;
    JQZ_ORVO::String m_cinematic;
    JQZ_ORVO::Ref_Ptr<Flash_Overlay> m_movie;
    JQZ_ORVO::Ref_Ptr<Menu_Screen> m_follower;
    JQZ_ORVO::Owner_Ptr<Subtitle_Script> m_subtitles;
    JQZ_ORVO::Ref_Ptr<Grow_Pulse_Modifier> m_loading_modifier;
    bool m_loading = true;
    bool m_left = false;
    JQZ_ORVO::String m_shown_subtitle;
    float m_shown_alpha = 0.0f;
};

/// A new cinematic screen; follower (or none) replaces it when the cinematic ends.
JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Flash_Cinematics(const char* cinematic, Menu_Screen* follower);

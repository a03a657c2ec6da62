// Bullet_Hit_Flash: short flashes around the player on the side a bullet touched it, in its flow
// colour, with a sound that fades over a second.
#pragma once

#include "Audio/Audio_Event_Control.h"
#include "Base/Types.h"
#include "K_Olva/Mtx44.h"
#include "K_Olva/Vec2.h"

/// A value that fades in to its peak, holds, and fades out to its end; N components share the times.
template <JQZ_ORVO::u32 N>
struct In_Hold_Out_Fader {
    enum State : JQZ_ORVO::u32 { idle = 0, fade_in = 1, hold = 2, fade_out = 3 };
    float start[N] = {};
    float end[N] = {};
    float peak[N] = {};
    float current[N] = {};
    float hold_time = 0.0f;
    float in_time = 0.0f;
    float out_time = 0.0f;
    JQZ_ORVO::u32 state = idle;
    float state_time = 0.0f;

    /// Advances by dt; true when it has just gone idle.
    bool Update(float dt);
};

/// One flash: its fade, direction and the placement and colour it was given last.
struct Hit_Flash_Instance {
    JQZ_ORVO::Vec2 direction = {0.0f, 0.0f};
    float angle = 0.0f;
    float animation_time = 0.0f; ///< where its animation started, 0 to 1 of the length
    In_Hold_Out_Fader<1> fade;
    JQZ_ORVO::Mtx44 world = JQZ_ORVO::Mtx44::Identity();
    float multiply[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    bool shown = false;

    bool Is_Active() const { return fade.state != In_Hold_Out_Fader<1>::idle; }
    void Start(const JQZ_ORVO::Vec2& u, float animation_start);
    void Refresh();
    /// Places and tints the flash; true when it has just ended.
    bool Update(float dt, const JQZ_ORVO::Vec2& position, float scale, const float colour[3]);
};

class Bullet_Hit_Flash {
public:
    static constexpr JQZ_ORVO::u32 max_flashes = 8;
    static constexpr JQZ_ORVO::s32 sound_event = 75;
    static constexpr float default_scale = 1.1f;
    /// Hits within about 25.8 degrees of a flash refresh it.
    static constexpr float same_side_cosine = 0.9f;

    Bullet_Hit_Flash();
    virtual ~Bullet_Hit_Flash();
    Bullet_Hit_Flash(const Bullet_Hit_Flash&) = delete;
    Bullet_Hit_Flash& operator=(const Bullet_Hit_Flash&) = delete;

    virtual void Set_Position(float x, float y) { m_position = {x, y}; }
    /// A bullet touched the player at point.
    virtual void Trigger(const JQZ_ORVO::Vec2& point);
    virtual void Update(float dt);
    virtual bool Has_Flashes() const { return true; }
    virtual void Set_Scale(float s) { m_scale = s; }
    virtual void Set_Relative_Scale(float r) { m_scale = r * default_scale; }
    /// The first colour is taken at once; later ones fade in over 0.1 s.
    virtual void Set_Color(float r, float g, float b);

    const Hit_Flash_Instance& Get_Flash(JQZ_ORVO::u32 i) const { return m_flashes[i]; }
    JQZ_ORVO::u32 Get_Active_Count() const;
    const float* Get_Color() const { return m_color.current; }
    float Get_Sound_Volume() const { return m_volume; }
    float Get_Scale() const { return m_scale; }

private:
    bool m_first_color = true;
    Hit_Flash_Instance m_flashes[max_flashes];
    JQZ_ORVO::Vec2 m_position = {0.0f, 0.0f};
    float m_scale = default_scale;
    In_Hold_Out_Fader<3> m_color;
    float m_volume = 0.0f;
    JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control m_sound;
};

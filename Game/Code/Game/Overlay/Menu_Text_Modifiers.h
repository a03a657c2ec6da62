// The menus' character modifiers: list lines, gold pulse, growing pulse, wave and typewriter.
#pragma once

#include "Containers/Ref_Counted.h"
#include "Render/Font_Object.h"

/// A modifier the screens step once per step.
class Menu_Text_Modifier : public JQZ_Ombrelite_Jul_2007::Character_Modifier {
public:
    virtual void Update(float dt) = 0;
    virtual void Reset() {}
};

/// A modifier that follows the state of a list line.
class Menu_List_Modifier : public Menu_Text_Modifier {
public:
    virtual void Set_State(bool enabled, bool active, bool selected) = 0;
};

/// The one-second pulse between 0 and 1 that starts at 0.5.
float Menu_Pulse(float t);

/// Scales a glyph quad by (sx, sy) about the middle of its first and fourth corners (x) and a
/// point 0.28 of the way up the text block (y).
void Scale_Glyph_Quad(JQZ_ORVO::Vec2 corners[4], const float rect[4], float sx, float sy);

/// Highlights the selected line of a list or a popup option.
class List_Entry_Modifier final : public Menu_List_Modifier {
public:
    void Modify(JQZ_ORVO::u32 code, JQZ_ORVO::Vec2 corners[4], float colour[4], JQZ_ORVO::u32 index,
                JQZ_ORVO::s32 word_chars, const float rect[4]) override;
    void Update(float dt) override;
    void Set_State(bool enabled, bool active, bool selected) override;
    float Get_Highlight() const { return m_highlight; }

private:
    bool m_enabled = false;
    bool m_active = false;
    bool m_selected = false;
    float m_time = 0.0f;
    float m_highlight = 0.0f;
    float m_rate = 0.0f;
};

/// A gold pulse, a little larger than the text.
class Pulse_Modifier final : public Menu_Text_Modifier {
public:
    void Modify(JQZ_ORVO::u32 code, JQZ_ORVO::Vec2 corners[4], float colour[4], JQZ_ORVO::u32 index,
                JQZ_ORVO::s32 word_chars, const float rect[4]) override;
    void Update(float dt) override { m_time += dt; }
    void Reset() override { m_time = 0.0f; }

private:
    float m_time = 0.0f;
};

/// A text that grows in over half a second and then breathes.
class Grow_Pulse_Modifier final : public Menu_Text_Modifier {
public:
    void Modify(JQZ_ORVO::u32 code, JQZ_ORVO::Vec2 corners[4], float colour[4], JQZ_ORVO::u32 index,
                JQZ_ORVO::s32 word_chars, const float rect[4]) override;
    void Update(float dt) override { m_time += dt; }
    void Reset() override { m_time = 0.0f; }

private:
    float m_time = 0.0f;
};

/// A swell that sweeps across a gold text at 7 characters a second and repeats.
class Wave_Modifier final : public Menu_Text_Modifier {
public:
    void Modify(JQZ_ORVO::u32 code, JQZ_ORVO::Vec2 corners[4], float colour[4], JQZ_ORVO::u32 index,
                JQZ_ORVO::s32 word_chars, const float rect[4]) override;
    void Update(float dt) override;

private:
    float m_position = 0.0f;
    float m_delay = 0.9f;
};

/// Reveals a text up to a position, fading the last 14 characters in.
class Typewriter_Modifier final : public Menu_Text_Modifier {
public:
    void Modify(JQZ_ORVO::u32 code, JQZ_ORVO::Vec2 corners[4], float colour[4], JQZ_ORVO::u32 index,
                JQZ_ORVO::s32 word_chars, const float rect[4]) override;
    void Update(float) override {}
    void Reset() override { m_position = 0.0f; }
    void Set_Position(float position) { m_position = position; }

private:
    float m_position = 0.0f;
};

JQZ_ORVO::Ref_Ptr<List_Entry_Modifier> Create_List_Entry_Modifier();
JQZ_ORVO::Ref_Ptr<Pulse_Modifier> Create_Pulse_Modifier();
JQZ_ORVO::Ref_Ptr<Grow_Pulse_Modifier> Create_Grow_Pulse_Modifier();
JQZ_ORVO::Ref_Ptr<Wave_Modifier> Create_Wave_Modifier();
JQZ_ORVO::Ref_Ptr<Typewriter_Modifier> Create_Typewriter_Modifier();

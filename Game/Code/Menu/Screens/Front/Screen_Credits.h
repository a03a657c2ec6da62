// Screen_Credits: the scrolling credits, from the options or after the story's ending.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Menu/Menu_Screen.h"
#include "Scenery/Screen_Quad.h"
#include "String/String.h"

#include <vector>

namespace JQZ_Pivrex_Sep_2002 {
class Keyboard;
}

/// One line of the credits: a header, a small header, or one or two columns.
struct Credit_Line {
    bool header = false;
    bool small_header = false;
    JQZ_ORVO::String columns[2];
    JQZ_ORVO::s32 column_count = 0;
};

/// Reads one line's markers ("##HEADER##", "##HEADERSMALL##", "##TAB##"); text before a header
/// marker is dropped, columns past the second are dropped.
Credit_Line Parse_Credit_Line(const char* begin, const char* end);
/// Splits text at each "\n" into lines.
std::vector<Credit_Line> Parse_Credits(const char* text);
/// The lines the screen scrolls: the English credits blocks in order, with the gaps between them.
std::vector<Credit_Line> Assemble_Credits();

class Screen_Credits : public Menu_Screen {
public:
    /// 0 from the in-game options, 1 from the main menu's options, 2 after the ending.
    explicit Screen_Credits(JQZ_ORVO::s32 mode);
    ~Screen_Credits() override;
    const char* Get_Name() const override { return "Screen_Credits"; }
    void Enter() override;
    void Exit() override;
    void Update_Logic(float dt, Menu_Navigator& navigator) override;
    void Display(float dt) override;

    float Get_Position() const { return m_position; }
    float Get_Speed() const { return m_speed; }
    const std::vector<Credit_Line>& Get_Lines() const { return m_lines; }

private:
    void Leave();

    float m_position = -1.05f;
    float m_speed = 0.08f;
    JQZ_ORVO::s32 m_mode;
    std::vector<Credit_Line> m_lines;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad> m_black;
    JQZ_ORVO::Owner_Ptr<JQZ_Pivrex_Sep_2002::Keyboard> m_keyboard;
};

JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Credits(JQZ_ORVO::s32 mode);

// Viewport_Ref: an entity's counted hold on a screen-tested box, shared by the members of a group.
#pragma once

#include "BV/AA_Box_2D.h"
#include "Base/Types.h"
#include "Containers/Ref_Counted.h"

/// A screen-tested box and the flags of the last test (the viewport checker's view object).
struct Entity_View {
    JQZ_ORVO::AA_Box_2D m_box; ///< world box
    JQZ_ORVO::u8 m_entered;    ///< came inside during the last test
    JQZ_ORVO::u8 m_exited;     ///< went outside during the last test
    JQZ_ORVO::u8 m_inside;     ///< inside after the last test
    JQZ_ORVO::u8 m_second_view; ///< found through the second window
};

/// Hands out and takes back view objects (the level's viewport checker).
class Entity_View_Source {
public:
    virtual ~Entity_View_Source() = default;
    /// A view object with its flags cleared and the box given.
    virtual Entity_View* Add_View(const JQZ_ORVO::AA_Box_2D& box) = 0;
    /// Gives the view object back.
    virtual void Remove_View(Entity_View* view) = 0;
};

/// Screen states an entity keeps with its reference.
enum Screen_State : JQZ_ORVO::s32 { screen_untested = 0, screen_on = 1, screen_off = 2 };

/// A counted view object; the last reference gives it back to its source.
class Viewport_Ref : public JQZ_ORVO::Ref_Counted {
public:
    /// Takes a view object for box from source (null: a private one that is never tested).
    Viewport_Ref(const JQZ_ORVO::AA_Box_2D& box, Entity_View_Source* source);
    ~Viewport_Ref() override;

    /// True (state 1) when the view reports entered, or inside while the state is not 1.
    bool Check_Entered(JQZ_ORVO::s32& screen_state) const;
    /// True (state 2) when the view reports exited, or not inside while the state is 1.
    bool Check_Exited(JQZ_ORVO::s32& screen_state) const;
    /// The view object's box.
    void Get_Box(JQZ_ORVO::AA_Box_2D& out) const { out = m_view->m_box; }
    /// Replaces the view object's box.
    void Set_Box(const JQZ_ORVO::AA_Box_2D& box) { m_view->m_box = box; }
    /// Moves the box, keeping its size.
    void Offset_Box(float dx, float dy);
    /// The view object.
    Entity_View* Get_View() const { return m_view; }

private:
    Entity_View_Source* m_source;
    Entity_View* m_view;
    Entity_View m_private = {}; // used without a source
};

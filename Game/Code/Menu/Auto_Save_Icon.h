// The auto-save icon: two screen quads laid out by the menu layout box "Icon" of "AutoSaveIcon".
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Scenery/Screen_Quad.h"

namespace JQZ_Ombrelite_Jul_2007 {
class Minidex;
class Stream;
}

/// The indicator that belongs to saving; stepped once per menu update.
class Auto_Save_Icon {
public:
    virtual ~Auto_Save_Icon() = default;
    /// The icon's one operation: it leaves both quads hidden.
    virtual void Step(float dt) = 0;
};

/// The icon: its inner and outer quads, sized by the layout box.
class Auto_Save_Icon_Impl final : public Auto_Save_Icon {
public:
    /// Finds the box and makes the quads, fully transparent.
    Auto_Save_Icon_Impl(JQZ_Ombrelite_Jul_2007::Stream& stream, JQZ_Ombrelite_Jul_2007::Minidex& minidex);
    ~Auto_Save_Icon_Impl() override;
    void Step(float dt) override;

    /// The inner quad ("SAVE_ICON_INNER"), or null without the layout box.
    JQZ_Ombrelite_Jul_2007::Screen_Quad* Get_Inner() const { return m_inner.Get(); }
    /// The outer quad ("SAVE_ICON_OUTER"), or null without the layout box.
    JQZ_Ombrelite_Jul_2007::Screen_Quad* Get_Outer() const { return m_outer.Get(); }

private:
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad> m_inner;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad> m_outer;
};

/// Creates the icon's quads over stream (the master stream) in minidex (the menus' top layer),
/// sized by the layout box. Without the box it logs an error and has no quads.
void Create_Auto_Save_Icon(JQZ_ORVO::Owner_Ptr<Auto_Save_Icon>& out, JQZ_Ombrelite_Jul_2007::Stream& stream,
                           JQZ_Ombrelite_Jul_2007::Minidex& minidex);

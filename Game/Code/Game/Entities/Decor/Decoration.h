// Decoration: the base of every decoration kind: its spawn record and the screen box of its area.
#pragma once

#include "BV/AA_Box_2D.h"
#include "Game/Entities/Decor/Decoration_Manager.h"
#include "Game/Entities/Core/Viewport_Ref.h"

/// A level decoration; kinds override the activation and, where they have them, area and position.
class Decoration {
public:
    explicit Decoration(const Decoration_Def& def);
    virtual ~Decoration();
    Decoration(const Decoration&) = delete;
    Decoration& operator=(const Decoration&) = delete;

    virtual void Activate() {}
    virtual void Deactivate() {}
    virtual bool Is_Active() const { return false; }
    /// The area {x0, y0, x1, y1}; kinds without one leave out untouched.
    virtual JQZ_ORVO::AA_Box_2D& Get_Area(JQZ_ORVO::AA_Box_2D& out) const { return out; }
    /// The spawn position unless the kind moves.
    virtual JQZ_ORVO::Vec3& Get_Position(JQZ_ORVO::Vec3& out) const;
    /// The kind's own part of the manager's step (after activation).
    virtual void Step(float /*dt*/, const float* /*positions*/, JQZ_ORVO::u32 /*count*/, const float* /*camera*/) {}
    /// False for kinds without an area (activation type 4 then never activates them).
    virtual bool Has_Area() const { return false; }

    const Decoration_Def& Get_Def() const { return m_def; }
    JQZ_ORVO::s32 Get_Kind() const { return m_def.kind; }
    /// An active-area decoration takes its screen box from source (the manager hands its level's
    /// when it spawns the decoration); other activation types take none.
    void Watch_Area(Entity_View_Source* source);
    /// The screen box of an active-area decoration (null for other activation types).
    Entity_View* Get_View() const { return m_view; }
    /// True when the view object was inside the windows at the last viewport test.
    bool Is_On_Screen() const { return m_view != nullptr && m_view->m_inside != 0; }
    void Set_Activation_Type(JQZ_ORVO::s32 type) { m_def.activation_type = type; }

protected:
    Decoration_Def m_def;

private:
    Entity_View_Source* m_view_source = nullptr;
    Entity_View* m_view = nullptr;
};

/// The area {x - w/2, y - h/2, x + w/2, y + h/2} of def's position and box size.
JQZ_ORVO::AA_Box_2D Decoration_Area(const Decoration_Def& def);
/// (rand() mod 16384) / 16384 from the runtime generator's sequence, kept for decorations.
float Decoration_Unit_Rand();
/// Restarts that sequence (a run starts with seed 1).
void Seed_Decoration_Rand(JQZ_ORVO::u32 seed);
/// The id's name for messages ("<unknown>" when the registry has none).
const char* Decoration_Id_Name(JQZ_ORVO::u32 id);

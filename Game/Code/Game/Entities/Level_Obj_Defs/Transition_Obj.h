// Transition_Obj: a portal or door through which players leave and enter levels.
#pragma once

#include "Base/Types.h"

/// What level flow reads and sets of a transition object (entity type 15).
class Transition_Obj {
public:
    /// States that level flow sets or waits for.
    enum State : JQZ_ORVO::s32 { state_closing = 5, state_open = 6, state_entering = 7 };
    /// Bit 0 of the flags: a transition is using the object.
    static constexpr JQZ_ORVO::u32 flag_in_use = 1u;

    /// Registers the object for Find_Transition_Object while it lives.
    explicit Transition_Obj(JQZ_ORVO::u32 item_id);
    virtual ~Transition_Obj();
    Transition_Obj(const Transition_Obj&) = delete;
    Transition_Obj& operator=(const Transition_Obj&) = delete;

    JQZ_ORVO::u32 Get_Item_Id() const { return m_item_id; }
    float m_x = 0.0f;
    float m_y = 0.0f;
    /// It faces the positive x direction.
    bool m_faces_positive = true;
    JQZ_ORVO::s32 m_state = 0;
    JQZ_ORVO::u32 m_flags = 0;
    /// The point beside it to which arriving players walk.
    float m_walk_in_x = 0.0f;
    float m_walk_in_y = 0.0f;

private:
    JQZ_ORVO::u32 m_item_id;
};

/// The living transition object with that item id, null when none (item id 0 names none).
Transition_Obj* Find_Transition_Object(JQZ_ORVO::u32 item_id);

// Viewport_Checker: which of the level's objects are on screen, and which just came or went.
#pragma once

#include "Base/Types.h"
#include "Containers/Non_Copyable.h"

/// A 2-D box in world units.
struct View_Box {
    float m_min_x;
    float m_min_y;
    float m_max_x;
    float m_max_y;
};

/// One tracked object: its box and the flags of the last update.
struct View_Object {
    View_Box m_box;
    JQZ_ORVO::u8 m_entered;     ///< came inside during the last update
    JQZ_ORVO::u8 m_exited;      ///< went outside during the last update
    JQZ_ORVO::u8 m_inside;      ///< inside after the last update
    JQZ_ORVO::u8 m_second_view; ///< was outside the first window and tested against the second
    JQZ_ORVO::u32 m_reserved;   ///< keeps the object at its stored size
};
static_assert(sizeof(View_Object) == 24, "a view object is 24 bytes");

/// A fixed pool of view objects, updated against one or two windows per gameplay step.
class Viewport_Checker : private JQZ_ORVO::Non_Copyable {
public:
    static constexpr JQZ_ORVO::u32 max_objects = 1024;

    Viewport_Checker();
    ~Viewport_Checker();

    /// Takes a free object with its entered, exited and inside flags cleared; the caller writes
    /// the box. Null (with an error line) when all objects are in use.
    View_Object* Add();
    /// Add, then the box.
    View_Object* Add_Copy(const View_Box& box);
    /// Returns the object to the pool.
    void Remove(View_Object* object);
    /// Returns every object in use, in pool order.
    void Remove_All();
    /// Sets every object's flags against window_plr1 and, for objects outside it, second_window
    /// (null outside co-op). Edges that only touch do not overlap.
    void Update(const View_Box& window_plr1, const View_Box* second_window);

    /// Objects in use.
    JQZ_ORVO::u32 Get_Count() const { return m_count; }

private:
    // A free object holds the index of the next free one in its first word.
    static constexpr JQZ_ORVO::u32 no_object = 0xFFFFFFFFu;

    JQZ_ORVO::u32 Index_Of(const View_Object* object) const;
    JQZ_ORVO::u32 Next_Free(JQZ_ORVO::u32 index) const;
    void Set_Next_Free(JQZ_ORVO::u32 index, JQZ_ORVO::u32 next);

    View_Object m_view_objects[max_objects];
    JQZ_ORVO::u32 m_free_head;
    JQZ_ORVO::u32 m_count;
    JQZ_ORVO::u32 m_in_use[max_objects / 32 + 1];
};

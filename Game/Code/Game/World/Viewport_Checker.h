// Viewport_Checker: which of the level's objects are on screen, and which just came or went.
#pragma once

#include "BV/AA_Box_2D.h"
#include "Base/Types.h"
#include "Containers/Non_Copyable.h"
#include "Game/Entities/Core/Viewport_Ref.h"

class Entity_State_Recorder;

/// A 2-D box in world units: min x, min y, max x, max y.
using View_Box = JQZ_ORVO::AA_Box_2D;
/// One tracked object: its box and the flags of the last update (entered, exited, inside,
/// second view).
using View_Object = Entity_View;

/// A fixed pool of view objects, updated against one or two windows per gameplay step.
class Viewport_Checker : public Entity_View_Source, private JQZ_ORVO::Non_Copyable {
public:
    static constexpr JQZ_ORVO::u32 max_objects = 1024;

    Viewport_Checker();
    ~Viewport_Checker() override;

    /// Takes a free object with its entered, exited and inside flags cleared; the caller writes
    /// the box. Null (with an error line) when all objects are in use.
    View_Object* Add();
    /// Add, then the box.
    View_Object* Add_Copy(const View_Box& box);
    /// Returns the object to the pool; one that is not in use is ignored (with an error line).
    void Remove(View_Object* object);
    /// Returns every object in use, in pool order.
    void Remove_All();
    /// Sets every object's flags against window_plr1 and, for objects outside it, second_window
    /// (null outside co-op). Edges that only touch do not overlap.
    void Update(const View_Box& window_plr1, const View_Box* second_window);

    /// The entities' view objects come from the pool.
    Entity_View* Add_View(const View_Box& box) override { return Add_Copy(box); }
    void Remove_View(Entity_View* view) override { Remove(view); }

    /// Objects in use.
    JQZ_ORVO::u32 Get_Count() const { return m_count; }
    /// Offers the objects in use (index, box and flags) to recorder under owner_id (the step hash).
    void Record_State(Entity_State_Recorder& recorder, JQZ_ORVO::u32 owner_id) const;

private:
    // A free object holds the index of the next free one in its first word.
    static constexpr JQZ_ORVO::u32 no_object = 0xFFFFFFFFu;

    JQZ_ORVO::u32 Next_Free(JQZ_ORVO::u32 index) const;
    void Set_Next_Free(JQZ_ORVO::u32 index, JQZ_ORVO::u32 next);

    View_Object m_view_objects[max_objects];
    JQZ_ORVO::u32 m_free_head;
    JQZ_ORVO::u32 m_count;
    JQZ_ORVO::u32 m_in_use[max_objects / 32 + 1];
};

// Object sources and processors: how a view's collection pass reaches every render object.
#pragma once

#include "Containers/Ref_Counted.h"
#include "K_Olva/Vec3.h"
#include "Visibility/Space_Partition.h"

namespace JQZ_Ombrelite_Jul_2007 {

struct View_Setup;

/// The renderer's receiver of collected objects (the object sorter); each object is filed with a
/// sort key. Counted, though those on the stack (tests, collectors) are never referenced.
class Tridex_Object_Processor : public JQZ_ORVO::Ref_Counted {
public:
    ~Tridex_Object_Processor() override = default;
    /// Takes object with the z of position (three or four floats) as its key.
    virtual void Add_With_Position(Tridex_Object* object, const float* position) { (void)position; Add(object); }
    /// Takes one object collected for the current view (key: its world translation's z).
    virtual void Add(Tridex_Object* object) = 0;
    /// Add_With_Position for each non-null object of [first, end), position records 16 bytes apart.
    virtual void Add_Range_With_Positions(Tridex_Object* const* first, Tridex_Object* const* end,
                                          const float* positions)
    {
        for (; first != end; ++first, positions += 4)
            if (*first)
                Add_With_Position(*first, positions);
    }
    /// Add for each non-null object of [first, end).
    virtual void Add_Range(Tridex_Object* const* first, Tridex_Object* const* end)
    {
        for (; first != end; ++first)
            if (*first)
                Add(*first);
    }
    /// Takes object with key 0 into render slot (mesh batches); Add where there are no slots.
    virtual void Add_To_Slot(Tridex_Object* object, JQZ_ORVO::u32 slot) { (void)slot; Add(object); }
    /// The view whose objects follow (stored only).
    virtual void Set_View_Setup(const View_Setup* view) { (void)view; }
    /// Hooks without an effect here.
    virtual void Hook_A() {}
    virtual void Hook_B() {}
    /// The view's layer mask (not read here).
    virtual void Set_Layer_Mask(JQZ_ORVO::u32 mask) { (void)mask; }
};

/// A self-drawing node that submits its own objects when found.
class Tridex_Drawable {
public:
    /// Hands the node's objects for view to processor.
    virtual void Submit(const View_Setup& view, Tridex_Object_Processor& processor) = 0;
    /// The world box.
    virtual void Get_Bounds(AA_Box& out) const = 0;
    /// The centre.
    virtual void Get_Center(JQZ_ORVO::Vec3& out) const = 0;
    virtual ~Tridex_Drawable() = default;
};

/// A place render objects come from, asked once per view.
class Tridex_Object_Source : public JQZ_ORVO::Ref_Counted {
public:
    /// Per-frame update; the base does nothing.
    virtual void Update(float dt);
    /// A hook without arguments; nothing in every source here.
    virtual void Hook();
    /// A hook with one argument; nothing in the scenes (the minidex forwards it).
    virtual void Hook(JQZ_ORVO::u32 value);
    /// Hands every object view can see to processor.
    virtual void Process(const View_Setup& view, Tridex_Object_Processor& processor) = 0;
};

} // namespace JQZ_Ombrelite_Jul_2007

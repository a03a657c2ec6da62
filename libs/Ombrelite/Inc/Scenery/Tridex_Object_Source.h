// Object sources and processors: how a view's collection pass reaches every render object.
#pragma once

#include "Containers/Ref_Counted.h"
#include "K_Olva/Vec3.h"
#include "Visibility/Space_Partition.h"

namespace JQZ_Ombrelite_Jul_2007 {

struct View_Setup;

/// The renderer's receiver of collected objects (the object sorter).
class Tridex_Object_Processor {
public:
    virtual ~Tridex_Object_Processor() = default;
    /// Takes one object collected for the current view.
    virtual void Add(Tridex_Object* object) = 0;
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

// Space partitions: where scenes keep their objects and drawables, queried once per view.
#pragma once

#include "Containers/Ref_Counted.h"
#include "Visibility/View_Cone.h"

namespace JQZ_Ombrelite_Jul_2007 {

class Tridex_Object;
class Tridex_Drawable;

/// The box a caller gives for an item: {min x, y, z, max x, y, z}.
using Partition_Bounds = AA_Box;

/// Receives each item a query finds.
template <class T>
class Processor {
public:
    /// One item found.
    virtual void Process(T* item) = 0;
    virtual ~Processor() = default;
};

/// A partition that can only be queried.
template <class T>
class Static_Space_Partition : public JQZ_ORVO::Ref_Counted {
public:
    /// Hands every item the checker's volume may see to processor.
    virtual void Query(const Volume_Checker& checker, Processor<T>& processor) = 0;
};

/// A partition whose items move.
template <class T>
class Space_Partition : public Static_Space_Partition<T> {
public:
    /// Adds item with its box.
    virtual void Insert(const AA_Box& box, T* item) = 0;
    /// Takes item out.
    virtual void Remove(T* item) = 0;
    /// Gives item a new box.
    virtual void Move(const AA_Box& box, T* item) = 0;
};

using Object_Partition_Ref = JQZ_ORVO::Ref_Ptr<Space_Partition<Tridex_Object>>;
using Drawable_Partition_Ref = JQZ_ORVO::Ref_Ptr<Space_Partition<Tridex_Drawable>>;

/// Makes the partitions of a level's scenes.
class Space_Partition_Factory {
public:
    /// A grid for objects over bounds with cell size (may be empty).
    virtual Object_Partition_Ref Create_Object_Grid(const AA_Box& bounds, float cell_size) = 0;
    /// A partition for objects without a cell size.
    virtual Object_Partition_Ref Create_Object_Partition(const AA_Box& bounds) = 0;
    /// A grid for drawables over bounds with cell size.
    virtual Drawable_Partition_Ref Create_Drawable_Grid(const AA_Box& bounds, float cell_size) = 0;
    virtual ~Space_Partition_Factory() = default;
};

} // namespace JQZ_Ombrelite_Jul_2007

// Nested_Array: an Array of Vectors, the bucket table of the id hash maps.
#pragma once

#include "Containers/Array.h"
#include "Containers/Vector.h"

namespace JQZ_ORVO {

/// A fixed number of growable rows (one per hash bucket).
template <class T>
using Nested_Array = Array<Vector<T>>;

} // namespace JQZ_ORVO

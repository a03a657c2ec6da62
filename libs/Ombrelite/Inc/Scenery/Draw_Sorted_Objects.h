// The scene draw routine: a slot's sorted objects drawn with their shaders' passes.
#pragma once

#include "Base/Types.h"

namespace JQZ_Ombrelite_Jul_2007 {

struct Sort_Entry;
struct View_Setup;

/// Draws the objects of [first, end) for view: each run of objects that share a shader is drawn
/// pass by pass (passes whose bit is clear in pass_mask are skipped; bit i mod 32 for pass i),
/// the per-view values written once per run and each object's own values on the first pass.
/// Objects without a shader are skipped. The visibility-test flag does not change what is drawn.
void Draw_Sorted_Objects(const View_Setup& view, Sort_Entry* const* first, Sort_Entry* const* end,
                         bool visibility_test, JQZ_ORVO::u32 pass_mask);

} // namespace JQZ_Ombrelite_Jul_2007

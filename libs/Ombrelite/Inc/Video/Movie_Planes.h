// The movie's picture planes on the device: three dynamic L8 render targets that the player's planes fill.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Render/Render_Target.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// Makes "video_y" (2048 x 1024), "video_u" and "video_v" (1024 x 512): L8, dynamic, in that order.
void Create_Movie_Plane_Targets(JQZ_ORVO::Owner_Ptr<Render_Target> (&out)[3]);

/// Copies the due picture's planes (Update_Movie answered true) into "video_y", "video_u" and
/// "video_v", each clipped to its target; false when there is no picture or a target is missing
/// or cannot be locked.
bool Upload_Movie_Planes();

} // namespace JQZ_Ombrelite_Jul_2007

// The movie's picture planes on the device: three dynamic L8 render targets that the player's planes fill.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Render/Render_Target.h"

namespace JQZ_Ombrelite_Jul_2007 {

class Movie_Player;

/// Makes "video_y" (2 x 2), "video_u" and "video_v" (1 x 1): L8, dynamic, in that order; each takes
/// the size of its plane of the picture uploaded.
void Create_Movie_Plane_Targets(JQZ_ORVO::Owner_Ptr<Render_Target> (&out)[3]);

/// Copies the due picture's planes (Update_Movie answered true) into "video_y", "video_u" and
/// "video_v", each resized first to its plane's own size when it differs; false when there is no
/// picture or a target is missing, cannot be made at that size or cannot be locked.
bool Upload_Movie_Planes();
/// The same from a player of its own.
bool Upload_Movie_Planes(const Movie_Player& player);

} // namespace JQZ_Ombrelite_Jul_2007

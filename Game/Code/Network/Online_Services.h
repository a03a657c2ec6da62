// The online platform, rankings and achievements, and the online matching made by the game root.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Network/Rankings/Achievements.h"
#include "Network/Rankings/Achievements_Tessery.h"
#include "Network/Session/Online_Matching_Steam.h"
#include "Network/Online_Platform.h"
#include "Network/Rankings/Online_Rankings.h"

void Create_Online_Matching_Steam(JQZ_ORVO::Owner_Ptr<Online_Matching_Steam>& out);

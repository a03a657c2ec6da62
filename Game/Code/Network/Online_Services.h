// The online platform, rankings and achievements, and the online matching made by the game root.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Network/Achievements.h"
#include "Network/Online_Matching.h"
#include "Network/Online_Platform.h"
#include "Network/Online_Rankings.h"
#include "System/Achievements_Tessery.h"

/// Online matching with its per-step update.
class Online_Matching_Steam : public Online_Matching {
public:
    virtual void Update(float dt) = 0;
};

void Create_Online_Matching_Steam(JQZ_ORVO::Owner_Ptr<Online_Matching_Steam>& out);

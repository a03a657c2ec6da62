// The online platform, rankings and achievements, and the online matching made by the game root.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Network/Online_Matching_Steam.h"
#include "Network/Online_Platform.h"

/// The leaderboards; updated once per logic step.
class Online_Rankings {
public:
    virtual ~Online_Rankings() = default;
    virtual void Update(float dt) = 0;
};

/// The achievements.
class Achievements {
public:
    virtual ~Achievements() = default;
};

void Create_Online_Rankings(JQZ_ORVO::Owner_Ptr<Online_Rankings>& out);
void Create_Achievements(JQZ_ORVO::Owner_Ptr<Achievements>& out);
void Create_Online_Matching_Steam(JQZ_ORVO::Owner_Ptr<Online_Matching_Steam>& out);

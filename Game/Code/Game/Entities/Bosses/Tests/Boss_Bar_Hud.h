// Boss_Bar_Hud: a HUD sink for the boss tests that keeps every boss-bar call a boss makes.
#pragma once

#include "Game/Entities/Core/Level_Sinks.h"

#include <vector>

namespace Boss_Test {

class Boss_Bar_Hud : public Null_Level_Sinks {
public:
    struct Status {
        bool active;
        float health;
        float health_max;
        JQZ_ORVO::u32 name;
    };
    void Set_Boss_Status(bool active, float health, float health_max, JQZ_ORVO::u32 name) override
    {
        calls.push_back({active, health, health_max, name});
    }
    std::vector<Status> calls;
};

} // namespace Boss_Test

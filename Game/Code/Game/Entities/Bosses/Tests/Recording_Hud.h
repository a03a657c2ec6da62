// Recording_Hud: a HUD sink for the boss tests that keeps the boss-bar calls and the map markers.
#pragma once

#include "Game/Entities/Core/Level_Sinks.h"

#include <map>
#include <vector>

namespace Boss_Test {

class Recording_Hud : public Null_Level_Sinks {
public:
    struct Status {
        bool active;
        float health;
        float health_max;
        JQZ_ORVO::u32 name;
    };
    struct Marker {
        JQZ_ORVO::u32 icon;
        float x;
        float y;
    };
    void Set_Boss_Status(bool active, float health, float health_max, JQZ_ORVO::u32 name) override
    {
        calls.push_back({active, health, health_max, name});
    }
    JQZ_ORVO::s32 Add_Map_Marker(JQZ_ORVO::u32 icon, float x, float y) override
    {
        markers[m_next_marker] = {icon, x, y};
        return m_next_marker++;
    }
    void Remove_Map_Marker(JQZ_ORVO::s32 marker) override { unknown_removals += markers.erase(marker) == 1 ? 0 : 1; }

    /// The bar as the last call left it: none shown before the first call.
    Status Last() const { return calls.empty() ? Status{false, -1.0f, -1.0f, 0} : calls.back(); }

    std::vector<Status> calls;
    /// The markers shown, by id.
    std::map<JQZ_ORVO::s32, Marker> markers;
    /// Removals of a marker that was not shown.
    int unknown_removals = 0;

private:
    JQZ_ORVO::s32 m_next_marker = 7;
};

} // namespace Boss_Test

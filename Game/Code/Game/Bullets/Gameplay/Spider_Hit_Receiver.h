// Spider_Hit_Receiver: what a beam touching the spider boss's weak point reports to.
#pragma once

#include "Base/Types.h"

/// The entity (item 0x9ECCEF96, the spider's turret) that hears of beams striking the spider's weak
/// point.
class Spider_Hit_Receiver {
public:
    /// Item id of the entity that receives the reports.
    static constexpr JQZ_ORVO::u32 receiver_item = 0x9ECCEF96u;
    /// The name the spider's definition gives the collision shape of its weak point.
    static constexpr JQZ_ORVO::u32 weak_point_id = 0x6F215EE1u;

    /// A beam of damage touched the weak point, collision object col_obj_id.
    virtual void Report_Spider_Hit(float damage, JQZ_ORVO::s32 col_obj_id) = 0;

protected:
    ~Spider_Hit_Receiver() = default;
};

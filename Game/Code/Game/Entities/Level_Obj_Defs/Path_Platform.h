// Path_Platform: the moving object that "platform_normal" definitions create until platforms have
// their own class: the default platform scene, solid, carried along its path.
#pragma once

#include "Game/Entities/Level_Obj_Defs/Moving_Obj.h"

class Path_Platform : public Moving_Obj {
public:
    static constexpr JQZ_ORVO::s32 type_id = 9;

    Path_Platform(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    void Initialize() override;
};

// Path_Platform: its scene loaded with itself as the owner of the scene's collision.
#include "Game/Entities/Level_Obj_Defs/Path_Platform.h"

#include "Game/Entities/Static_Attributes.h"

using namespace JQZ_ORVO;

Path_Platform::Path_Platform(u32 obj_id, const Vec2& position, float rotation)
    : Moving_Obj(type_id, obj_id, position, rotation)
{
}

void Path_Platform::Initialize()
{
    Create_Protoscene(g_platform_default_proto_id, this);
    Moving_Obj::Initialize();
}

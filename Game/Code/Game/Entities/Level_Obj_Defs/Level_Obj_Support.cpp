// Level_Obj_Support: the co-op test, invoke posting and one-shot particles.
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"

#include "Events/Event_Manager.h"
#include "Game/Entities/Core/Entity_Events.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Level_Obj_Defs/Station_Effect.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/World/Particle_Manager.h"
#include "K_Olva/Mtx44.h"
#include "System/Game_Resources.h"

using namespace JQZ_ORVO;

namespace Level_Obj_Support {

namespace {
// Gives level objects shared helpers that reach the level's services and quietly do nothing when
// the needed one is absent. Particle helpers turn a point into a matrix, with or without an angle,
// and hand it to the particle manager; invokes go to the event manager.
Mtx44 Translation(const Vec2& position)
{
    Mtx44 m = Mtx44::Identity();
    m.m[12] = position.x;
    m.m[13] = position.y;
    return m;
}
} // namespace

bool Is_Coop(const Level_Services* level)
{
    const Player_Manager* players = Level_Players(level);
    return players != nullptr && players->Is_Coop();
}

void Post_Invoke(const Level_Services* level, u32 kind, s32 target_id, s32 target_type, s32 sender_id,
                 s32 sender_type, u32 event_id, u32 value)
{
    // The field order must match Event_Invoke. The type and event id change signedness here, so
    // receivers cast the id back to u32 before comparing.
    const Event_Invoke invoke = {kind, target_id, static_cast<u32>(target_type), sender_id, sender_type,
                                 static_cast<s32>(event_id), value};
    if (Event_Manager* events = Level_Events(level))
        events->Post(Event_Ids::invoke, &invoke, sizeof(invoke), Event_Post_Local);
}

void Fire_Particle(const Level_Services* level, u32 effect_id, const Vec2& position)
{
    // Id 0 stands for no effect, so callers can pass an unset id without testing it.
    if (effect_id == 0)
        return;
    if (Particle_Manager* particles = Level_Particles(level))
        particles->Spawn_One_Shot_Current(effect_id, Translation(position), -1);
}

void Fire_Game_Resource(const Level_Services* level, u32 resource, const Vec2& position, float angle)
{
    if (Particle_Manager* particles = Level_Particles(level))
        particles->Spawn_One_Shot_By_Resource_Current(resource, Station_Transform(position, angle), -1);
}

} // namespace Level_Obj_Support

// Level_Services: the one context through which gameplay reaches the level it runs in.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "Game/Entities/Core/Level_Sinks.h"
#include "K_Olva/Vec2.h"
#include "K_Olva/Vec3.h"

#include <cmath>

namespace JQZ_Ombrelite_Jul_2007 {
class Resource_Set;
}

class Barrage_Def_Manager;
class Boss_Base;
class Bullet_Manager;
class Collection_Tracker;
class Collision_Manager;
class Decoration_Manager;
class Decoration_Resources;
class Entity_Def_Manager;
class Entity_Factory;
class Entity_Manager;
class Entity_Variables;
class Entity_View_Source;
class Event_Manager;
class Fast_Random;
class Ingame_Camera;
class Level_Obj_Services;
class Particle_Manager;
class Physical_Particle_Manager;
class Player_Manager;
class Player_Roster;
class Protoscene_Source;
class Proto_Pool;
class Save_Game_Data;
class World_Topology;

/// What the level counts while it runs; each level starts from zero.
struct Level_Stats {
    /// Collectables of each kind placed in the level or held by its breakables, and taken.
    static constexpr JQZ_ORVO::u32 counter_count = 12;
    JQZ_ORVO::u32 collectable_total[counter_count] = {};
    JQZ_ORVO::u32 collectable_taken[counter_count] = {};
    JQZ_ORVO::u32 collectable_sum = 0;
    JQZ_ORVO::u32 vases = 0;
    JQZ_ORVO::u32 vases_broken = 0;
    /// The one boss of the level (a second boss lives on as a plain enemy).
    Boss_Base* active_boss = nullptr;

    /// The counters of one level back to zero.
    void Reset_Level_Counts()
    {
        for (JQZ_ORVO::u32 i = 0; i < counter_count; ++i)
            collectable_total[i] = collectable_taken[i] = 0;
        collectable_sum = 0;
        vases = vases_broken = 0;
    }
};

/// What gameplay asks of the session while a level runs and which changes over it.
class Level_Session {
public:
    virtual ~Level_Session() = default;
    virtual bool Is_Cutscene_Active() const = 0;
    /// The session's save data (null when there is none).
    virtual Save_Game_Data* Get_Current_Save_Data() = 0;
    /// True offline or on the machine that hosts the online game (a client left alone becomes host).
    virtual bool Is_Host_Machine() const = 0;
    /// True on the client of an online co-op game.
    virtual bool Is_Client_Machine() const = 0;
};

/// The pixels of a picture in the units of the screen: the top left corner of its top left pixel
/// and the side of a pixel (0: no pixels known).
struct Screen_Pixel_Grid {
    JQZ_ORVO::Vec2 top_left{0.0f, 0.0f};
    float size = 0.0f;

    /// The pixels' corner nearest to p; p itself without pixels.
    JQZ_ORVO::Vec2 Snap(const JQZ_ORVO::Vec2& p) const
    {
        if (!(size > 0.0f))
            return p;
        return {top_left.x + std::round((p.x - top_left.x) / size) * size,
                top_left.y - std::round((top_left.y - p.y) / size) * size};
    }
};

// Level facts and services for the kinds
/// What the kinds ask of the game that runs the level: the screen it shows, the level's resources
/// and a move to another level. The session implements it; a bare context (tests, tools) has none.
class Level_Game_Link {
public:
    virtual ~Level_Game_Link() = default;
    /// Where a point of the gameplay layer shows on screen, in pixels.
    virtual JQZ_ORVO::Vec2 Project_To_Screen(const JQZ_ORVO::Vec3& p) const = 0;
    /// Project_To_Screen as (u, v): (0, 0) the gameplay view's top left, (1, 1) its bottom right.
    virtual JQZ_ORVO::Vec2 Project_To_Screen_UV(const JQZ_ORVO::Vec3& p) const = 0;
    /// The pixels of the picture the game draws, in the units of Project_To_Screen (none where
    /// there is no picture).
    virtual Screen_Pixel_Grid Get_Screen_Pixel_Grid() const { return {}; }
    /// The set that holds the running level's resources (empty while no level is loaded).
    virtual JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Set> Get_Level_Resource_Set() const = 0;
    /// Asks for the transition to level with value, of type (a transition type).
    virtual void Request_Transition(JQZ_ORVO::u32 level, JQZ_ORVO::u32 value, JQZ_ORVO::u32 type) = 0;
};

/// The level's parts and facts. The session fills it when it builds a level and hands it to the
/// entity manager, which hands it to every entity it adds. Any part may be null (tests, tools).
struct Level_Services {
    static constexpr JQZ_ORVO::u32 camera_count = 2;

    // The level's parts (not owned).
    Particle_Manager* particles = nullptr;
    Physical_Particle_Manager* physical_particles = nullptr;
    /// The players (the game's player manager; the world sees only the roster).
    Player_Roster* players = nullptr;
    Ingame_Camera* cameras[camera_count] = {nullptr, nullptr};
    Collision_Manager* collision = nullptr;
    Bullet_Manager* bullets = nullptr;
    Event_Manager* events = nullptr;
    Decoration_Manager* decorations = nullptr;
    /// Set by the entity manager built on this context.
    Entity_Manager* entities = nullptr;
    /// Where the level's scenes come from and are placed (null while no level is loaded).
    Protoscene_Source* protoscenes = nullptr;
    /// The level's pooled scenes, which enemies take and give back (null: each makes its own).
    Proto_Pool* proto_pool = nullptr;
    /// What decorations build their scenes from (null: the scene sources' gameplay level).
    Decoration_Resources* decoration_resources = nullptr;
    Entity_View_Source* views = nullptr;
    /// The game's definitions: entities (built through factory) and barrages.
    Entity_Def_Manager* entity_defs = nullptr;
    Entity_Factory* factory = nullptr;
    Barrage_Def_Manager* barrage_defs = nullptr;
    Level_Session* session = nullptr;
    /// What level objects' trigger areas ask of the game (null: the areas do nothing).
    Level_Obj_Services* level_objects = nullptr;
    /// The game's record of the collected bits players reported (null: none kept).
    Collection_Tracker* collection = nullptr;

    // The level's facts.
    JQZ_ORVO::u32 level_id = 0;
    /// The level's group index (8: none of the world's groups).
    JQZ_ORVO::s32 level_group = 8;
    World_Topology* topology = nullptr;
    Entity_Variables* variables = nullptr;
    /// Outside a game (tools, tests) play counts as story play on one machine that hosts it.
    bool story = true;
    bool coop = false;
    /// The co-op session's shared seed, when there is one.
    bool has_session_seed = false;
    JQZ_ORVO::u32 session_seed = 0;

    // Level facts and services for the kinds
    /// The game running the level (null: a bare context, where the kinds leave the game alone).
    Level_Game_Link* game = nullptr;
    /// An arcade run is played.
    bool arcade = false;

    /// Attached spawners made in the game so far (their obj ids follow from it; never reset).
    JQZ_ORVO::u32 spawners_made = 0;

    /// The entity random generator (the entity manager's).
    Fast_Random* random = nullptr;
    Level_Stats stats;

    // Presentation, reached only through these (null: nothing shown).
    Hud_Sink* hud = nullptr;
    Score_Sink* score = nullptr;
    Screen_Effects* effects = nullptr;
    Text_Layer* text = nullptr;

    Ingame_Camera* Get_Camera(JQZ_ORVO::u32 index) const { return index < camera_count ? cameras[index] : nullptr; }
    bool Is_Cutscene_Active() const { return session != nullptr && session->Is_Cutscene_Active(); }
    Save_Game_Data* Get_Save_Data() const { return session != nullptr ? session->Get_Current_Save_Data() : nullptr; }
    bool Is_Host() const { return session == nullptr || session->Is_Host_Machine(); }
    bool Is_Client() const { return session != nullptr && session->Is_Client_Machine(); }
};

// A part of an entity's level, null when the entity belongs to none.
inline Particle_Manager* Level_Particles(const Level_Services* level) { return level != nullptr ? level->particles : nullptr; }
inline Physical_Particle_Manager* Level_Physical_Particles(const Level_Services* level)
{
    return level != nullptr ? level->physical_particles : nullptr;
}
/// Outside a level play counts as story play on one machine.
inline bool Level_Is_Story(const Level_Services* level) { return level == nullptr || level->story; }
inline bool Level_Is_Coop(const Level_Services* level) { return level != nullptr && level->coop; }
inline bool Level_Is_Cutscene_Active(const Level_Services* level) { return level != nullptr && level->Is_Cutscene_Active(); }
inline Hud_Sink* Level_Hud(const Level_Services* level) { return level != nullptr ? level->hud : nullptr; }
inline Score_Sink* Level_Score(const Level_Services* level) { return level != nullptr ? level->score : nullptr; }
inline Level_Stats* Level_Stats_Of(Level_Services* level) { return level != nullptr ? &level->stats : nullptr; }
inline Player_Roster* Level_Player_Roster(const Level_Services* level) { return level != nullptr ? level->players : nullptr; }
/// The game's event manager as the level reaches it (null outside a level).
inline Event_Manager* Level_Events(const Level_Services* level) { return level != nullptr ? level->events : nullptr; }
inline Entity_Manager* Level_Entities(const Level_Services* level) { return level != nullptr ? level->entities : nullptr; }
inline Collision_Manager* Level_Collision(const Level_Services* level) { return level != nullptr ? level->collision : nullptr; }
inline Bullet_Manager* Level_Bullets(const Level_Services* level) { return level != nullptr ? level->bullets : nullptr; }
inline Decoration_Manager* Level_Decorations(const Level_Services* level)
{
    return level != nullptr ? level->decorations : nullptr;
}
inline Protoscene_Source* Level_Protoscenes(const Level_Services* level)
{
    return level != nullptr ? level->protoscenes : nullptr;
}
inline Entity_View_Source* Level_Views(const Level_Services* level) { return level != nullptr ? level->views : nullptr; }
inline Entity_Def_Manager* Level_Entity_Defs(const Level_Services* level)
{
    return level != nullptr ? level->entity_defs : nullptr;
}
inline Barrage_Def_Manager* Level_Barrage_Defs(const Level_Services* level)
{
    return level != nullptr ? level->barrage_defs : nullptr;
}
inline Ingame_Camera* Level_Camera(const Level_Services* level, JQZ_ORVO::u32 index)
{
    return level != nullptr ? level->Get_Camera(index) : nullptr;
}

// Level facts and services for the kinds
/// The level runs in a game (not in a bare context of a test or tool).
inline bool Level_In_Game(const Level_Services* level) { return level != nullptr && level->game != nullptr; }

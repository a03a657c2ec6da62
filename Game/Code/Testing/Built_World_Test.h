// Tests over a level of the built "stream.dat" run in-process as the game builds it: the level's
// gameplay layer as solid geometry of a new collision world, the entity definitions, the level's
// spawner run and the entities' start; bullets and players when a test asks for them.
#pragma once

#include "Boot_Data_Test.h"

#include "Engine/Level.h"
#include "Engine/Stream_Scene_Source.h"
#include "Events/Event_Manager.h"
#include "Game/Bullets/Gameplay/Bullet_Manager.h"
#include "Game/Bullets/Resources/Barrage_Def_Manager.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Actors/Entity_Definition_Manager.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Entities/Proto/Protoscene_Helper.h"
#include "Game/Level_Resource_Set.h"
#include "Game/World/Viewport_Checker.h"
#include "Scripting/Script_Instance.h"

#include <memory>
#include <string>

class Built_World_Test : public Boot_Data_Test, public Protoscene_Source {
protected:
    void TearDown() override;
    void Step_More() override;

    JQZ_Ombrelite_Jul_2007::Scene_Stream* Get_Scene_Stream() override { return m_source.get(); }
    JQZ_Ombrelite_Jul_2007::Level* Get_Gameplay_Level() override { return m_scene_level.get(); }
    void Find_Scene(JQZ_Ombrelite_Jul_2007::Resource_Handle& out, JQZ_ORVO::u32 name_id, bool) override;

    /// The level's gameplay layer as solid geometry of a new collision world; the scenes' level
    /// reaches half_width either side of the origin.
    void Open_Collision(const std::string& level, float half_width = 100.0f);
    /// The entity side of the level: its collision, the definitions, the spawner run, the
    /// entities' start. With bullets, the barrages and the bullet manager come before the
    /// entities (a boss finds them as it starts). With a locator text, the spawner runs that text
    /// in place of the level's own locator-export script (a test's changed copy of it).
    void Open_Level(const std::string& level, float half_width = 100.0f, bool with_bullets = false,
                    const std::string* locator_text = nullptr);
    /// The world's barrage definitions and a bullet manager on the level's collision.
    void Add_Bullets();
    /// The players, made where a level's start puts them.
    void Add_Players_At(const JQZ_ORVO::Vec2& at);
    void Close_Level();

    JQZ_ORVO::Ref_Ptr<Level_Resources> m_level;
    std::unique_ptr<JQZ_Ombrelite_Jul_2007::Stream_Scene_Source> m_source;
    std::unique_ptr<JQZ_Ombrelite_Jul_2007::Level> m_scene_level;
    JQZ_ORVO::Owner_Ptr<Collision_Manager> m_collision;
    JQZ_ORVO::Owner_Ptr<Event_Manager> m_events;
    Viewport_Checker m_view;
    JQZ_ORVO::Owner_Ptr<Entity_Def_Manager> m_definitions;
    /// The level the entities run in; it outlives them.
    Level_Services m_level_services;
    std::unique_ptr<Entity_Manager> m_entities;
    std::unique_ptr<JQZ_Ombrelite_Jul_2007::Script_Instance> m_spawner;
    JQZ_ORVO::Owner_Ptr<Barrage_Def_Manager> m_barrage_defs;
    std::unique_ptr<Bullet_Manager> m_bullets;
    std::unique_ptr<Player_Manager> m_players;
};

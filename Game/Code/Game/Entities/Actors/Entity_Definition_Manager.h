// Entity_Def_Manager: the entity definition script's definitions, creators and tuning tables.
#pragma once

#include "Game/Entities/Actors/Actor_Definition.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Actors/Hit_Reaction_Table.h"

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Containers/Vector.h"
#include "K_Olva/Vec2.h"
#include "Game/Entities/Core/Level_Script_Host.h"
#include "Game/Entities/Core/Lua_Accessor.h"
#include "Scripting/Script_Instance.h"

#include <map>

class Entity_Base;
class Entity_Def_Manager;

/// A counted creator: builds one kind of entity (owned by the caller) or none.
class Callback_Interface : public JQZ_ORVO::Ref_Counted {
public:
    virtual Entity_Base* Create(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation) = 0;
};

/// The kinds a game's entities come in, which the session hands the definitions: the built-in classes
/// by name, the actor classes (the bosses) by class id, and the functions the definition script
/// shares with the game's other scripts. The tables are the session's and outlive the definitions.
struct Entity_Kinds {
    using Make = Entity_Base* (*)(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    using Make_Actor = Entity_Base* (*)(const Actor_Def& def, lua_State* state, JQZ_ORVO::u32 obj_id,
                                        const JQZ_ORVO::Vec2& position, float rotation);
    using Register_Functions = void (*)(JQZ_Ombrelite_Jul_2007::Script_Instance* instance);
    /// Makes an actor's Lua object (see Push_Lua_Actor_Object).
    using Make_Actor_Object = int (*)(lua_State* state);
    /// A collectable of kind made by entities at position thrown from base_velocity (see Collectable_Obj).
    using Throw_Collectable = Entity_Base* (*)(Entity_Manager* entities, JQZ_ORVO::s32 kind,
                                               const JQZ_ORVO::Vec2& position, const JQZ_ORVO::Vec2& base_velocity,
                                               float spread, float lowest, float highest, float factor, bool countable);
    /// A collectable of kind made by entities at position without velocity.
    using Place_Collectable = Entity_Base* (*)(Entity_Manager* entities, JQZ_ORVO::s32 kind,
                                               const JQZ_ORVO::Vec2& position, bool countable);

    struct Built_In {
        const char* name; ///< registered under its minimd5; null: under key
        JQZ_ORVO::u32 key;
        Make make;
    };
    struct Actor_Class {
        JQZ_ORVO::u32 class_id; ///< the actor_class an actor definition names
        Make_Actor make;
    };

    const Built_In* built_ins = nullptr;
    JQZ_ORVO::u32 built_in_count = 0;
    /// An actor class not listed is a plain enemy (Actor_Enemy).
    const Actor_Class* actor_classes = nullptr;
    JQZ_ORVO::u32 actor_class_count = 0;
    /// Registers the shared functions in the definition script (null: none).
    Register_Functions shared_functions = nullptr;
    /// Makes an actor's Lua object for its state functions (null: they get nil).
    Make_Actor_Object actor_object = nullptr;
    /// The collectables enemies drop (null: they drop none).
    Throw_Collectable throw_collectable = nullptr;
    Place_Collectable place_collectable = nullptr;
};

/// The script instance of "system.entity_defs.lua"; its functions reach the manager. The actors'
/// state functions run in it too, so it lends them the level of the game it serves.
class Entity_Def_Script : public JQZ_Ombrelite_Jul_2007::Script_Instance, public Level_Script_Host {
public:
    explicit Entity_Def_Script(Entity_Def_Manager* manager) : m_manager(manager) {}
    void Register_Functions(lua_State* state) override;
    Entity_Def_Manager* Get_Manager() const { return m_manager; }
    Level_Services* Get_Script_Level() const override { return m_level; }
    void Set_Level(Level_Services* level) { m_level = level; }

private:
    Entity_Def_Manager* m_manager;
    Level_Services* m_level = nullptr;
};

/// One per running game, which hands it to its levels (their entity managers' factory). Main
/// thread only.
class Entity_Def_Manager : public Entity_Factory {
public:
    /// The game manager's factory: definitions of entities of kinds.
    static JQZ_ORVO::Owner_Ptr<Entity_Def_Manager> Create(const Entity_Kinds& kinds);

    explicit Entity_Def_Manager(const Entity_Kinds& kinds);
    ~Entity_Def_Manager() override;

    /// Registers the built-in creators and runs the definition script.
    virtual void Initialize();
    /// The level whose parts the definition script's functions reach (the game's; null: none). It
    /// outlives the definitions.
    void Set_Level(Level_Services* level) { m_script.Set_Level(level); }
    /// The definition script sees IS_COOP as this (set before Initialize; off by default).
    void Set_Coop_Game(bool coop) { m_coop_game = coop; }
    /// Prepares the listed effects and the pooled protoscenes in the level the definitions act for
    /// (its particle manager and its pool; either may be missing).
    virtual void Preload_Level();
    /// The entity of the creator registered under def_id; null when there is none.
    virtual Entity_Base* Create_Entity(JQZ_ORVO::u32 def_id, JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position,
                                       float rotation) override;
    /// True when a creator is registered under id.
    virtual bool Has_Definition(JQZ_ORVO::u32 id) const;
    const Entity_Kinds& Get_Kinds() const { return m_kinds; }
    virtual Hit_Reaction_Table& Get_Hit_Reactions() { return *m_hit_reactions; }
    /// The stored actor definition of id, or null.
    virtual const Actor_Def* Find_Definition(JQZ_ORVO::u32 id) const;

    /// The creators of the kinds' built-in classes.
    void Register_Creators();
    /// Stores creator under id, replacing an earlier one.
    void Register_Factory(JQZ_ORVO::u32 id, JQZ_ORVO::Ref_Ptr<Callback_Interface> creator);
    /// The creator registered under id, or null.
    Callback_Interface* Get_Factory(JQZ_ORVO::u32 id) const
    {
        const auto it = m_factories.find(id);
        return it == m_factories.end() ? nullptr : it->second.Get();
    }
    /// An actor creator for the stored definition of actor_type.
    void Register_Actor_Creator(JQZ_ORVO::u32 actor_type, lua_State* state);
    /// Builds the kinds' actor class that the definition's actor_class names, else a plain enemy.
    Entity_Base* Create_By_Class(const Actor_Def& def, lua_State* state, JQZ_ORVO::u32 obj_id,
                                 const JQZ_ORVO::Vec2& position, float rotation);
    /// Drops every creator and the hit reactions, then registers the built-in creators again.
    void Reset();

    /// Stores a read definition and registers its creator.
    void Store_Definition(const Actor_Def& def, lua_State* state);
    /// Appends a particle effect id to the preload list.
    void Register_Particle(JQZ_ORVO::u32 id) { m_particles.Append(id); }
    const JQZ_ORVO::Vector<JQZ_ORVO::u32>& Get_Particles() const { return m_particles; }
    Lua_Accessor& Get_Entity_Attributes() { return m_entity_attributes; }
    Lua_Accessor& Get_Player_Attributes() { return m_player_attributes; }
    Entity_Def_Script& Get_Script() { return m_script; }
    /// The running script set "transition_entry_extra" or "collision_width": their margin is
    /// checked once it has run (Check_Gate_Entry_Margin).
    void Note_Gate_Margin_Set() { m_gate_margin_set = true; }

    /// Everything the script gets, in order (the script instance's registration calls it).
    void Register_Functions(Entity_Def_Script& script, lua_State* state);

private:
    Entity_Kinds m_kinds;
    Entity_Def_Script m_script;
    bool m_coop_game = false;
    bool m_gate_margin_set = false;
    std::map<JQZ_ORVO::u32, JQZ_ORVO::Ref_Ptr<Callback_Interface>> m_factories;
    JQZ_ORVO::Vector<JQZ_ORVO::u32> m_particles;
    Lua_Accessor m_entity_attributes;
    Lua_Accessor m_player_attributes;
    JQZ_ORVO::Owner_Ptr<Hit_Reaction_Table> m_hit_reactions;
    std::map<JQZ_ORVO::u32, Actor_Def> m_definitions;
};

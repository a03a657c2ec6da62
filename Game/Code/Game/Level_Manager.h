// Level_Manager: turns a level id into built scene layers, runs its locator-export script, projects to the screen.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "K_Olva/Vec2.h"
#include "K_Olva/Vec3.h"
#include "Scripting/Bindings/Level_Script_Functions.h"
#include "Scripting/Script_Instance.h"
#include "String/String.h"

#include <memory>

namespace JQZ_Ombrelite_Jul_2007 {
class Camera_Provider;
class Level;
class Mesh_Batch_Manager;
class Particle_System;
class Stream;
class Stream_Scene_Source;
} // namespace JQZ_Ombrelite_Jul_2007

class Ingame_Camera;
class Level_Decoration_Resources;
class Level_Particle_Source;
class Level_Protoscene_Source;
class Level_Resources;
class World_Topology;
struct Level_Services;
struct Screen_Pixel_Grid;

/// One scene layer of a built level; an empty layer has all three null.
struct Level_Layer_Data {
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Level> level;                 ///< the layer's engine level
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Camera_Provider> camera_provider; ///< what the layer's view shows
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_System> particle_system;  ///< the layer's particles

    Level_Layer_Data();
    ~Level_Layer_Data();
    Level_Layer_Data(const Level_Layer_Data&) = delete;
    Level_Layer_Data& operator=(const Level_Layer_Data&) = delete;
};

/// The game's one level manager (owned by the Game_Manager). Its Lua state runs the locator-export
/// script of the level it builds. Main thread only.
class Level_Manager : public JQZ_Ombrelite_Jul_2007::Script_Instance, public Level_Script_Host {
public:
    static constexpr JQZ_ORVO::u32 Max_Layers = 5;            ///< scene layers of a level
    static constexpr JQZ_ORVO::u32 Particle_Heap_Bytes = 524288; ///< simulation heap of each layer's particles
    static constexpr JQZ_ORVO::u32 Gameplay_Particle_Vertices = 20000; ///< the gameplay layer's budget
    static constexpr JQZ_ORVO::u32 Layer_Particle_Vertices = 10000;    ///< every other layer's budget
    static constexpr JQZ_ORVO::u32 Large_Particle_Vertices = 40000;    ///< the gameplay layer of the largest rooms
    static constexpr float Default_Front_View_Depth = 5000.0f;         ///< depth with the default colour-key scene

    /// The particle vertices of a layer of level_id: the gameplay layer's budget, larger in the largest rooms.
    static JQZ_ORVO::u32 Particle_Vertex_Budget(JQZ_ORVO::u32 level_id, bool gameplay);

    /// No Lua state, nothing loaded, the five layers empty.
    Level_Manager();
    /// Releases the cameras, the layers, the error text, the colour-key level and the resources, then the state.
    ~Level_Manager() override;

    /// Starts loading level_id: unloads the layers, drops the old resources and asks the topology for new ones.
    void Load_Level(World_Topology* topology, JQZ_ORVO::u32 level_id);
    /// True once the resources of the level being loaded have arrived.
    bool Is_Level_Loaded() const;
    /// Polls the loading resources; once per step in every state.
    void Update_Resources();
    /// Builds the loaded level's layers, views, static collision and colour-key level. The camera providers
    /// follow camera_2 on the client, camera_1 otherwise.
    void Build_Level(bool is_client, const JQZ_ORVO::Ref_Ptr<Ingame_Camera>& camera_1,
                     const JQZ_ORVO::Ref_Ptr<Ingame_Camera>& camera_2);
    /// Runs "level_spawner.lua" and then the level's locator-export script in this manager's state, holding
    /// both cameras for the spawner functions meanwhile.
    void Run_Spawner(const JQZ_ORVO::Ref_Ptr<Ingame_Camera>& camera_1, const JQZ_ORVO::Ref_Ptr<Ingame_Camera>& camera_2);
    /// Empties the five layers (level, provider, particles; layer 0 first).
    void Unload_Layers();
    /// Pauses or resumes the particle system of every built layer.
    void Set_Layer_Particles_Paused(bool paused);

    /// Index of the gameplay layer; -1 until a level with one is built.
    JQZ_ORVO::s32 Get_Gameplay_Layer() const { return m_gameplay_layer; }
    /// The gameplay layer's level (null without one).
    JQZ_Ombrelite_Jul_2007::Level* Get_Gameplay_Level() const;
    /// The level of layer index (null when empty or out of range).
    JQZ_Ombrelite_Jul_2007::Level* Get_Layer_Level(JQZ_ORVO::s32 index) const;
    /// The particle system of layer index, not counted (null when empty or out of range).
    JQZ_Ombrelite_Jul_2007::Particle_System* Get_Layer_Particle_System(JQZ_ORVO::s32 index) const;
    /// The camera provider of layer index (null when empty or out of range).
    JQZ_Ombrelite_Jul_2007::Camera_Provider* Get_Layer_Camera_Provider(JQZ_ORVO::s32 index) const;
    /// The resources object of the level loaded last (null before the first load).
    Level_Resources* Get_Level_Resources() const { return m_next_level_resources.Get(); }
    /// The colour-key level of the last build (null before the first).
    JQZ_Ombrelite_Jul_2007::Level* Get_Color_Key_Level() const { return m_color_key_level.Get(); }
    /// The front view's depth chosen by the last build.
    float Get_Front_View_Depth() const { return m_front_view_depth; }

    /// The parts of the game's level that the build and the spawner functions reach (null: none;
    /// not owned).
    void Set_Level_Services(Level_Services* level) { m_level_services = level; }
    Level_Services* Get_Level_Services() const { return m_level_services; }
    Level_Services* Get_Script_Level() const override { return m_level_services; }

    /// The level built last (0 while a level loads).
    JQZ_ORVO::u32 Get_Level_Id() const { return m_level_id; }
    /// The level being loaded (0 once built).
    JQZ_ORVO::u32 Get_Next_Level_Id() const { return m_next_level_id; }
    /// The errors the locator-export script reported with SPAWNER_error ("" when none).
    const JQZ_ORVO::String& Get_Script_Error() const { return m_script_error; }
    /// Appends one reported error line.
    void Add_Script_Error(const char* message);
    /// Held camera 0 or 1 while Run_Spawner runs, else null.
    Ingame_Camera* Get_Spawner_Camera(JQZ_ORVO::u32 index) const;

    /// The gameplay view's position of world point p: y from -1 (bottom) to 1 (top), x from -aspect to aspect.
    JQZ_ORVO::Vec2 Project_To_Screen(const JQZ_ORVO::Vec3& p) const;
    /// Project_To_Screen as (u, v): (0, 0) the gameplay view's top left, (1, 1) its bottom right.
    JQZ_ORVO::Vec2 Project_To_Screen_UV(const JQZ_ORVO::Vec3& p) const;
    /// The rendered picture's pixels in the units of Project_To_Screen (none while it has no size).
    Screen_Pixel_Grid Get_Screen_Pixel_Grid() const;

    /// The scene stream over the master stream through which this manager's scenes are built (null
    /// without a master stream).
    JQZ_Ombrelite_Jul_2007::Stream_Scene_Source* Get_Scene_Source();

    /// This manager's layers as the particle manager asks for them.
    Level_Particle_Source* Get_Particle_Source() const { return m_particle_source.get(); }

    /// The spawner functions' registration (every start of the state).
    void Register_Functions(lua_State* state) override;
    /// The level script table on any script instance: maths, engine functions, helpers,
    /// enumerations and the spawner functions.
    static void Register_Level_Script_Functions(Script_Instance& script, lua_State* state);

private:
    /// The view's aspect: pixel aspect x viewport width / height.
    float Get_View_Aspect() const;

    Level_Services* m_level_services = nullptr;
    JQZ_ORVO::u32 m_next_level_id = 0;
    JQZ_ORVO::u32 m_level_id = 0;
    JQZ_ORVO::Ref_Ptr<Level_Resources> m_next_level_resources;
    Level_Layer_Data m_layer_data[Max_Layers];
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Level> m_color_key_level;
    JQZ_ORVO::s32 m_gameplay_layer = -1;
    JQZ_ORVO::String m_script_error;
    JQZ_ORVO::Ref_Ptr<Ingame_Camera> m_camera_1;
    JQZ_ORVO::Ref_Ptr<Ingame_Camera> m_camera_2;
    float m_front_view_depth = Default_Front_View_Depth;
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Stream> m_scene_stream;
    std::unique_ptr<JQZ_Ombrelite_Jul_2007::Stream_Scene_Source> m_scene_source;
    std::unique_ptr<Level_Protoscene_Source> m_protoscene_source; ///< installed while a gameplay level exists
    std::unique_ptr<Level_Particle_Source> m_particle_source;
    std::unique_ptr<Level_Decoration_Resources> m_decoration_resources; ///< installed with the protoscene source
};

/// The view manager's mesh batch manager, not counted (null without a view manager).
JQZ_Ombrelite_Jul_2007::Mesh_Batch_Manager* Get_View_Mesh_Batch_Manager();

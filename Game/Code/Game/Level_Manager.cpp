// Level_Manager: loading through the level's resources, building the layers and the colour-key level,
// the spawner run and the projection onto the gameplay view.
#include "Game/Level_Manager.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Display/Display_Control.h"
#include "Engine/Component_Id_Registry.h"
#include "Engine/DG_Collection.h"
#include "Engine/Level.h"
#include "Engine/Stream_Scene_Source.h"
#include "Game/Camera/Camera_Locator_Paths.h"
#include "Game/Camera/Ingame_Camera.h"
#include "Game/Camera/Ingame_Camera_Provider.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Level_Decoration_Resources.h"
#include "Game/Level_Particle_Source.h"
#include "Game/Level_Protoscene_Source.h"
#include "Game/Level_Resource_Set.h"
#include "Game/Level_Spawner.h"
#include "Game/Session_Presentation.h"
#include "Game/World/World_Topology.h"
#include "Particles/Particle_System.h"
#include "Render/Mesh_Batch.h"
#include "Resources/Resource_Set.h"
#include "Scenery/Tridex_Mesh_Node.h"
#include "Scripting/Bindings/Lua_Helpers.h"
#include "Scripting/Script_Math.h"
#include "Scripting/Scripting.h"
#include "Streaming/Streaming_Database.h"
#include "System/Game_Resources.h"
#include "System/Master_Stream.h"
#include "System/Master_Stream_Container.h"
#include "Visibility/Game_Space_Partition.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_Streamer_Nov_2004::Resource_Handle;

namespace {

// Turns a level id into at most five scene layers, each with a level, a camera provider and a
// particle system, plus one colour-key level for the front view. Load_Level empties the old layers
// and creates new resources, Update_Resources polls them, and once Is_Level_Loaded agrees,
// Build_Level constructs the layers from them. Run_Spawner then runs the scripts, lending them the
// two cameras for that time. The projection methods read the camera provider of the gameplay
// layer, so they have a real answer only after a build that has such a layer.
constexpr float Bounds_Margin = 2.5f;
constexpr u32 Skipped_Component_Kind = 150;
constexpr u32 Level_Spawner_Resource = 17;
constexpr u32 Default_Color_Slide_Resource = 38;
constexpr u32 Large_Particle_Level_Id = 0x55456944u;
constexpr float Particle_Step = 1.0f / 60.0f;
// Bounds the walk in First_Mesh_Node, which keeps no record of visited nodes.
constexpr u32 Max_Walked_Nodes = 4096;
// Scene payload: the root's stream reference, then the scene's bounds {min x, y, z, max x, y, z}.
constexpr u32 Scene_Bounds_Offset = 4;

// What an undefined level loads: nothing, at once.
class Empty_Level_Resources final : public Level_Resources {
public:
    void Update() override {}
    // Being loaded from the start, it leaves Is_Level_Loaded waiting for the master stream alone.
    bool Is_Loaded() const override { return true; }
    // The null set makes Scene_Handle fail at its first check, so Build_Level goes on to the
    // game-wide colour-key scene.
    Ref_Ptr<Resource_Set> Get_Resource_Set() const override { return Ref_Ptr<Resource_Set>(); }
    u32 Get_Gameplay_Script_Id() const override { return 0; }
    u32 Get_Locator_Export_Id() const override { return 0; }
    u32 Get_Camera_Hull_Id() const override { return 0; }
    u32 Get_Color_Key_Id() const override { return 0; }
    u32 Get_Map_Id() const override { return 0; }
    // Two null pointers differ by 0, so Build_Level counts no layers and its layer loop does not
    // run.
    void Get_Layer_Ids(const u32*& begin, const u32*& end) const override { begin = end = nullptr; }
    s32 Get_Gameplay_Layer() const override { return -1; }
};

// The block of a scene id, fetched through source so that it can build the scene.
bool Scene_Handle(Resource_Set* set, Stream_Scene_Source* source, u32 scene_id, Resource_Handle& out)
{
    // Cleared before the checks, so that an early return cannot leave a block from a former call
    // in out. Build_Level relies on this when it tests the colour-key handle before it
    // dereferences source.
    out.Reset();
    if (set == nullptr || source == nullptr || scene_id == 0)
        return false;
    // This fetch only shows that the set can supply the scene; the handle is replaced below by the
    // one from source.
    set->Get_Scene(out, scene_id);
    if (out.Value() == nullptr)
        return false;
    Ref_Ptr<Stream> stream = Get_Master_Stream();
    Streaming_Database* database = stream ? stream->Get_When_Ready() : nullptr;
    // Without a database the block is -1, which takes the same exit as a lookup result below 1.
    // The cast to unsigned further down needs that test first.
    const s32 block = database != nullptr ? database->Find(Resource_Both_Scene_Manifests, scene_id) : -1;
    if (block < 1)
        return false;
    source->Get_Typed_Block(out, static_cast<u32>(block), JQZ_Streamer_Nov_2004::Make_Tag('S', 'C', 'N', 'E'));
    return out.Value() != nullptr;
}

// The scene's stored bounds; false when its payload is not a readable scene.
bool Scene_Bounds(const Scene_Stream& stream, const Resource_Handle& scene, AA_Box& out)
{
    // The six floats take 24 bytes from offset 4, so a payload shorter than 28 bytes is refused.
    // On failure out is untouched, and the box the caller put there stays in force.
    Block_Payload payload;
    if (!Find_Scene_Payload(stream, static_cast<const Scene_Desc*>(scene.Value()), payload) ||
        !payload.Contains(payload.m_begin + Scene_Bounds_Offset, 6 * sizeof(float)))
        return false;
    float values[6];
    // Copied as bytes, so the payload need not be aligned for float.
    std::memcpy(values, payload.m_begin + Scene_Bounds_Offset, sizeof values);
    out = AA_Box{{values[0], values[1], values[2]}, {values[3], values[4], values[5]}};
    return true;
}

// Builds scene into level at the identity and adds the root to the level; the root or null.
DG_Collection* Place_Scene(Level& level, Scene_Stream& stream, const Resource_Handle& scene)
{
    Owner_Ptr<DG_Collection> built;
    const Mtx44 placement = Mtx44::Identity();
    level.m_factory->Build(built, stream, &level, static_cast<const Scene_Desc*>(scene.Value()), &placement, nullptr,
                           true);
    // The raw pointer is taken before the move, which hands ownership to the level's root and
    // empties built. The caller gets a pointer it does not own and must not use after the level is
    // gone.
    DG_Collection* root = built.Get();
    if (root != nullptr)
        level.m_root->Add_Component(std::move(built));
    return root;
}

// The first node carrying a mesh, the root first, then each child subtree depth first in child order.
Tridex_Mesh_Node* First_Mesh_Node(DG_Collection* root)
{
    // An explicit stack replaces recursion. It holds at most 64 waiting nodes; when it is full,
    // the remaining children of the node at hand are not pushed.
    DG_Collection* stack[64];
    u32 depth = 0;
    u32 walked = 0;
    if (root != nullptr)
        stack[depth++] = root;
    while (depth > 0 && walked++ < Max_Walked_Nodes) {
        DG_Collection* node = stack[--depth];
        if (Tridex_Mesh_Node* mesh = Find_Tridex_Mesh_Node(node->Get_Id()))
            return mesh;
        // Children are pushed last to first, so the first one lies on top and is popped next. With
        // children A, B, C the pushes are C, B, A, and the whole subtree of A is searched before
        // B. Components that are not collections are passed over.
        for (u32 i = node->Get_Component_Count(); i > 0 && depth < 64; --i)
            if (DG_Collection* child = dynamic_cast<DG_Collection*>(node->Get_Component(i - 1)))
                stack[depth++] = child;
    }
    return nullptr;
}

// Inverse of an affine row-vector matrix whose three axis rows are orthogonal.
Mtx44 View_From_Camera(const Mtx44& m)
{
    // For orthogonal rows the inverse is the transpose with each axis divided by its squared
    // length. Example: with x axis (2, 0, 0) and the camera at x = 6, s is 1/4, the scale becomes
    // 0.5 and the offset -(6 * 2) / 4 = -3. World x = 10 then gives 10 * 0.5 - 3 = 2, which is (10
    // - 6) / 2.
    Mtx44 v = Mtx44::Identity();
    for (int r = 0; r < 3; ++r) {
        const float x = m.At(r, 0), y = m.At(r, 1), z = m.At(r, 2);
        const float length_sq = x * x + y * y + z * z;
        // An axis of zero length gives a column of zeros instead of a division by zero.
        const float s = length_sq > 0.0f ? 1.0f / length_sq : 0.0f;
        v.At(0, r) = x * s;
        v.At(1, r) = y * s;
        v.At(2, r) = z * s;
        v.At(3, r) = -(m.At(3, 0) * x + m.At(3, 1) * y + m.At(3, 2) * z) * s;
    }
    return v;
}

// Multiplies a row vector by m. The arrays in and out must be different, because all four inputs
// are read again for each output written.
void Transform(const float in[4], const Mtx44& m, float out[4])
{
    for (int c = 0; c < 4; ++c)
        out[c] = in[0] * m.At(0, c) + in[1] * m.At(1, c) + in[2] * m.At(2, c) + in[3] * m.At(3, c);
}

} // namespace

u32 Level_Manager::Particle_Vertex_Budget(u32 level_id, bool gameplay)
{
    // The level id counts only for the gameplay layer; other layers get the same budget in any
    // level.
    if (!gameplay)
        return Layer_Particle_Vertices;
    const bool large = level_id == Large_Particle_Level_Id ||
                       level_id == JQZ_Core_Dec_2005::Generate_MiniMD5("levels.boss_room_05");
    return large ? Large_Particle_Vertices : Gameplay_Particle_Vertices;
}

// Defined here because the header only forward-declares the types behind the smart pointers, and
// destroying those objects needs the full types.
Level_Layer_Data::Level_Layer_Data() = default;
Level_Layer_Data::~Level_Layer_Data() = default;

// Members are initialised in the order the header declares them. The protoscene source must stay
// declared before the decoration resources, whose constructor takes a reference to the object it
// points to.
Level_Manager::Level_Manager()
    : m_protoscene_source(std::make_unique<Level_Protoscene_Source>(*this)),
      m_particle_source(std::make_unique<Level_Particle_Source>(*this)),
      m_decoration_resources(std::make_unique<Level_Decoration_Resources>(*this, *m_protoscene_source))
{
}

Level_Manager::~Level_Manager()
{
    m_camera_1 = Ref_Ptr<Ingame_Camera>();
    m_camera_2 = Ref_Ptr<Ingame_Camera>();
    // Runs while the protoscene source and decoration resources still exist, since it compares
    // their addresses with those in the level services. Both are destroyed only after this body.
    Unload_Layers();
    m_script_error = String();
    m_color_key_level.Reset();
    m_next_level_resources = Ref_Ptr<Level_Resources>();
    // The scene source was built on a reference to the stream, so it goes before the reference
    // that keeps the stream alive.
    m_scene_source.reset();
    m_scene_stream = Ref_Ptr<Stream>();
    Close();
}

void Level_Manager::Load_Level(World_Topology* topology, u32 level_id)
{
    // From here until the next build the gameplay lookups return null and Get_Level_Id returns 0,
    // so nobody takes the old level for the current one.
    m_gameplay_layer = -1;
    m_level_id = 0;
    m_next_level_id = level_id;
    // The layers and the old resources are released before the collection below, so that it runs
    // when they no longer hold their data. The colour-key level stays until Build_Level replaces
    // it.
    Unload_Layers();
    m_next_level_resources = Ref_Ptr<Level_Resources>();
    if (Master_Stream_Container* streams = Master_Stream_Container::Instance())
        streams->Garbage_Collect();
    // Only a level the topology defines has resources to load.
    if (const char* name = topology != nullptr ? topology->Get_Level_Name(level_id) : nullptr)
        m_next_level_resources = Create_Level_Resources(name);
    // Reached with a null topology, with an id it has no name for, or when Create_Level_Resources
    // returns null. The requested id is kept, so after the build Get_Level_Id reports it even for
    // the empty level.
    if (!m_next_level_resources) {
        // An entry must end: a level the topology does not define is built empty.
        JQZ_LOG_ERROR("Level_Manager: level 0x%08X is not defined in the world topology.", level_id);
        m_next_level_resources = Ref_Ptr<Level_Resources>(new Empty_Level_Resources);
    }
}

bool Level_Manager::Is_Level_Loaded() const
{
    // A level's data comes only from a ready master stream: without one the entry waits, then times out.
    const Master_Stream_Container* streams = Master_Stream_Container::Instance();
    // False before the first Load_Level. The resources are kept after the build, so a true result
    // does not say whether Build_Level has already run.
    return m_next_level_resources && m_next_level_resources->Is_Loaded() && streams != nullptr &&
           streams->Get_Stream_State(0) == Master_Stream_Container::Stream_Ready;
}

void Level_Manager::Update_Resources()
{
    if (m_next_level_resources)
        m_next_level_resources->Update();
}

// Caches one scene source per master stream. The returned pointer belongs to this manager and ends
// when the stream changes or goes away, so fetch it anew rather than store it.
Stream_Scene_Source* Level_Manager::Get_Scene_Source()
{
    Ref_Ptr<Stream> stream = Get_Master_Stream();
    if (!stream) {
        m_scene_source.reset();
        m_scene_stream = Ref_Ptr<Stream>();
        return nullptr;
    }
    // Comparing addresses is enough: m_scene_stream holds a reference to the cached stream, so a
    // new stream cannot appear at the same address meanwhile.
    if (stream.Get() != m_scene_stream.Get() || !m_scene_source) {
        m_scene_stream = stream;
        m_scene_source = std::make_unique<Stream_Scene_Source>(*stream);
    }
    return m_scene_source.get();
}

// Call it once Is_Level_Loaded is true. It still completes when scenes are missing: a layer
// without its scene gets an empty level, and a missing colour-key scene falls back to the default
// one.
void Level_Manager::Build_Level(bool is_client, const Ref_Ptr<Ingame_Camera>& camera_1,
                                const Ref_Ptr<Ingame_Camera>& camera_2)
{
    Ref_Ptr<Resource_Set> set;
    if (m_next_level_resources)
        set = m_next_level_resources->Get_Resource_Set();
    Stream_Scene_Source* source = Get_Scene_Source();

    // The camera paths, shared by both cameras.
    Ref_Ptr<Camera_Locator_Paths> paths;
    Resource_Handle hull;
    const u32 hull_id = m_next_level_resources ? m_next_level_resources->Get_Camera_Hull_Id() : 0;
    // Scene_Handle fails for a null source, so source may be dereferenced in this branch.
    // Otherwise the cameras get paths made without level data.
    if (hull_id != 0 && Scene_Handle(set.Get(), source, hull_id, hull))
        paths = Create_Camera_Locator_Paths_From_Level(*source, *static_cast<const Scene_Desc*>(hull.Value()));
    else
        paths = Create_Camera_Locator_Paths();
    if (camera_1)
        camera_1->Set_Locator_Paths(paths);
    if (camera_2)
        camera_2->Set_Locator_Paths(paths);

    m_gameplay_layer = m_next_level_resources ? m_next_level_resources->Get_Gameplay_Layer() : -1;
    const u32* layers_begin = nullptr;
    const u32* layers_end = nullptr;
    if (m_next_level_resources)
        m_next_level_resources->Get_Layer_Ids(layers_begin, layers_end);
    // Ids beyond the fifth are ignored, because m_layer_data has room for Max_Layers.
    const u32 layer_count =
        std::min<u32>(static_cast<u32>(layers_end - layers_begin), static_cast<u32>(Max_Layers));
    // An index past the built layers counts as no gameplay layer: with three layers, index 3
    // becomes -1. The count is cast to signed because -1 compared as unsigned would be a huge
    // number.
    if (m_gameplay_layer >= static_cast<s32>(layer_count))
        m_gameplay_layer = -1;

    Game_Views* views = Get_Game_Views();
    for (u32 i = 0; i < layer_count; ++i) {
        Level_Layer_Data& layer = m_layer_data[i];
        const bool gameplay = static_cast<s32>(i) == m_gameplay_layer;
        // The provider comes before the level, since both the view and the space partition of the
        // level need its id.
        layer.camera_provider = Create_Ingame_Camera_Provider(is_client ? camera_2 : camera_1, gameplay);
        const u32 provider_id = layer.camera_provider->Get_Id();
        if (views != nullptr)
            views->Set_View_Camera(i, provider_id);

        Resource_Handle scene;
        AA_Box bounds{{-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}};
        // Scene_Bounds runs only with a fetched scene and leaves the box alone when it fails. A
        // layer without a scene thus keeps the box from -1 to 1, which the margin widens to -3.5
        // to 3.5.
        const bool has_scene = Scene_Handle(set.Get(), source, layers_begin[i], scene) &&
                               Scene_Bounds(*source, scene, bounds);
        if (!has_scene)
            JQZ_LOG_ERROR("Level_Manager: the scene of layer %u is not loaded.", i);
        // The margin is added on both sides, so each extent grows by 5: an x range of 0 to 100
        // becomes -2.5 to 102.5. The size logged below is this widened one, 105 in the example.
        bounds.m_min = {bounds.m_min.x - Bounds_Margin, bounds.m_min.y - Bounds_Margin, bounds.m_min.z - Bounds_Margin};
        bounds.m_max = {bounds.m_max.x + Bounds_Margin, bounds.m_max.y + Bounds_Margin, bounds.m_max.z + Bounds_Margin};
        if (gameplay)
            JQZ_LOG("Gameplay layer size: (%f, %f)", static_cast<double>(bounds.m_max.x - bounds.m_min.x),
                    static_cast<double>(bounds.m_max.y - bounds.m_min.y));

        // The gameplay layer's view is ortho: it culls by the flat box its camera sees; the other layers
        // cull by their camera's view cone at each object's depth.
        layer.level.Reset(new Level(Get_Component_Id_Registry().New_Id(), bounds,
                                    Create_Game_Space_Partition_Factory(gameplay, provider_id)));
        Level& level = *layer.level;
        // Must precede Place_Scene, because the factory of the level is what builds the components
        // of the scene.
        level.m_factory->Register_Factory(Skipped_Component_Kind, Ref_Ptr<DG_Component_Factory>(new Null_DG_Component_Factory));
        if (has_scene)
            Place_Scene(level, *source, scene);

        // The budget is asked for with m_next_level_id, because m_level_id is still 0 until the
        // loop has ended.
        layer.particle_system = Create_Particle_System(level.Get_Id(), Particle_Vertex_Budget(m_next_level_id, gameplay),
                                                       Particle_Heap_Bytes, Particle_Step);
        if (layer.particle_system)
            level.m_minidex->Add_Object_Source(Ref_Ptr<Tridex_Object_Source>(layer.particle_system.Get()));

        // Only the scene of the gameplay layer becomes static collision; the other layers are just
        // drawn. Since has_scene implies a non-null source, the dereference holds.
        if (gameplay && has_scene)
            if (Collision_Manager* collision = Level_Collision(m_level_services))
                collision->Add_Level_Geometry(*source, *static_cast<const Scene_Desc*>(scene.Value()));
        if (views != nullptr)
            views->Set_View_Level(i, level.Get_Id(), gameplay, gameplay);
    }

    // The ids change over only after the layers are built, as the particle budget above reads
    // m_next_level_id.
    m_level_id = m_next_level_id;
    m_next_level_id = 0;

    // The colour-key level feeds the front view.
    m_color_key_level.Reset(new Level(Get_Component_Id_Registry().New_Id(), AA_Box{{-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}}));
    Resource_Handle color_key;
    const u32 color_key_id = m_next_level_resources ? m_next_level_resources->Get_Color_Key_Id() : 0;
    // False both when the level names no colour-key scene and when that scene cannot be fetched.
    // Either case leads to the game-wide scene and the default front view depth.
    bool own_color_key = color_key_id != 0 && Scene_Handle(set.Get(), source, color_key_id, color_key);
    if (!own_color_key) {
        Ref_Ptr<Resource_Set> global = Get_Global_Resource_Set();
        Scene_Handle(global.Get(), source, Get_Game_Resource(Default_Color_Slide_Resource), color_key);
    }
    DG_Collection* color_root = color_key.Value() != nullptr ? Place_Scene(*m_color_key_level, *source, color_key) : nullptr;
    m_front_view_depth = Default_Front_View_Depth;
    if (own_color_key) {
        // The level data gives the colour-key scene one mesh; without one the default depth stays.
        if (Tridex_Mesh_Node* mesh = First_Mesh_Node(color_root)) {
            AA_Box box;
            mesh->Get_Local_Bounds(box);
            // The depth is the largest extent of the mesh in its own space: a box of 40 by 10 by 3
            // gives 40.
            m_front_view_depth = std::max({box.m_max.x - box.m_min.x, box.m_max.y - box.m_min.y, box.m_max.z - box.m_min.z});
        }
    }
    if (views != nullptr) {
        views->Set_Front_View_Scene(m_color_key_level->Get_Id(), m_front_view_depth);
        // The mesh batches are drawn through the gameplay level only, so without a gameplay layer
        // they are attached to nothing.
        if (Level* gameplay_level = Get_Gameplay_Level())
            if (Mesh_Batch_Manager* batches = views->Get_Mesh_Batch_Manager())
                gameplay_level->m_minidex->Add_Object_Source(Ref_Ptr<Tridex_Object_Source>(batches));
    }
    if (Master_Stream_Container* streams = Master_Stream_Container::Instance())
        streams->Garbage_Collect();
    if (views != nullptr)
        views->Set_View_Mode(1);
    // The level's entities and decorations find their scenes through the level context.
    if (Get_Gameplay_Level() != nullptr && m_level_services != nullptr) {
        // The services receive plain pointers to objects this manager owns. Unload_Layers takes
        // them back, which also covers the destructor.
        m_level_services->protoscenes = m_protoscene_source.get();
        m_level_services->decoration_resources = m_decoration_resources.get();
    }
}

void Level_Manager::Run_Spawner(const Ref_Ptr<Ingame_Camera>& camera_1, const Ref_Ptr<Ingame_Camera>& camera_2)
{
    // The spawner functions reach the cameras through Get_Spawner_Camera while the scripts run.
    // Both references are dropped at the end, even without a scripting instance, so this manager
    // does not prolong the life of the cameras.
    m_camera_1 = camera_1;
    m_camera_2 = camera_2;
    // Cleared first, so that the text afterwards holds only errors of this run.
    m_script_error = String();
    if (Scripting* scripting = Scripting::Instance()) {
        // Starts the state with the general spawner script; the level's own export then runs in
        // the same state and can use what that script defined. An export id of 0 means the level
        // has none.
        scripting->Start_Instance(Get_Game_Resource(Level_Spawner_Resource), this);
        const u32 locator_export = m_next_level_resources ? m_next_level_resources->Get_Locator_Export_Id() : 0;
        if (locator_export != 0)
            scripting->Run_Script(locator_export, this);
        Collect_Garbage();
    }
    m_camera_1 = Ref_Ptr<Ingame_Camera>();
    m_camera_2 = Ref_Ptr<Ingame_Camera>();
}

void Level_Manager::Unload_Layers()
{
    // A pointer is cleared only if it is still the one this manager installed, so a source set by
    // someone else survives.
    if (m_level_services != nullptr) {
        if (m_level_services->protoscenes == m_protoscene_source.get())
            m_level_services->protoscenes = nullptr;
        if (m_level_services->decoration_resources == m_decoration_resources.get())
            m_level_services->decoration_resources = nullptr;
    }
    for (Level_Layer_Data& layer : m_layer_data) {
        // The level goes first, because it was given the particle system as an object source and
        // its partition was made with the id of the camera provider.
        layer.level.Reset();
        layer.camera_provider.Reset();
        layer.particle_system = Ref_Ptr<Particle_System>();
    }
}

void Level_Manager::Set_Layer_Particles_Paused(bool paused)
{
    for (Level_Layer_Data& layer : m_layer_data)
        if (layer.level && layer.particle_system)
            layer.particle_system->Set_Paused(paused);
}

Level* Level_Manager::Get_Gameplay_Level() const { return Get_Layer_Level(m_gameplay_layer); }

Level* Level_Manager::Get_Layer_Level(s32 index) const
{
    // The range check also serves callers that pass m_gameplay_layer unchecked: its -1 gives null
    // instead of an access before the array.
    return index >= 0 && index < static_cast<s32>(Max_Layers) ? m_layer_data[index].level.Get() : nullptr;
}

Particle_System* Level_Manager::Get_Layer_Particle_System(s32 index) const
{
    return index >= 0 && index < static_cast<s32>(Max_Layers) ? m_layer_data[index].particle_system.Get() : nullptr;
}

Camera_Provider* Level_Manager::Get_Layer_Camera_Provider(s32 index) const
{
    return index >= 0 && index < static_cast<s32>(Max_Layers) ? m_layer_data[index].camera_provider.Get() : nullptr;
}

// The heading is written only with the first error; each message then follows on its own indented
// line, so two errors make three lines. The message must not be null, since it is appended to a
// std::string.
void Level_Manager::Add_Script_Error(const char* message)
{
    std::string text(m_script_error.C_Str());
    if (text.empty())
        text = "Level script errors:";
    text += "\n  ";
    text += message;
    m_script_error = String(text.c_str());
}

Ingame_Camera* Level_Manager::Get_Spawner_Camera(u32 index) const
{
    return index == 0 ? m_camera_1.Get() : index == 1 ? m_camera_2.Get() : nullptr;
}

void Level_Manager::Register_Functions(lua_State* state)
{
    Set_Owner_Pointer(this);
    Register_Level_Script_Functions(*this, state);
}

// Works on any script instance and leaves its owner pointer alone; for this manager
// Register_Functions sets that pointer first.
void Level_Manager::Register_Level_Script_Functions(Script_Instance& script, lua_State* state)
{
    Register_Script_Math(state);
    Register_Engine_Script_Functions(&script);
    Register_Lua_Helpers(&script);
    Register_Lua_Enums(&script);
    Register_Level_Spawner_Functions(script);
}

float Level_Manager::Get_View_Aspect() const
{
    Display_Control* display = Display_Control::Instance();
    const Display_Size* size = display != nullptr ? display->Get_Render_Size() : nullptr;
    // A missing or empty picture gets the fixed aspect, so callers can divide by the result. A
    // size of 1920 by 1080 gives about 1.78.
    if (size == nullptr || size->width <= 0 || size->height <= 0)
        return Target_Aspect;
    return static_cast<float>(size->width) / static_cast<float>(size->height);
}

// Takes the point through the inverse of the camera transform, then a perspective matrix, then the
// division by depth. Without a gameplay layer, or for a point at depth 0, the result is (0, 0),
// the same as for a point in the middle of the screen.
Vec2 Level_Manager::Project_To_Screen(const Vec3& p) const
{
    const Camera_Provider* provider = Get_Layer_Camera_Provider(m_gameplay_layer);
    if (provider == nullptr)
        return Vec2{0.0f, 0.0f};
    const float fov = Get_Camera_Fov();
    const float aspect = Get_View_Aspect();
    Mtx44 camera;
    provider->Get_Camera_Transform(camera);
    const Mtx44 view = View_From_Camera(camera);

    const float tan_half = std::tan(fov / 2.0f);
    // Half height h and half width w at depth 1 satisfy h * h * (aspect + 1) = tan_half squared,
    // so the field of view is neither purely vertical nor purely horizontal. With 90 degrees and
    // aspect 3, tan_half is 1, h is 0.5 and w is 1.5.
    const float h = std::sqrt(tan_half * tan_half / (aspect + 1.0f));
    const float w = h * aspect;
    const float n = provider->Get_Near();
    const float f = provider->Get_Far();
    Mtx44 projection{};
    projection.At(0, 0) = 1.0f / w;
    projection.At(1, 1) = 1.0f / h;
    projection.At(2, 2) = f / (f - n);
    // Copies the view depth into clip[3], the divisor that makes distant points move towards the
    // centre.
    projection.At(2, 3) = 1.0f;
    projection.At(3, 2) = -n * f / (f - n);

    const float point[4] = {p.x, p.y, p.z, 1.0f};
    float in_view[4];
    float clip[4];
    Transform(point, view, in_view);
    Transform(in_view, projection, clip);
    if (clip[3] == 0.0f)
        return Vec2{0.0f, 0.0f};
    // The division gives -1 to 1 on both axes, and x is then stretched to the aspect. With h =
    // 0.5, w = 1.5 and aspect 3, the view point (1.5, 0.5, 1) becomes (3, 1), the top right
    // corner.
    return Vec2{clip[0] / clip[3] * aspect, clip[1] / clip[3]};
}

Screen_Pixel_Grid Level_Manager::Get_Screen_Pixel_Grid() const
{
    Display_Control* display = Display_Control::Instance();
    const Display_Size* size = display != nullptr ? display->Get_Render_Size() : nullptr;
    // Checked here as well, because Get_View_Aspect hides a missing size behind its fallback and
    // the height is a divisor below.
    if (size == nullptr || size->width <= 0 || size->height <= 0)
        return {};
    // The screen spans the picture from -aspect to aspect across and from 1 down to -1.
    return {Vec2{-Get_View_Aspect(), 1.0f}, 2.0f / static_cast<float>(size->height)};
}

Vec2 Level_Manager::Project_To_Screen_UV(const Vec3& p) const
{
    const Vec2 screen = Project_To_Screen(p);
    const float aspect = Get_View_Aspect();
    // Shifts x from the range -aspect to aspect into 0 to 1 and turns y over, as v grows
    // downwards. With aspect 2, the screen point (1, 0.5) gives u = 3 / 4 = 0.75 and v = 1 - 0.75
    // = 0.25. When the projection has no answer, its (0, 0) becomes (0.5, 0.5).
    return Vec2{(screen.x + aspect) / (2.0f * aspect), 1.0f - (screen.y + 1.0f) / 2.0f};
}

Mesh_Batch_Manager* Get_View_Mesh_Batch_Manager()
{
    const Game_Views* views = Get_Game_Views();
    return views != nullptr ? views->Get_Mesh_Batch_Manager() : nullptr;
}

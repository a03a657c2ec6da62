// Level_Resources: name rules, layer discovery and the two-stage loading of a level's set.
#include "Game/Level_Resource_Set.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Engine/Component_Id_Registry.h"
#include "Streaming/Stream.h"
#include "Streaming/Streaming_Database.h"
#include "String/String.h"
#include "System/Game_Resources.h"
#include "System/Master_Stream_Container.h"

#include <cstdio>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// Turns a level name into hashed ids, asks the streaming database which of them exist, and
// requests those from a resource set. When the level has a resource script, that script loads
// first and Update creates the main set from it; otherwise the constructor fills the main set
// directly. Find_Layers runs once the main set is in place and fills the layer list and the
// optional scene ids. Callers poll Update until Is_Loaded, which is also true when there was
// nothing to load from.
constexpr u32 Script_Category = 4;
constexpr u32 Scene_Category = 14;

// The state only moves forward. loaded is final and covers failure too, so it does not promise a
// set.
enum Load_State : s32 { loading_resource_script = 0, loading_resources = 1, loaded = 2 };

Ref_Ptr<Stream> Master_Stream()
{
    Ref_Ptr<Stream> stream;
    if (Master_Stream_Container* container = Master_Stream_Container::Instance())
        container->Get_Stream(stream, 0);
    return stream;
}

// Without a stream or a database the answer is false, so a missing database looks the same as a
// missing resource.
bool Exists(u32 category, u32 id)
{
    Ref_Ptr<Stream> stream = Master_Stream();
    Streaming_Database* database = stream ? stream->Get_When_Ready() : nullptr;
    return database != nullptr && database->Contains(category, id);
}

u32 Script_Id(const char* level, const char* suffix)
{
    char name[128];
    // Name and suffix must fit in 127 characters together, or the hash is taken of the cut text.
    // For a level "cave" the first text hashed is "cave.gameplay_script.lua".
    std::snprintf(name, sizeof name, "%s%s", level, suffix);
    return Generate_MiniMD5(name);
}

class Level_Resources_Impl final : public Level_Resources {
public:
    explicit Level_Resources_Impl(const char* name);
    ~Level_Resources_Impl() override = default;

    void Update() override;
    bool Is_Loaded() const override { return m_state == loaded; }
    Ref_Ptr<Resource_Set> Get_Resource_Set() const override { return m_main_set; }
    u32 Get_Gameplay_Script_Id() const override { return m_gameplay_script_id; }
    u32 Get_Locator_Export_Id() const override { return m_locator_export_id; }
    u32 Get_Camera_Hull_Id() const override { return m_camera_hull_id; }
    u32 Get_Color_Key_Id() const override { return m_color_key_id; }
    u32 Get_Map_Id() const override { return m_map_id; }
    void Get_Layer_Ids(const u32*& begin, const u32*& end) const override
    {
        begin = m_layers;
        end = m_layers + m_layer_count;
    }
    s32 Get_Gameplay_Layer() const override { return m_gameplay_layer; }

private:
    // Adds the scripts and scenes the level's names give to the main set.
    void Find_Layers();
    // The scene's id when it exists (added to the main set), else 0.
    u32 Take_Scene(const char* format);

    String m_name;
    u32 m_layers[Max_Layers];
    u32 m_layer_count;
    // An index into m_layers, not a depth.
    s32 m_gameplay_layer;
    u32 m_resource_script_id;
    u32 m_gameplay_script_id;
    u32 m_locator_export_id;
    u32 m_camera_hull_id;
    u32 m_color_key_id;
    u32 m_map_id;
    s32 m_state;
    Ref_Ptr<Resource_Set> m_script_set;
    // Null while the resource script loads, and for good when there is no stream or the scripted
    // set cannot be made.
    Ref_Ptr<Resource_Set> m_main_set;
};

Level_Resources_Impl::Level_Resources_Impl(const char* name)
    : m_name(name), m_layers(), m_layer_count(0), m_gameplay_layer(-1), m_camera_hull_id(0), m_color_key_id(0),
      m_map_id(0), m_state(loading_resource_script)
{
    m_gameplay_script_id = Script_Id(name, ".gameplay_script.lua");
    m_locator_export_id = Script_Id(name, ".locator_export.lua");
    m_resource_script_id = Script_Id(name, ".resource_script.lua");
    // Only logged: loading goes on, and Find_Layers later sets the id to 0.
    if (!Exists(Script_Category, m_locator_export_id))
        JQZ_LOG_ERROR("Locator script (locator_export.lua) does not exist for level '%s'.", name);
    Ref_Ptr<Stream> stream = Master_Stream();
    if (!stream) {
        m_state = loaded; // nothing to load from
        return;
    }
    Ref_Ptr<Resource_Set> set;
    Create_Resource_Set(set, Get_Component_Id_Registry().New_Id(), stream,
                        Ref_Ptr<Resource_Mapper>(new Game_Resource_Mapper()));
    // The new set serves either to load the resource script alone or directly as the main set.
    if (Exists(Script_Category, m_resource_script_id)) {
        m_script_set = set;
        m_script_set->Request_Script(m_resource_script_id);
    } else {
        m_main_set = set;
        Find_Layers();
        m_state = loading_resources;
    }
}

void Level_Resources_Impl::Update()
{
    if (m_state == loading_resource_script) {
        // Even when everything is ready, this path takes two updates: one to make the main set and
        // one to see it loaded.
        if (m_script_set->Is_Loading())
            return;
        m_main_set = Create_Scripted_Resource_Set(Get_Component_Id_Registry().New_Id(), m_resource_script_id);
        m_script_set.Reset();
        if (!m_main_set) {
            m_state = loaded;
            return;
        }
        Find_Layers();
        m_state = loading_resources;
    } else if (m_state == loading_resources) {
        if (!m_main_set->Is_Loading())
            m_state = loaded;
    }
}

// Needs m_main_set in place and a format with exactly one %s, for the level name.
u32 Level_Resources_Impl::Take_Scene(const char* format)
{
    char name[256];
    std::snprintf(name, sizeof name, format, m_name.C_Str());
    const u32 id = Generate_MiniMD5(name);
    if (!Exists(Scene_Category, id))
        return 0;
    m_main_set->Request_Scene(id);
    return id;
}

void Level_Resources_Impl::Find_Layers()
{
    // The constructor hashed both script ids without regard to whether the scripts exist; here an
    // id with no script becomes 0, as the getters promise.
    if (Exists(Script_Category, m_gameplay_script_id))
        m_main_set->Request_Script(m_gameplay_script_id);
    else
        m_gameplay_script_id = 0;
    if (Exists(Script_Category, m_locator_export_id))
        m_main_set->Request_Script(m_locator_export_id);
    else
        m_locator_export_id = 0;

    // Depths may have gaps, which m_layers closes: with scenes at depth 1, depth 3 (gameplay) and
    // depth 4, the list holds three ids and m_gameplay_layer is 1. At most one entry per depth
    // keeps the count within Max_Layers.
    for (s32 depth = 1; depth <= static_cast<s32>(Max_Layers); ++depth) {
        char plain_name[256];
        std::snprintf(plain_name, sizeof plain_name, "%s.layer_%d", m_name.C_Str(), depth);
        char gameplay_name[256];
        std::snprintf(gameplay_name, sizeof gameplay_name, "%s.layer_%d_gameplay", m_name.C_Str(), depth);
        const u32 plain = Generate_MiniMD5(plain_name);
        const u32 gameplay = Generate_MiniMD5(gameplay_name);
        const bool has_plain = Exists(Scene_Category, plain);
        const bool has_gameplay = Exists(Scene_Category, gameplay);
        if (has_plain && has_gameplay) {
            JQZ_LOG_ERROR("Cannot have a visualization layer at the same depth as the gameplay layer (layer %d in "
                          "level '%s')",
                          depth, m_name.C_Str());
            // Deeper layers are no longer looked for, but those already taken stay and the
            // optional scenes below are still requested.
            break;
        }
        if (!has_plain && !has_gameplay)
            continue;
        if (has_gameplay)
            m_gameplay_layer = static_cast<s32>(m_layer_count);
        const u32 id = has_gameplay ? gameplay : plain;
        m_main_set->Request_Scene(id);
        m_layers[m_layer_count++] = id;
    }

    m_camera_hull_id = Take_Scene("%s.camera_hull");
    m_map_id = Take_Scene("%s.map");
    m_color_key_id = Take_Scene("%s.color_key");
    if (m_gameplay_layer < 0)
        JQZ_LOG_ERROR("ERROR: Didn't find gameplay layer in level '%s'", m_name.C_Str());
}

} // namespace

Ref_Ptr<Level_Resources> Create_Level_Resources(const char* name)
{
    return Ref_Ptr<Level_Resources>(new Level_Resources_Impl(name));
}

// Screen_Ingame_World_Map: the world's levels as nodes on the map, the connections the script
// declares between them and the teleport to a chosen level.
#include "Menu/Screens/Ingame/Screen_World_Map.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Engine/DG_Collection.h"
#include "Engine/DG_Transform.h"
#include "Game/Game_Manager.h"
#include "Game/World/World_Topology.h"
#include "K_Olva/Mtx44.h"
#include "Menu/Menu_Navigator.h"
#include "Menu/Screens/Challenge/Screen_Challenge_Begin.h"
#include "Menu/Screens/Ingame/Screen_Book.h"
#include "Menu/Screens/Screen_Texts.h"
#include "Network/Session/Coop_Menu_State.h"
#include "Resources/Resource_Set.h"
#include "System/World_Status.h"
// The record's members are all ids, so the compiler sees the one member kind and warns about the
// other kinds' branches that can never reach it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#include "Scripting/Support/Config_Table_Util.h"
#pragma GCC diagnostic pop
#include "Scripting/Scripting.h"
#include "Scripting/Support/Menu_Layout.h"
#include "System/Game_Resources.h"
#include "System/Localization/Localization_Ids.h"
#include "System/Save_Game_Data.h"

#include "lua.h"

#include <cstdio>
#include <vector>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

// Shows the world map page and, when opened for teleporting, lets the player pick a target level
// on it. Enter walks the map's scene tree, and Collect_Nodes turns tagged collections into table
// nodes with icons; the Lua script then appends connection records to the same World_Map_Tables.
// Update_Logic moves m_selected along those records and passes an accept to
// Resolve_World_Map_Accept, which decides between returning, teleporting and nothing. Display
// reads the same selection to scale icons, name the target and choose the button help. The tables
// are fixed arrays that refuse entries once full, and level id 0 stands for no selection or no
// connection.
bool World_Map_Tables::Add_Node(const World_Map_Node& node)
{
    if (m_node_count >= Capacity) {
        JQZ_LOG_ERROR("World map: no more than %u nodes; the node of level 0x%08X is left out", Capacity, node.level);
        return false;
    }
    m_nodes[m_node_count++] = node;
    return true;
}

bool World_Map_Tables::Add_Connection(const World_Map_Connection& connection)
{
    if (m_connection_count >= Capacity) {
        JQZ_LOG_ERROR("World map: no more than %u connections; the record of level 0x%08X is left out", Capacity,
                      connection.level);
        return false;
    }
    m_connections[m_connection_count++] = connection;
    return true;
}

// The search ends at the first record of the level, even when its entry for that direction is 0,
// so a later duplicate record for the level has no effect.
u32 World_Map_Tables::Find_Connection(u32 level, float x, float y) const
{
    for (u32 i = 0; i < m_connection_count; ++i) {
        const World_Map_Connection& c = m_connections[i];
        if (c.level != level)
            continue;
        if (x < 0.0f)
            return c.connection_left;
        if (x > 0.0f)
            return c.connection_right;
        // Reached only when x is zero, so (0.5, -1) gives connection_right and (0, -1) gives
        // connection_up.
        if (y < 0.0f)
            return c.connection_up;
        if (y > 0.0f)
            return c.connection_down;
        return 0;
    }
    return 0;
}

// Scans in insertion order, so the first of two nodes with one level wins. The pointer leads into
// the table itself: after Clear_Nodes, later Add_Node calls overwrite the slot.
const World_Map_Node* World_Map_Tables::Find_Node(u32 level) const
{
    for (u32 i = 0; i < m_node_count; ++i)
        if (m_nodes[i].level == level)
            return &m_nodes[i];
    return nullptr;
}

namespace {

constexpr s32 World_Map_View = 8;
constexpr s32 Icon_View = 9;
constexpr s32 Coop_State_World_Map = 3;
constexpr s32 Coop_State_World_Map_Teleport = 5;
constexpr s32 Coop_State_World_Map_Outside_Story = 8;
constexpr u32 Param_Map_Type = 0xC8F159A2u;   // "map_type"
constexpr u32 Param_Map_Target = 0xE073093Cu; // "map_target"
constexpr u32 Map_Type_Teleport = 0x28058654u; // "teleport"
constexpr u32 Map_Type_Boss = 0xF33B52F0u;     // "boss"
constexpr u32 Transition_Teleport = 5;
constexpr u32 Max_Walk_Depth = 64;

// Ties the script's table keys to the record's members for Fill_Table. The description is shared
// by the whole type, so it is built on the first call and later calls leave at once.
void Describe_Connection()
{
    using Info = Member_Info<World_Map_Connection>;
    if (Info::Is_Described())
        return;
    Info::Begin_Description();
    Info::Add("level", Member_Type_Id, &World_Map_Connection::level);
    Info::Add("connection_left", Member_Type_Id, &World_Map_Connection::connection_left);
    Info::Add("connection_right", Member_Type_Id, &World_Map_Connection::connection_right);
    Info::Add("connection_up", Member_Type_Id, &World_Map_Connection::connection_up);
    Info::Add("connection_down", Member_Type_Id, &World_Map_Connection::connection_down);
}

// Reads the table at stack index 1 into a record, checks its ids and appends it to the owner's
// tables. It returns 0 in every case because the script gets no results back, even for a dropped
// record.
int Lua_Set_Map_Node_Connection(lua_State* state, int, JQZ_Ombrelite_Jul_2007::Script_Instance* instance)
{
    World_Map_Script* script = static_cast<World_Map_Script*>(instance);
    Describe_Connection();
    // Starts zeroed, so a direction the script leaves out reads as 0, no connection.
    World_Map_Connection record = {};
    Fill_Table(record, state, 1);
    struct Field {
        const char* key;
        u32 id;
    };
    const Field fields[] = {{"level", record.level},
                            {"connection_down", record.connection_down},
                            {"connection_up", record.connection_up},
                            {"connection_left", record.connection_left},
                            {"connection_right", record.connection_right}};
    const World_Topology* topology = script->Get_Topology();
    for (const Field& field : fields) {
        // Zero ids are not looked up, and without a topology no id can be checked, so the record
        // is then accepted as it stands.
        if (field.id == 0 || (topology != nullptr && topology->Is_Level_Defined(field.id)))
            continue;
        // The id came from a string of the table: name it as the script did.
        lua_getfield(state, 1, field.key);
        const char* name = lua_isstring(state, -1) ? lua_tostring(state, -1) : "";
        // The name is logged before the pop because Lua guarantees the string pointer only while
        // its value is on the stack.
        JQZ_LOG_ERROR("No such level exists '%s' (while parsing world_map_connections.lua: '.%s')", name, field.key);
        lua_pop(state, 1);
        return 0;
    }
    if (script->Get_Owner().Add_Connection(record)) {
        const char* name = topology != nullptr ? topology->Get_Level_Name(record.level) : nullptr;
        JQZ_LOG("Added level '%s'", name != nullptr ? name : "");
    }
    return 0;
}

/// Calls visit for node and every collection below it, depth first, a node before its children.
template <class Visit>
void Walk_Nodes(JQZ_Ombrelite_Jul_2007::DG_Collection& node, Visit& visit, u32 depth)
{
    // A false from visit prunes only the subtree of that node; its siblings are still visited. The
    // root has depth 0, so collections at depth 64 are visited and those at 65 are not.
    if (depth > Max_Walk_Depth || !visit(node))
        return;
    for (u32 i = 0; i < node.Get_Component_Count(); ++i)
        if (auto* child = dynamic_cast<JQZ_Ombrelite_Jul_2007::DG_Collection*>(node.Get_Component(i)))
            Walk_Nodes(*child, visit, depth + 1);
}

class Screen_Ingame_World_Map final : public Screen_Ingame_Base {
public:
    explicit Screen_Ingame_World_Map(bool teleporting)
        : Screen_Ingame_Base(!teleporting), m_script(m_tables, nullptr), m_teleporting(teleporting)
    {
    }
    const char* Get_Name() const override { return "Screen_Ingame_World_Map"; }
    void Enter() override;
    void Exit() override;
    void Update_Logic(float dt, Menu_Navigator& navigator) override;
    void Display(float dt) override;

private:
    void Collect_Nodes(JQZ_Ombrelite_Jul_2007::DG_Collection& map, s32 kind, u32 type);

    World_Map_Tables m_tables;
    // Holds a reference to m_tables, so it must stay declared after it. Its topology is null until
    // Enter sets one.
    World_Map_Script m_script;
    // Parallel to the node table: m_icons[i] belongs to node i, and an entry may be null.
    std::vector<JQZ_Ombrelite_Jul_2007::DG_Collection*> m_icons;
    // Places map positions in the page's layout box; identity until Enter fits the map.
    Mtx44 m_map = Mtx44::Identity();
    bool m_teleporting;
    // Level id of the teleport target, 0 for none. Collect_Nodes starts it at the current level
    // and Update_Logic moves it.
    u32 m_selected = 0;
};

void Screen_Ingame_World_Map::Enter()
{
    Screen_Ingame_Base::Enter();
    m_gui.Set_Page("IngameWorldMap");
    Game_Manager* game = Game_Manager::Get();
    // Without a game manager the page behaves as in the story.
    const bool story = game == nullptr || game->Is_Story();
    if (!story) {
        // Turns off selection in Update_Logic, since no nodes or connections are loaded on this
        // path.
        m_teleporting = false;
        if (Coop_Menu_State* coop = Get_Coop_Menu_State())
            coop->Send_State(Coop_State_World_Map_Outside_Story);
        return;
    }
    if (Coop_Menu_State* coop = Get_Coop_Menu_State())
        coop->Send_State(m_teleporting ? Coop_State_World_Map_Teleport : Coop_State_World_Map);
    Set_Title(String(Menu_Text("menu_book_title_world_map")));

    Ref_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Set> set = Get_Global_Resource_Set();
    JQZ_Ombrelite_Jul_2007::DG_Collection* map =
        Add_Scene_Object(World_Map_View, set.Get(), Generate_MiniMD5("menu.world_map.map"), 0, 0, 0);
    if (map != nullptr) {
        // The fit comes first because Collect_Nodes computes node positions through m_map.
        Fit_Object_To_Layout_Box(map, Find_Menu_Layout_Box("IngameWorldMap", "MapMesh"), &m_map);
        Collect_Nodes(*map, 0, Map_Type_Teleport);
        Collect_Nodes(*map, 1, Map_Type_Boss);
    }
    // Set before the script runs, because the connection callback checks level ids against this
    // topology.
    m_script.Set_Topology(game != nullptr ? game->Get_World_Topology() : nullptr);
    m_script.Run();
    // The selection is set only when a teleport node's target is the current level; without one,
    // Update_Logic ignores moves and accepts.
    if (m_teleporting && m_selected == 0)
        JQZ_LOG_ERROR("Teleport not identified (not in map)! Teleportation disabled!");
}

// Works in two passes: the walk gathers the collections whose map type matches, then each becomes
// a node and an icon. Both kinds share one node table, so after 200 teleport nodes only 56 boss
// nodes still fit.
void Screen_Ingame_World_Map::Collect_Nodes(JQZ_Ombrelite_Jul_2007::DG_Collection& map, s32 kind, u32 type)
{
    using JQZ_Ombrelite_Jul_2007::DG_Collection;
    DG_Collection* found[World_Map_Tables::Capacity];
    u32 count = 0;
    auto visit = [&](DG_Collection& node) {
        const JQZ_Ombrelite_Jul_2007::Component_Parameter_List* parameters = node.Get_Parameter_List();
        if (parameters != nullptr && parameters->Has(Param_Map_Type) &&
            u32(parameters->Get_Int(Param_Map_Type, 0)) == type) {
            if (count >= World_Map_Tables::Capacity) {
                JQZ_LOG_ERROR("World map: no more than %u nodes of a kind; the rest are left out",
                              World_Map_Tables::Capacity);
                return false;
            }
            found[count++] = &node;
        }
        return true;
    };
    Walk_Nodes(map, visit, 0);
    if (count == 0) {
        JQZ_LOG_ERROR("Nodes of type ? missing from world map, failing.");
        return;
    }
    Game_Manager* game = Game_Manager::Get();
    const u32 current = game != nullptr ? game->Get_Current_Level_Id() : 0;
    Ref_Ptr<Save_Game_Data> save;
    if (game != nullptr)
        game->Get_Save_Game(save);
    Ref_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Set> set = Get_Global_Resource_Set();
    for (u32 i = 0; i < count; ++i) {
        JQZ_Ombrelite_Jul_2007::Weak_Handle<JQZ_Ombrelite_Jul_2007::DG_Transform> transform;
        JQZ_Ombrelite_Jul_2007::Find_DG_Transform_Handle(found[i]->Get_Id(), transform);
        // A collection without a transform counts as lying at the origin, which puts its node at
        // m_map's translation.
        const Mtx44* world = transform.Get() != nullptr ? &transform.Get()->Get_World_Matrix() : nullptr;
        const float wx = world ? world->m[12] : 0.0f, wy = world ? world->m[13] : 0.0f;
        World_Map_Node node = {};
        // Elements 12 and 13 hold the translation, and the world z is ignored. With a scale of 2
        // and a translation of (100, 50), world (10, 5) becomes (120, 60).
        node.x = m_map.m[0] * wx + m_map.m[4] * wy + m_map.m[12];
        node.y = m_map.m[1] * wx + m_map.m[5] * wy + m_map.m[13];
        node.level = u32(found[i]->Get_Parameter_List()->Get_Int(Param_Map_Target, 0));
        node.kind = kind;
        const char* icon = "menu.world_map.boss_default";
        if (kind == 0 && node.level == current) {
            icon = "menu.world_map.teleport_current";
            if (m_teleporting)
                m_selected = node.level;
        } else if (kind == 0) {
            // Without a save no teleporter counts as active, so the disabled icon is shown.
            const bool active = save && save->Get_World_Status().Get().Is_Teleport_Active(node.level);
            icon = active ? "menu.world_map.teleport_available" : "menu.world_map.teleport_disabled";
        }
        if (!m_tables.Add_Node(node))
            break;
        // Pushed even when null, so that icon and node indices stay equal; Display skips the null
        // entries.
        m_icons.push_back(Add_Scene_Object(Icon_View, set.Get(), Generate_MiniMD5(icon), node.x, node.y, 0));
    }
}

// Icons and nodes are emptied together to keep their indices paired when the next Enter fills both
// from the start.
void Screen_Ingame_World_Map::Exit()
{
    Screen_Ingame_Base::Exit();
    m_icons.clear();
    m_tables.Clear_Nodes();
    m_selected = 0;
}

void Screen_Ingame_World_Map::Update_Logic(float dt, Menu_Navigator& navigator)
{
    Screen_Ingame_Base::Update_Logic(dt, navigator);
    // The base update may already have asked for a screen change; input is then left alone so that
    // it cannot add a second request.
    if (Has_Change_Request() || !m_teleporting || m_selected == 0)
        return;
    const float x = navigator.Get_Direction_X(), y = navigator.Get_Direction_Y();
    if (x != 0.0f || y != 0.0f) {
        // Horizontal input wins: with x = 0.5 and y = -1 only connection_right is tried, and if
        // that is 0 the selection stays where it is.
        const u32 next = x != 0.0f ? m_tables.Find_Connection(m_selected, x, 0.0f)
                                   : m_tables.Find_Connection(m_selected, 0.0f, y);
        if (next != 0) {
            // The new level may have an inactive teleporter; that is tested on accept, not on
            // moving.
            m_selected = next;
            Game_Manager* game = Game_Manager::Get();
            const World_Topology* topology = game ? game->Get_World_Topology() : nullptr;
            const char* name = topology ? topology->Get_Level_Name(next) : nullptr;
            JQZ_LOG("New target level: '%s'", name ? name : "");
            Play_Menu_Sound("fx_next_item");
        }
    }
    // Runs after the move, so a direction and an accept in the same update act on the new
    // selection.
    if (!navigator.Accept_Pressed())
        return;
    Game_Manager* game = Game_Manager::Get();
    Ref_Ptr<Save_Game_Data> save;
    if (game != nullptr)
        game->Get_Save_Game(save);
    if (game == nullptr || !save)
        return;
    u32 destination = 0;
    switch (Resolve_World_Map_Accept(m_selected, game->Get_Current_Level_Id(), save->Get_World_Status().Get(),
                                     destination)) {
    case World_Map_Accept::Return_To_Game:
        Return_To_Game();
        break;
    case World_Map_Accept::Teleport:
        // Passes both the level and the locator of its savepoint, which Resolve_World_Map_Accept
        // wrote to destination.
        game->Request_Transition(m_selected, destination, Transition_Teleport);
        Return_To_Game();
        break;
    case World_Map_Accept::Nothing:
        break;
    }
}

void Screen_Ingame_World_Map::Display(float dt)
{
    Screen_Ingame_Base::Display(dt);
    Game_Manager* game = Game_Manager::Get();
    if (game == nullptr)
        return;
    if (!game->Is_Story()) {
        // Outside the story the page tells what the current trial or arcade chapter asks.
        if (game->Is_Arcade() || game->Is_Challenge())
            Challenge_Desc(game->Is_Challenge() ? 2 : 1, game->Get_Current_Level_Id(), game->Get_World_Topology(), m_gui);
        m_gui.Draw_Button_Help(Help_Back, World_Map_View, -1, 1.0f, "ButtonHelp");
        return;
    }
    Ref_Ptr<Save_Game_Data> save;
    game->Get_Save_Game(save);
    // Falls back to a default status when there is no save, so the tests below need no null check.
    const World_Status status = save ? save->Get_World_Status().Get() : World_Status();
    u32 shown = game->Get_Current_Level_Id();
    if (m_teleporting && m_selected != 0) {
        for (u32 i = 0; i < m_tables.Get_Node_Count() && i < m_icons.size(); ++i) {
            const World_Map_Node& node = m_tables.Get_Node(i);
            if (node.kind != 0 || m_icons[i] == nullptr)
                continue;
            JQZ_Ombrelite_Jul_2007::Weak_Handle<JQZ_Ombrelite_Jul_2007::DG_Transform> transform;
            JQZ_Ombrelite_Jul_2007::Find_DG_Transform_Handle(m_icons[i]->Get_Id(), transform);
            if (transform.Get() == nullptr)
                continue;
            // Rewritten at each display, which brings a node that lost the selection back to 1.0.
            // The new matrix replaces the whole local one, so the position has to be set again
            // too.
            const float scale = node.level == m_selected ? 1.7f : 1.0f;
            Mtx44 local = Mtx44::Identity();
            local.m[0] = local.m[5] = local.m[10] = scale;
            local.m[12] = node.x;
            local.m[13] = node.y;
            transform.Get()->Set_Local_Matrix(local);
        }
        shown = m_selected;
    }
    const World_Topology* topology = game->Get_World_Topology();
    // When only viewing, the current level is named whatever its teleporter's state; when
    // teleporting, a target with an inactive teleporter gets no title.
    if (shown != 0 && topology != nullptr &&
        (!m_teleporting || (status.Has_Level(shown) && status.Is_Teleport_Active(shown)))) {
        char target[256];
        Menu_Place_Title(target, sizeof(target), *topology, shown);
        m_gui.Draw_Text("TargetLevel", target, Text_Color::Default, false, nullptr, 0.0f, World_Map_View, -1, 1.0f);
    }
    // Back; back and move; back, move and select.
    u64 help = Help_Back;
    if (m_teleporting) {
        help |= Help_Move;
        // The same test Resolve_World_Map_Accept applies to levels other than the current one.
        if (m_selected != 0 && status.Has_Level(m_selected) && status.Is_Teleport_Active(m_selected))
            help |= Help_Select;
    }
    m_gui.Draw_Button_Help(help, World_Map_View, -1, 1.0f, "ButtonHelp");
}

} // namespace

void World_Map_Script::Register_Functions(lua_State*)
{
    Register_Instance_Function("set_map_node_connection", Lua_Set_Map_Node_Connection);
}

bool World_Map_Script::Run()
{
    JQZ_Ombrelite_Jul_2007::Scripting* scripting = JQZ_Ombrelite_Jul_2007::Scripting::Instance();
    if (scripting == nullptr)
        return false;
    const bool started = scripting->Start_Instance(Get_Game_Resource(16), this);
    // Runs whether or not the script started, so the result is kept first.
    Collect_Garbage();
    return started;
}

World_Map_Accept Resolve_World_Map_Accept(u32 selected, u32 current, const World_Status& status, u32& destination)
{
    destination = 0;
    // Compared before the status tests, so accepting the current level closes the map even if its
    // teleporter is inactive.
    if (selected == current)
        return World_Map_Accept::Return_To_Game;
    if (!status.Has_Level(selected) || !status.Is_Teleport_Active(selected))
        return World_Map_Accept::Nothing;
    const Savepoint* begin = nullptr;
    const Savepoint* end = nullptr;
    Get_Savepoint_Table(begin, end);
    for (const Savepoint* s = begin; s != end; ++s) {
        // The first savepoint of the level in table order gives the destination.
        if (s->m_level_id == selected) {
            destination = s->m_locator_id;
            return World_Map_Accept::Teleport;
        }
    }
    JQZ_LOG_ERROR("World map: level 0x%08X has no savepoint to teleport to", selected);
    return World_Map_Accept::Nothing;
}

JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Ingame_World_Map(bool teleporting)
{
    return Ref_Ptr<Menu_Screen>(new Screen_Ingame_World_Map(teleporting));
}

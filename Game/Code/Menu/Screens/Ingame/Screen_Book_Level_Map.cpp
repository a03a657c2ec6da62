// Screen_Ingame_Level_Map: the level's map mesh with markers for the players and the objects that
// matter to them, and a legend that names the markers.
#include "Menu/Screens/Ingame/Screen_Book_Level_Map.h"

#include "Core/Log.h"
#include "Engine/DG_Collection.h"
#include "Engine/Stream_Scene_Source.h"
#include "Game/Entities/Core/Entity_Base.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Level_Obj_Defs/Breakable_Def.h"
#include "Game/Entities/Level_Obj_Defs/Checkpoint_Def.h"
#include "Game/Entities/Level_Obj_Defs/Collectable_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Shrine_Obj.h"
#include "Game/Entities/Level_Obj_Defs/State_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Trail.h"
#include "Game/Entities/Level_Obj_Defs/Transition_Obj.h"
#include "Game/Entities/Core/Level_Object_Base.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Game_Manager.h"
#include "Game/Level_Manager.h"
#include "Game/Level_Resource_Set.h"
#include "Game/World/Particle_Manager.h"
#include "Game/World/World_Topology.h"
#include "K_Olva/Mtx44.h"
#include "Localization/Tag_DB.h"
#include "Menu/Menu_Manager.h"
#include "Menu/Menu_Navigator.h"
#include "Menu/Screens/Ingame/Screen_Book.h"
#include "Menu/Screens/Screen_Texts.h"
#include "Network/Session/Coop_Menu_State.h"
#include "Network/Session/Online_Matching.h"
#include "Resources/Resource_Set.h"
#include "Scenery/Screen_Quad.h"
#include "Scripting/Support/Menu_Layout.h"
#include "System/Game_Resources.h"
#include "System/Input/Controller.h"
#include "System/Localization/Font_Images.h"
#include "System/Localization/Localization_Ids.h"
#include "Util/Spline_Path.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace JQZ_ORVO;

namespace {

// Draws the level map page: the map mesh, markers over it, a spark that runs along the player's
// trail, and a legend that can be toggled. On entry the mesh is fitted to its layout box, which
// yields the matrix that every marker and the trail go through, so the fit has to come first.
// Markers are collected once per entry, and each display then animates a few of them through
// stored indices before drawing the whole list. The free functions at the end hold the rules for
// images, positions and legend text, and share one marker table with the page.
constexpr s32 Level_Map_View = 8;
constexpr s32 Marker_View = 9;
constexpr s32 Coop_State_Level_Map = 4;
constexpr u32 Control_Legend = 27;
// Levels of this group, like boss rooms, get no markers, trail or legend; Enter compares the
// group's id with that of the level.
constexpr s32 Group_Without_Trail = 6;
// Size of the buffer that Collect_By_Type fills in Add_Entity_Markers, and the upper bound of the
// loop that reads it.
constexpr u32 Max_Collected = 1024;
constexpr float Pi = 3.14159265f;
// The legend's panel and the trail's sparks.
constexpr u32 Legend_Background_Id = 0xE88AAB1A;
constexpr u32 Resource_Map_Player_Trail = 205;
constexpr u32 Max_Trail_Emitters = 8;
// Distance along the spline per second, as Move_Trail multiplies it by dt: a frame of 0.02 s
// advances the path by 0.6.
constexpr float Trail_Speed = 30.0f;

// Row order is the order of the legend's lines, which is why image 100 stands between 90 and 91;
// lookups compare the image and never index by it. The door images 91 to 96 have no text because
// the legend explains doors through 81 and 82 alone. The last two numbers shift the drawn image,
// not the stored marker.
const Map_Marker_Row g_marker_rows[Map_Marker_Row_Count] = {
    {76, "legend_checkpoint_active", 0, 0}, {77, "legend_checkpoint_inactive", 0, 0},
    {78, "legend_crystal_flow", 0, 0},      {79, "legend_crystal_health", 0, 0},
    {80, "legend_gate_boss", 0, 0},         {81, "legend_gate_closed", 0, 0},
    {82, "legend_gate_open", 0, 0},         {83, "legend_guidetrail", 0, 0},
    {84, "legend_player1", 0, 0},           {85, "legend_player2", 0, 0},
    {86, "legend_teleport", 0, -0.005f},    {87, "legend_transition", 0, 0},
    {88, "legend_upgrade_flow", 0, 0},      {89, "legend_upgrade_health", 0, 0},
    {90, "legend_money_vase", 0, 0},        {100, "legend_coop_portal", 0, 0},
    {91, nullptr, 0, -0.05f},               {92, nullptr, 0, -0.05f},
    {93, nullptr, 0, 0},                    {94, nullptr, 0, 0},
    {95, nullptr, 0, 0},                    {96, nullptr, 0, 0},
};

/// One marker as the page draws it: a font image at its map point.
struct Map_Marker {
    s32 image;
    // The scale multiplies the base size of 0.12 in Draw_Marker. It starts at 1, and only the
    // guide trail's marker changes it later.
    float alpha, scale;
    float x, y, depth;
};

class Screen_Ingame_Level_Map final : public Screen_Ingame_Base {
public:
    Screen_Ingame_Level_Map() : Screen_Ingame_Base(true) {}
    const char* Get_Name() const override { return "Screen_Ingame_Level_Map"; }
    void Enter() override;
    void Update_Logic(float dt, Menu_Navigator& navigator) override;
    void Display(float dt) override;

private:
    u32 Place_Map_Marker(s32 image, float alpha, const Vec2& at, float depth);
    void Add_Entity_Markers(s32 type, bool all);
    void Build_Markers();
    void Draw_Marker(const Map_Marker& marker);
    void Build_Trail();
    void Move_Trail(float dt);

    bool m_legend_shown = false;
    // Level space to page space, filled by the fit in Enter. Markers are placed through it once,
    // while the trail's spark uses it on each display.
    Mtx44 m_map = Mtx44::Identity();
    // An index into m_markers, or -1 for none. Indices are kept instead of pointers because a
    // later push_back may move the vector's storage.
    s32 m_guide_marker = -1;
    s32 m_boss_gate_marker = -1;
    float m_time = 0.0f;
    s32 m_player_markers[2] = {-1, -1};
    // Resting places of the player markers. Display computes the bobbing height from these each
    // time, so the movement never adds up.
    Vec2 m_player_positions[2] = {};
    // Gates more than the trail: without it Enter places no markers at all, and neither the legend
    // nor its button prompt is available.
    bool m_guide_trail_shown = true;
    // The local player holds the vase map: vases are marked and the legend names them.
    bool m_vase_map = false;
    Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance> m_trail_emitters[Max_Trail_Emitters];
    u32 m_trail_emitter_count = 0;
    Spline_Path m_trail_path;
    Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect> m_trail_effect;
    std::vector<Map_Marker> m_markers;
    Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad> m_legend_background;
    float m_legend_fade = 0.0f;
};

void Screen_Ingame_Level_Map::Enter()
{
    Screen_Ingame_Base::Enter();
    m_gui.Set_Page("IngameLevelMap");
    // Tells the co-op partner's side which page is open here; Screen_Game sends state 0 once play
    // resumes.
    if (Coop_Menu_State* coop = Get_Coop_Menu_State())
        coop->Send_State(Coop_State_Level_Map);
    Game_Manager* game = Game_Manager::Get();
    const World_Topology* topology = game ? game->Get_World_Topology() : nullptr;
    if (topology == nullptr)
        return;
    const u32 level = game->Get_Current_Level_Id();
    const bool boss_room = Is_Boss_Room_Level(level);
    char title[256];
    Menu_Place_Title(title, sizeof(title), *topology, level, boss_room);
    Set_Title(String(title));

    Level_Manager* levels = game->Get_Level_Manager();
    Level_Resources* resources = levels ? levels->Get_Level_Resources() : nullptr;
    // A map id of 0 means the level has no map. The page then stays open with its title but
    // without mesh, markers or legend panel.
    if (resources == nullptr || resources->Get_Map_Id() == 0) {
        JQZ_LOG_ERROR("Level has no map protoscene, ignoring map display.");
        return;
    }
    Ref_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Set> set = resources->Get_Resource_Set();
    JQZ_Ombrelite_Jul_2007::DG_Collection* map = Add_Scene_Object(Level_Map_View, set.Get(), resources->Get_Map_Id(), 0, 0, 0);
    // Besides fitting the mesh, this call fills m_map. It must succeed before Build_Markers, which
    // converts level positions through that matrix.
    if (map == nullptr || !Fit_Object_To_Layout_Box(map, Find_Menu_Layout_Box("IngameLevelMap", "MapMesh"), &m_map)) {
        JQZ_LOG_ERROR("Level map has no visible meshes, failing! (always visible attribute missing?)");
        return;
    }
    // Both conditions must hold: the level lies outside the group without a trail, and it is not a
    // boss room.
    m_guide_trail_shown =
        topology->Get_Level_Group_Id(level) != World_Topology::Get_Group_Id(Group_Without_Trail) && !boss_room;
    if (m_guide_trail_shown) {
        Build_Markers();
        Build_Trail();
    }
    m_legend_fade = 0.0f;
    if (const Menu_Layout_Box* box = Find_Menu_Layout_Box("IngameLevelMap", "LegendBG")) {
        const float corner0[2] = {box->left, box->top};
        const float corner1[2] = {box->right, box->bottom};
        Create_Menu_Layer_Quad(m_legend_background, Marker_View, Legend_Background_Id, corner0, corner1, 0.0f,
                               Menu_Quad_Render_Slot - 1);
    }
}

// Builds the path from the local player's recorded positions, then one emitter to run along it.
// Each missing piece ends the work early, and as the emitter is counted last, Move_Trail does
// nothing unless the path was built before it.
void Screen_Ingame_Level_Map::Build_Trail()
{
    Game_Manager* game = Game_Manager::Get();
    Player_Manager* players = game ? game->Get_Player_Manager() : nullptr;
    const Player_Actor* player = players ? players->Get_Local_Player() : nullptr;
    if (player == nullptr || !player->Get_Position_Tracker().Has_Enough_Points()) {
        JQZ_LOG("Spline trail not generated, not enough trail data.");
        return;
    }
    JQZ_LOG("Generating spline trail.");
    player->Get_Position_Tracker().Build_Spline(m_trail_path);
    Menu_Manager* menus = Get_Menu_Manager();
    JQZ_Ombrelite_Jul_2007::Particle_System* particles = menus ? menus->Get_Layer_Particles(Marker_View) : nullptr;
    Level_Manager* levels = game->Get_Level_Manager();
    JQZ_Ombrelite_Jul_2007::Scene_Stream* stream = levels ? levels->Get_Scene_Source() : nullptr;
    if (particles == nullptr || stream == nullptr)
        return;
    // The effect is kept in a member beside its instances, so the page holds its own reference for
    // as long as the emitters may run.
    m_trail_effect = Create_Global_Particle_Effect(*particles, *stream, Get_Game_Resource(Resource_Map_Player_Trail), -1);
    if (!m_trail_effect)
        return;
    Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance> emitter = m_trail_effect->Create_Instance(0.0f);
    if (!emitter)
        return;
    if (m_trail_emitter_count >= Max_Trail_Emitters) {
        JQZ_LOG_ERROR("Screen_Ingame_Level_Map: no more than %u trail emitters", Max_Trail_Emitters);
        return;
    }
    emitter->Set_Rate(1.0f);
    m_trail_emitters[m_trail_emitter_count++] = emitter;
}

// Advances the shared path and puts each emitter at the same point of it. Nothing happens without
// an emitter, so an unbuilt path is never read.
void Screen_Ingame_Level_Map::Move_Trail(float dt)
{
    if (m_trail_emitter_count == 0)
        return;
    m_trail_path.Move(dt * Trail_Speed);
    // At its end the path starts over, so the spark runs the trail in a loop as long as the page
    // is displayed.
    if (m_trail_path.Get_Param() >= m_trail_path.Get_Max_Param())
        m_trail_path.Reset_Position();
    const Vec3 at = m_trail_path.Get_Position();
    // Uses the plain map point, without the shift that Map_Marker_Position adds for font images,
    // so the spark runs on the path itself.
    const Vec2 on_map = Map_Point(m_map, at.x, at.y);
    Mtx44 place = Mtx44::Identity();
    place.m[12] = on_map.x;
    place.m[13] = on_map.y;
    for (u32 i = 0; i < m_trail_emitter_count; ++i)
        m_trail_emitters[i]->Set_Transform(place);
}

// Appends a marker and returns its index, which stays valid until Build_Markers clears the list;
// callers keep it for markers that are animated later.
u32 Screen_Ingame_Level_Map::Place_Map_Marker(s32 image, float alpha, const Vec2& at, float depth)
{
    m_markers.push_back(Map_Marker{image, alpha, 1.0f, at.x, at.y, depth});
    return u32(m_markers.size() - 1);
}

// Places a marker for each living entity of one type that has an image. With all set, the object's
// own Is_Shown_On_Map is not asked; Build_Markers does this for type 48 only, whose trail decides
// by itself whether it has a point to mark.
void Screen_Ingame_Level_Map::Add_Entity_Markers(s32 type, bool all)
{
    Game_Manager* game = Game_Manager::Get();
    Entity_Manager* entities = game ? game->Get_Entity_Manager() : nullptr;
    if (entities == nullptr)
        return;
    std::vector<Entity_Base*> collected(Max_Collected, nullptr);
    u32 count = 0;
    entities->Collect_By_Type(type, collected.data(), count);
    for (u32 i = 0; i < count && i < Max_Collected; ++i) {
        Entity_Base* entity = collected[i];
        if (entity == nullptr || !entity->Is_Alive())
            continue;
        if (!all) {
            Level_Obj_Entity* object = dynamic_cast<Level_Obj_Entity*>(entity);
            if (object == nullptr || !object->Is_Shown_On_Map())
                continue;
        }
        // A negative image means the entity is not to be marked, for instance a breakable that is
        // no vase, or a vase without the vase map.
        const s32 image = Map_Marker_For_Entity(type, *entity, m_vase_map);
        if (image < 0)
            continue;
        Vec2 at = entity->Get_Position();
        if (type == 48) {
            const Trail* trail = dynamic_cast<const Trail*>(entity);
            // A trail is marked at its next marked point, not at the entity's position; one that
            // reports no such point gets no marker.
            if (trail == nullptr || !trail->Get_Next_Marked_Point(at))
                continue;
        }
        float alpha = 1.0f;
        if (type == Upgrade_Shrine::type_id) {
            const Upgrade_Shrine* upgrade = dynamic_cast<const Upgrade_Shrine*>(entity);
            // A shrine that is no longer available stays on the map, drawn at half opacity.
            if (upgrade != nullptr && !upgrade->Is_Available())
                alpha = 0.5f;
        }
        const u32 marker = Place_Map_Marker(image, alpha, Map_Marker_Position(m_map, at.x, at.y), -0.5f);
        if (type == 48) {
            // Several active trails are an error in the level's data, yet each keeps its marker.
            // The index is overwritten, so only the last one found pulses.
            if (m_guide_marker >= 0)
                JQZ_LOG_ERROR("Level design fail! Map found multiple active guidetrails! Using a random one for map.");
            m_guide_marker = s32(marker);
        }
        if (image == Map_Image_Gate_Boss)
            m_boss_gate_marker = s32(marker);
    }
}

// Rebuilds the list from the current state of the game. Object and player positions are read here
// and not again, so the markers show where things stood when the page was entered.
void Screen_Ingame_Level_Map::Build_Markers()
{
    m_markers.clear();
    m_guide_marker = m_boss_gate_marker = -1;
    Game_Manager* game = Game_Manager::Get();
    Player_Manager* players = game ? game->Get_Player_Manager() : nullptr;
    const Player_Actor* local = players ? players->Get_Local_Player() : nullptr;
    // Must be set before the entity pass below, which hands it to Map_Marker_For_Entity; the
    // legend reads the same flag, so its vase line matches the markers.
    m_vase_map = local != nullptr && local->Get_Progress().Is_Meta_Unlocked(Player_Progression::meta_vase_map);
    // The limit of 2 is the length of the two player arrays, whatever the player count says.
    for (u32 i = 0; players != nullptr && i < players->Get_Player_Count() && i < 2; ++i) {
        const Player_Actor* player = players->Get_Player(i);
        if (player == nullptr)
            continue;
        const Vec2 at = Map_Marker_Position(m_map, player->Get_Position().x, player->Get_Position().y);
        m_player_markers[i] = s32(Place_Map_Marker(i == 0 ? Map_Image_Player_1 : Map_Image_Player_2, 1.0f, at, -1.0f));
        m_player_positions[i] = at;
    }
    // Also the drawing order, since Display walks the list from front to back; the player markers
    // were added before all of these.
    static const s32 types[] = {6, 17, 41, 42, 15, 7, 40, 48, 20};
    for (const s32 type : types)
        Add_Entity_Markers(type, type == 48);
}

void Screen_Ingame_Level_Map::Update_Logic(float dt, Menu_Navigator& navigator)
{
    Screen_Ingame_Base::Update_Logic(dt, navigator);
    // The base class has just handled its own input and may have asked to leave the page; the
    // legend key is then ignored.
    if (Has_Change_Request() || !m_guide_trail_shown)
        return;
    if (navigator.Get_Controller().Was_Pressed(Control_Legend)) {
        Play_Menu_Sound("fx_next_item");
        m_legend_shown = !m_legend_shown;
    }
}

// Adds the table's offset for the image at drawing time, so the stored position stays free of it.
// For example, the teleport image is drawn 0.005 lower in y than its stored point; an image
// without a row gets no offset.
void Screen_Ingame_Level_Map::Draw_Marker(const Map_Marker& marker)
{
    const Map_Marker_Row* row = Find_Map_Marker_Row(marker.image);
    const float position[2] = {marker.x + (row ? row->dx : 0.0f), marker.y + (row ? row->dy : 0.0f)};
    const float size[2] = {0.12f * marker.scale, 0.12f * marker.scale};
    const Text_Color colour = {Text_Color::Default.r, Text_Color::Default.g, Text_Color::Default.b, marker.alpha};
    m_gui.Draw_Free_Text(Font_Images::Get_Image_Text(marker.image), position, size, colour, 1, Marker_View);
}

void Screen_Ingame_Level_Map::Display(float dt)
{
    Screen_Ingame_Base::Display(dt);
    m_time += dt;
    // Back, and the legend's show or hide prompt while the guide trail is shown.
    const u64 help = Help_Back | (m_guide_trail_shown ? u64(m_legend_shown ? Help_Legend_Hide : Help_Legend_Show) : 0);
    m_gui.Draw_Button_Help(help, Level_Map_View, -1, 1.0f, "ButtonHelp");

    // Swings between 0 and 1 about every 2.1 seconds (2 pi / 3). At time 0 the sine is 0 and the
    // wave 0.5.
    const float wave = std::clamp(1.0f - (std::sin(3.0f * m_time) + 1.0f) * 0.5f, 0.0f, 1.0f);
    if (m_guide_marker >= 0) {
        Map_Marker& guide = m_markers[u32(m_guide_marker)];
        guide.alpha = wave * 0.7f + 0.3f;
        // Undoes the alpha formula (1.4285714 is 1 / 0.7) to get the wave back, then maps it to a
        // scale from 1 to 2.5. A wave of 0.5 gives alpha 0.65 and scale 1.75; a wave of 0 gives
        // 0.3 and 1.
        guide.scale = std::clamp((guide.alpha - 0.3f) * 1.4285714f, 0.0f, 1.0f) * 1.5f + 1.0f;
    }
    // The boss gate pulses in opacity only, between 0.5 and 1, and keeps its size.
    if (m_boss_gate_marker >= 0)
        m_markers[u32(m_boss_gate_marker)].alpha = (wave + 1.0f) * 0.5f;
    for (u32 i = 0; i < 2; ++i) {
        if (m_player_markers[i] < 0)
            continue;
        Map_Marker& player = m_markers[u32(m_player_markers[i])];
        player.x = m_player_positions[i].x;
        // The absolute sine makes the marker hop: it rises by at most 0.01 and touches its resting
        // height about every 0.79 seconds (pi / 4).
        player.y = m_player_positions[i].y + std::fabs(std::sin(4.0f * m_time)) * 0.01f;
    }
    for (const Map_Marker& marker : m_markers)
        Draw_Marker(marker);
    Move_Trail(dt);

    Game_Manager* game = Game_Manager::Get();
    if (m_guide_trail_shown) {
        // Closes 9% of the remaining gap on each display, so the fade starts fast and slows down:
        // from 0 it goes to 0.09, then about 0.172, then about 0.246.
        m_legend_fade += ((m_legend_shown ? 1.0f : 0.0f) - m_legend_fade) * 0.09f;
        // The text is drawn only while the legend is switched on, so on hiding it goes at once and
        // the panel behind it fades out.
        if (m_legend_shown) {
            const char* host = nullptr;
            const char* client = nullptr;
            // Outside co-op both names stay null, which makes Build_Map_Legend use its
            // single-player lines.
            Online_Matching* matching = game && game->Is_Coop_Game() ? Get_Online_Matching() : nullptr;
            if (matching != nullptr) {
                host = matching->Get_Host_Gamer_Name();
                client = matching->Get_Client_Gamer_Name();
            }
            char legend[1024];
            Build_Map_Legend(legend, sizeof(legend), m_vase_map, host, client);
            const Text_Color colour = {Text_Color::Default.r, Text_Color::Default.g, Text_Color::Default.b,
                                       m_legend_fade};
            m_gui.Draw_Text("LegendText", legend, colour, false, nullptr, 0.0f, Marker_View, 3, 1.0f);
        }
        if (m_legend_background)
            m_legend_background->Set_Alpha(m_legend_fade);
    }
    if (game != nullptr && game->Is_Story()) {
        char meta[64];
        std::snprintf(meta, sizeof(meta), "%s %u/%u", Font_Images::Get_Image_Text(97),
                      game->Get_Level_Services().stats.collectable_taken[Collectable_Kind::meta],
                      game->Get_Level_Services().stats.collectable_total[Collectable_Kind::meta]);
        m_gui.Draw_Text("CurrentMeta", meta, Text_Color::Default, false, nullptr, 0.0f, Level_Map_View, -1, 1.0f);
    }
}

} // namespace

const Map_Marker_Row* Get_Map_Marker_Table() { return g_marker_rows; }

const Map_Marker_Row* Find_Map_Marker_Row(s32 image)
{
    for (const Map_Marker_Row& row : g_marker_rows)
        if (row.image == image)
            return &row;
    return nullptr;
}

// Takes the level point as lying at z 0 and does not divide by w, so the map matrix has to be
// affine. With an identity matrix whose m[12] is 0.5, the point (2, 3) lands on (2.5, 3).
Vec2 Map_Point(const Mtx44& map, float x, float y)
{
    return Vec2{map.m[0] * x + map.m[4] * y + map.m[12], map.m[1] * x + map.m[5] * y + map.m[13]};
}

Vec2 Map_Marker_Position(const Mtx44& map, float x, float y)
{
    const Vec2 p = Map_Point(map, x, y);
    return Vec2{p.x - 0.01f, p.y + 0.03f};
}

// Sorts the rotation into four quarters. Upside down is tested first, by absolute value, because
// it lies at both ends of the range; otherwise 3.0 would count as left. A rotation of 1.57 gives
// 95 or 96, -1.57 gives 93 or 94, and exactly pi / 4 on either side still counts as normal.
// Rotations are expected within -pi to pi, as nothing wraps them here.
s32 Map_Door_Image(float rotation, bool open)
{
    JQZ_LOG("door rotation %f:", double(rotation));
    if (std::fabs(rotation) > 3.0f * Pi / 4.0f) {
        JQZ_LOG("upsidedown door");
        return open ? 91 : 92;
    }
    if (rotation > Pi / 4.0f) {
        JQZ_LOG("left door");
        return open ? 95 : 96;
    }
    if (rotation >= -Pi / 4.0f) {
        JQZ_LOG("normal door");
        return open ? 82 : 81;
    }
    JQZ_LOG("right door");
    return open ? 93 : 94;
}

// The type number picks the case, and the cast then reads the detail that picks between two
// images. Where the cast fails, most cases fall back to the plainer image, such as an inactive
// checkpoint or a closed door, but an upgrade shrine or a breakable gets none.
s32 Map_Marker_For_Entity(s32 type, Entity_Base& entity, bool vase_map)
{
    switch (type) {
    case Checkpoint_Def::type_id: {
        const Checkpoint_Def* checkpoint = dynamic_cast<const Checkpoint_Def*>(&entity);
        return checkpoint != nullptr && checkpoint->Is_Last_Checkpoint() ? Map_Image_Checkpoint_Active
                                                                           : Map_Image_Checkpoint_Inactive;
    }
    case 7:
        return Map_Image_Teleport;
    case 15: {
        const Transition_Obj* transition = dynamic_cast<const Transition_Obj*>(&entity);
        return transition != nullptr && transition->Is_Boss_Door() ? Map_Image_Gate_Boss : Map_Image_Transition;
    }
    case 17: {
        const State_Obj* door = dynamic_cast<const State_Obj*>(&entity);
        return Map_Door_Image(entity.Get_Rotation(), door != nullptr && door->Is_Activated());
    }
    case 40:
        return Map_Image_Coop_Portal;
    case Shrine_Obj::type_id: {
        const Shrine_Obj* shrine = dynamic_cast<const Shrine_Obj*>(&entity);
        return shrine != nullptr && shrine->Is_Health_Mode() ? Map_Image_Shrine_Health : Map_Image_Shrine_Flow;
    }
    case Upgrade_Shrine::type_id: {
        const Upgrade_Shrine* upgrade = dynamic_cast<const Upgrade_Shrine*>(&entity);
        if (upgrade == nullptr)
            return -1;
        return upgrade->Get_Upgrade_Type() == Upgrade_Shrine::upgrade_flow ? Map_Image_Upgrade_Flow
                                                                           : Map_Image_Upgrade_Health;
    }
    case 48:
        return Map_Image_Guide_Trail;
    case Breakable_Def::type_plain: {
        const Breakable_Def* breakable = dynamic_cast<const Breakable_Def*>(&entity);
        return vase_map && breakable != nullptr && breakable->Is_Vase() ? Map_Image_Money_Vase : -1;
    }
    default:
        return -1;
    }
}

// Writes the lines one after another into the caller's buffer, with used as the length so far. For
// a null buffer or a size of 0 it returns an empty literal instead of out.
const char* Build_Map_Legend(char* out, std::size_t size, bool vase_map, const char* host_gamer,
                             const char* client_gamer)
{
    if (out == nullptr || size == 0)
        return "";
    // Both names are needed: with only one of them the legend is the single-player one, and player
    // 1 keeps the table's text.
    const bool coop = host_gamer != nullptr && client_gamer != nullptr;
    int used = std::snprintf(out, size, "%s\n", Menu_Text("legend_title"));
    for (const Map_Marker_Row& row : g_marker_rows) {
        // snprintf returns the length it wanted, not what fitted. With a size of 16 and a title
        // line of 20 characters, used becomes 20 and all rows are skipped, which keeps size - used
        // from wrapping around; the text stays cut off but terminated.
        if (row.legend_text == nullptr || used < 0 || std::size_t(used) >= size)
            continue;
        if (row.image == Map_Image_Money_Vase && !vase_map)
            continue;
        if (row.image == Map_Image_Player_2 && !coop)
            continue;
        const char* text = Menu_Text(row.legend_text);
        if (coop && row.image == Map_Image_Player_1)
            text = host_gamer;
        else if (coop && row.image == Map_Image_Player_2)
            text = client_gamer;
        used += std::snprintf(out + used, size - std::size_t(used), "%s %s\n", Font_Images::Get_Image_Text(row.image),
                              text);
    }
    return out;
}

JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Ingame_Level_Map() { return Ref_Ptr<Menu_Screen>(new Screen_Ingame_Level_Map); }

// Menu_Screen: requests, the immediate-mode list, the cursor and the menu sounds.
#include "Menu/Menu_Screen.h"

#include "Core/Log.h"
#include "Engine/DG_Collection.h"
#include "Engine/DG_Factory.h"
#include "Engine/DG_Transform.h"
#include "Engine/Level.h"
#include "Engine/Stream_Scene_Source.h"
#include "Localization/Tag_DB.h"
#include "Menu/Menu_Manager.h"
#include "Menu/Menu_Navigator.h"
#include "Resources/Resource_Set.h"
#include "Scenery/Tridex_Mesh_Node.h"
#include "Scripting/Support/Menu_Layout.h"
#include "Streaming/Stream.h"
#include "Streaming/Streaming_Database.h"
#include "System/Audio/Audio_Event.h"
#include "System/Master_Stream.h"

#include <algorithm>

using JQZ_ORVO::Mtx44;
using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using JQZ_ORVO::Vec3;
using JQZ_Ombrelite_Jul_2007::DG_Collection;
using JQZ_Ombrelite_Jul_2007::Tridex_Mesh_Node;
using JQZ_Ombrelite_Jul_2007::Weak_Handle;

namespace {

/// Collections a scene-object walk visits at most: a bound on data-made trees.
constexpr u32 Max_Walk_Nodes = 512;

/// Calls visit for root and every collection below it, depth first, a node before its children.
template <class Visit>
void Walk(DG_Collection* root, Visit&& visit)
{
    if (root == nullptr)
        return;
    DG_Collection* stack[Max_Walk_Nodes];
    u32 depth = 0, visited = 0;
    stack[depth++] = root;
    while (depth > 0 && visited < Max_Walk_Nodes) {
        DG_Collection* node = stack[--depth];
        ++visited;
        // A visitor that returns false ends the whole walk, not just this branch.
        if (!visit(*node))
            return;
        // Children are pushed last to first so that the first one is popped next. Once 512 nodes
        // are waiting, the children not yet pushed are left out.
        for (u32 i = node->Get_Component_Count(); i > 0 && depth < Max_Walk_Nodes; --i)
            if (auto* child = dynamic_cast<DG_Collection*>(node->Get_Component(i - 1)))
                stack[depth++] = child;
    }
}

void Play_Audio_Event(const char* name)
{
    const s32 index = Audio_Event::Find_By_Name(name);
    // A name without an event gives a negative index and stays silent.
    if (index >= 0)
        Audio_Event::Play(index);
}

Menu_Sound_Player g_sound_player = Play_Audio_Event;

} // namespace

// Null brings back Play_Audio_Event, so the pointer is never null and Play_Menu_Sound can call it
// unchecked.
void Set_Menu_Sound_Player(Menu_Sound_Player player) { g_sound_player = player ? player : Play_Audio_Event; }

void Play_Menu_Sound(const char* name) { g_sound_player(name); }

Screen_Change_Request Make_Pop_Request(const char* name, s32 fade)
{
    Screen_Change_Request r;
    r.kind = Screen_Change_Request::Pop;
    if (name && *name)
        r.name.Assign(name);
    r.fade = fade;
    return r;
}

Screen_Change_Request Make_Push_Request(Menu_Screen* screen, s32 fade)
{
    Screen_Change_Request r;
    r.kind = Screen_Change_Request::Push;
    r.screen = screen;
    r.fade = fade;
    return r;
}

Screen_Change_Request Make_Push_Request_Fade_In(Menu_Screen* screen)
{
    return Make_Push_Request(screen, Screen_Change_Request::Fade_In);
}

Screen_Change_Request Make_Replace_Request(Menu_Screen* screen, const char* name, s32 fade)
{
    Screen_Change_Request r;
    r.kind = Screen_Change_Request::Replace;
    r.screen = screen;
    if (name && *name)
        r.name.Assign(name);
    r.fade = fade;
    return r;
}

Menu_Screen::Menu_Screen() : m_cursor(new Selection_Cursor) {}

// Covers a screen destroyed without Exit; after Exit the list is already empty and this does
// nothing.
Menu_Screen::~Menu_Screen() { Remove_All_Scene_Objects(); }

// Codes 0 and 1 close the screen with the pop sounds; other codes change nothing. The result is 0
// either way.
s32 Menu_Screen::Handle_Menu_Exception(u32 code)
{
    if (code == 0 || code == 1)
        Set_Change_Request(Make_Pop_Request("", Screen_Change_Request::Fade_Out_In), true);
    return 0;
}

// Drops an accept left from an earlier stay, which would otherwise fire the selected line as soon
// as the list is built. The selection itself is kept.
void Menu_Screen::Enter() { m_accept = false; }

void Menu_Screen::Exit()
{
    Remove_All_Scene_Objects();
    m_accept = false;
}

// Builds the scene, hands it to the root of the view's level and keeps only a weak handle, the
// level's id and a colour record. The returned pointer is therefore not the caller's to delete.
// Each failure is logged and gives null, before anything has been added to the level or to the
// lists.
DG_Collection* Menu_Screen::Add_Scene_Object(s32 view, JQZ_Ombrelite_Jul_2007::Resource_Set* set, u32 resource_id,
                                             float x, float y, float z)
{
    using namespace JQZ_Ombrelite_Jul_2007;
    Menu_Manager* manager = Get_Menu_Manager();
    Level* level = manager ? manager->Get_Layer_Level(view) : nullptr;
    Resource_Handle scene;
    if (set)
        set->Get_Scene(scene, resource_id);
    if (!level || !scene.Value()) {
        JQZ_LOG_ERROR("Menu_Screen %s: no scene %08X or no layer for view %d", Get_Name(), resource_id, view);
        return nullptr;
    }
    // The stream and its source are made for the first object and reused for later ones.
    if (!m_scene_source) {
        m_scene_stream = Get_Master_Stream();
        if (!m_scene_stream) {
            JQZ_LOG_ERROR("Menu_Screen %s: no stream to build scene %08X from", Get_Name(), resource_id);
            return nullptr;
        }
        m_scene_source = std::make_unique<Stream_Scene_Source>(*m_scene_stream);
    }
    // The source builds only from blocks fetched through it: the scene's block is fetched so.
    JQZ_Ombrelite_Jul_2007::Streaming_Database* database = m_scene_stream->Get_When_Ready();
    const s32 block = database != nullptr ? database->Find(Resource_Both_Scene_Manifests, resource_id) : -1;
    // Without a database, or without a positive block number, nothing is fetched and the build
    // goes ahead with the scene as it is.
    if (block > 0)
        m_scene_source->Get_Typed_Block(scene, u32(block), JQZ_Streamer_Nov_2004::Make_Tag('S', 'C', 'N', 'E'));
    Mtx44 placement = Mtx44::Identity();
    placement.m[12] = x;
    placement.m[13] = y;
    placement.m[14] = z;
    Owner_Ptr<DG_Collection> built;
    level->m_factory->Build(built, *m_scene_source, level, static_cast<const Scene_Desc*>(scene.Value()), &placement,
                            nullptr, false);
    if (!built) {
        JQZ_LOG_ERROR("Menu_Screen %s: scene %08X could not be built", Get_Name(), resource_id);
        return nullptr;
    }
    // The raw pointer is taken now because built gives up ownership when the object joins the
    // root.
    DG_Collection* object = built.Get();
    Scene_Object entry;
    entry.object = std::make_unique<Weak_Handle<DG_Collection>>();
    Find_Component_Handle(object->Get_Id(), *entry.object);
    // An id rather than a pointer, as the level may be gone by the time the object is removed;
    // Find_Level then finds nothing.
    entry.level_id = level->Get_Id();
    level->m_root->Add_Component(std::move(built));
    // Two colours of four floats, white and zero. The record has its own heap block so that its
    // address stays the same when m_object_colours grows.
    std::unique_ptr<float[]> colour(new float[8]{1, 1, 1, 1, 0, 0, 0, 0});
    const float* record = colour.get();
    // All the meshes found in the object share the one record, so a single write in Display
    // recolours them together.
    Walk(object, [record](DG_Collection& node) {
        if (Tridex_Mesh_Node* mesh = JQZ_Ombrelite_Jul_2007::Find_Tridex_Mesh_Node(node.Get_Id()))
            mesh->Set_Colors(record, record + 4);
        return true;
    });
    // The two arrays go by the same index: record i belongs to object i, so they must grow and
    // shrink together.
    m_objects.push_back(std::move(entry));
    m_object_colours.push_back(std::move(colour));
    return object;
}

// The null test matters because a handle whose object has gone also gives null and would match.
// Display rewrites the whole record, so a change made through the result lasts until the next
// Display.
float* Menu_Screen::Find_Object_Colour(const DG_Collection* object)
{
    for (std::size_t i = 0; object && i < m_objects.size(); ++i)
        if (m_objects[i].object->Get() == object)
            return m_object_colours[i].get();
    return nullptr;
}

// An object that this screen did not add, or null, is ignored.
void Menu_Screen::Remove_Scene_Object(DG_Collection* object)
{
    for (std::size_t i = 0; object && i < m_objects.size(); ++i) {
        if (m_objects[i].object->Get() != object)
            continue;
        m_objects[i].object->Release();
        // The level owns the placed object; a level that went has deleted it already.
        if (JQZ_Ombrelite_Jul_2007::Level* level = JQZ_Ombrelite_Jul_2007::Find_Level(m_objects[i].level_id))
            level->m_root->Remove_Component(object);
        // The last object and record take the freed places, as the meshes keep the records' addresses.
        m_objects[i] = std::move(m_objects.back());
        m_objects.pop_back();
        // Must mirror the move above: removing object 0 of three puts object 2 and record 2 at
        // index 0.
        m_object_colours[i] = std::move(m_object_colours.back());
        m_object_colours.pop_back();
        return;
    }
}

void Menu_Screen::Remove_All_Scene_Objects()
{
    while (!m_objects.empty()) {
        Scene_Object& last = m_objects.back();
        // An object already deleted with its level leaves an empty handle, and only its entry and
        // record are dropped.
        if (DG_Collection* object = last.object->Get()) {
            last.object->Release();
            if (JQZ_Ombrelite_Jul_2007::Level* level = JQZ_Ombrelite_Jul_2007::Find_Level(last.level_id))
                level->m_root->Remove_Component(object);
        }
        m_objects.pop_back();
        m_object_colours.pop_back();
    }
}

// Scales and centres the first mesh of the object in the box, keeping its proportions. The matrix
// goes to the transform found under that mesh's node id, and to out even when there is no such
// transform. Without a box, a mesh or any extent it returns false and leaves out untouched.
bool Fit_Object_To_Layout_Box(DG_Collection* object, const Menu_Layout_Box* box, Mtx44* out)
{
    if (!box)
        return false;
    const Tridex_Mesh_Node* first = nullptr;
    u32 first_id = 0;
    Walk(object, [&](DG_Collection& node) {
        first = JQZ_Ombrelite_Jul_2007::Find_Tridex_Mesh_Node(node.Get_Id());
        first_id = node.Get_Id();
        // Stops the walk at the first mesh, so first_id is then that mesh's node.
        return first == nullptr;
    });
    if (!first)
        return false;
    JQZ_Ombrelite_Jul_2007::AA_Box bounds;
    first->Get_Local_Bounds(bounds);
    const float width = bounds.m_max.x - bounds.m_min.x, height = bounds.m_max.y - bounds.m_min.y;
    const float box_width = box->right - box->left, box_height = box->top - box->bottom;
    // A flat mesh fits by its one extent; one without any extent has no scale that fits it.
    float scale;
    if (width > 0.0f && height > 0.0f)
        scale = std::min(box_width / width, box_height / height);
    else if (width > 0.0f)
        scale = box_width / width;
    else if (height > 0.0f)
        scale = box_height / height;
    else
        return false;
    const float centre_x = (bounds.m_min.x + bounds.m_max.x) / 2, centre_y = (bounds.m_min.y + bounds.m_max.y) / 2;
    Mtx44 m = Mtx44::Identity();
    m.m[0] = m.m[5] = m.m[10] = scale;
    // Brings the scaled mesh centre onto the box centre. A mesh from x 1 to 5 at scale 50 in a box
    // from 0 to 200 gets 100 - 150 = -50, so its edges land on 0 and 200.
    m.m[12] = (box->left + box->right) / 2 - scale * centre_x;
    m.m[13] = (box->top + box->bottom) / 2 - scale * centre_y;
    Weak_Handle<JQZ_Ombrelite_Jul_2007::DG_Transform> transform;
    JQZ_Ombrelite_Jul_2007::Find_DG_Transform_Handle(first_id, transform);
    if (JQZ_Ombrelite_Jul_2007::DG_Transform* t = transform.Get())
        t->Set_World_Matrix(m);
    if (out)
        *out = m;
    return true;
}

// A new request overwrites the one held before. A Replace request is silent even with play_sound
// set.
void Menu_Screen::Set_Change_Request(const Screen_Change_Request& request, bool play_sound)
{
    m_own_request = request;
    if (!play_sound)
        return;
    if (request.kind == Screen_Change_Request::Pop) {
        Play_Menu_Sound("fx_button_back");
        Play_Menu_Sound("fx_page_change");
    } else if (request.kind == Screen_Change_Request::Push) {
        Play_Menu_Sound("fx_page_change");
    }
}

// Starts the list afresh; the Add_Entry calls that follow number the lines from 0. The selection,
// a pending accept and the line modifiers carry over from the previous list.
void Menu_Screen::Begin_List(const char* box_name, bool active)
{
    m_list_box.Assign(box_name);
    m_entry_counter = 0;
    m_entries.Clear();
    m_list_active = active;
}

bool Menu_Screen::Add_Entry(s32 text_id, bool enabled)
{
    List_Entry entry;
    entry.enabled = enabled;
    entry.text_id = text_id;
    return Append_Entry(std::move(entry));
}

bool Menu_Screen::Add_Entry(const char* text, bool enabled)
{
    List_Entry entry;
    entry.enabled = enabled;
    entry.text.Assign(text);
    return Append_Entry(std::move(entry));
}

// Returns true only for an enabled line that is selected while an accept is pending. If
// Update_Logic set m_accept with m_selected 2, the third line added to the next list returns true.
// A disabled line plays its own sound and returns false.
bool Menu_Screen::Append_Entry(List_Entry&& entry)
{
    if (m_entries.Size() >= Max_Entries) {
        JQZ_LOG_ERROR("Menu_Screen %s: no more than %u list lines", Get_Name(), Max_Entries);
        return false;
    }
    // Read before the move below, which may leave entry empty.
    const bool enabled = entry.enabled;
    m_entries.Append(std::move(entry));
    // Modifiers belong to line positions and outlive Begin_List, so a line keeps its modifier when
    // the list is rebuilt; one is made only when the list grows past its longest length so far.
    if (m_modifier_count < m_entries.Size())
        m_entry_modifiers[m_modifier_count++] = Create_List_Entry_Modifier();
    const s32 index = m_entry_counter++;
    if (m_accept && index == m_selected) {
        Play_Menu_Sound(enabled ? "fx_button_select" : "fx_button_false");
        return enabled;
    }
    return false;
}

// While manual is set, Display neither moves nor hides the cursor; once it is cleared, the next
// Display takes over again.
void Menu_Screen::Set_Manual_Cursor(bool manual)
{
    m_manual_cursor = manual;
    if (manual)
        m_cursor->Show(true);
}

void Menu_Screen::Set_Cursor_Position(const Vec3& position) { m_cursor->Set_Position(position); }

// Works on the lines added since the last Begin_List. Disabled lines can be selected too, and
// Append_Entry refuses them on accept.
void Menu_Screen::Update_Logic(float, Menu_Navigator& navigator)
{
    const s32 n = s32(m_entries.Size());
    if (n == 0 || !m_list_active)
        return;
    const s32 y = s32(navigator.Get_Direction_Y());
    if (y != 0) {
        const s32 selected = Wrap_Index(m_selected + y, n);
        // A move that ends on the same line makes no sound.
        if (selected != m_selected) {
            m_selected = selected;
            Play_Menu_Sound("fx_next_item");
        }
    }
    // Read after the move, so an accept in the same step goes to the newly selected line.
    m_accept = navigator.Accept_Pressed();
}

void Menu_Screen::Display(float dt)
{
    Vec3 selected_centre{0, 0, 0};
    for (u32 i = 0; i < m_entries.Size(); ++i) {
        // The line's own text is drawn only when text_id is negative and the text is not empty;
        // otherwise the tag database supplies it.
        const List_Entry& entry = m_entries[i];
        const char* text = entry.text_id >= 0 || entry.text.Length() == 0
                               ? L10n::Tag_DB::Get_Text(u32(entry.text_id), true)
                               : entry.text.C_Str();
        List_Entry_Modifier* modifier = m_entry_modifiers[i].Get();
        // The state is set before Update and Draw_Text so that the line is drawn with this step's
        // selection.
        modifier->Set_State(entry.enabled, m_list_active, s32(i) == m_selected);
        modifier->Update(dt);
        const Vec3 centre = m_gui.Draw_Text(m_list_box.C_Str(), text, Text_Color::Default, false, modifier,
                                            -float(i), 8, -1, 1.0f);
        if (s32(i) == m_selected)
            selected_centre = centre;
    }
    if (!m_manual_cursor) {
        // The selection can lie past the end of a shorter list, say 4 with three lines. No centre
        // was stored then, so the cursor is hidden instead of being put at the origin.
        if (m_entries.Size() > 0 && m_selected >= 0 && m_selected < s32(m_entries.Size())) {
            m_cursor->Show(true);
            m_cursor->Set_Position(selected_centre);
        } else {
            m_cursor->Show(false);
        }
    }
    for (const std::unique_ptr<float[]>& colour : m_object_colours) {
        // The fourth float takes the screen's alpha, so the objects fade with it. The values are
        // copied into the existing block because the meshes hold its address.
        const float record[8] = {1, 1, 1, m_gui.Get_Own_Alpha(), 0, 0, 0, 0};
        std::copy(record, record + 8, colour.get());
    }
}

// Below the top of the stack the cursor still updates, but with alpha 0.
void Menu_Screen::Update_Post(float dt) { m_cursor->Update(dt, m_gui.Is_Top() ? m_gui.Get_Own_Alpha() : 0.0f); }

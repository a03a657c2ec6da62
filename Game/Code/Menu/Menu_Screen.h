// Menu_Screen: the base of every menu screen, its selection list and the screen-change request.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "Containers/Vector.h"
#include "Menu/Menu_GUI.h"
#include "Game/Overlay/Menu_Text_Modifiers.h"
#include "Menu/Selection_Cursor.h"
#include "String/String.h"

#include <memory>
#include <vector>

namespace JQZ_Ombrelite_Jul_2007 {
class DG_Collection;
class Resource_Set;
class Stream;
class Stream_Scene_Source;
template <class T>
class Weak_Handle;
}
namespace JQZ_ORVO {
struct Mtx44;
}
struct Menu_Layout_Box;
class Menu_Navigator;
class Menu_Screen;

/// A change of screens asked of the manager.
struct Screen_Change_Request {
    enum Kind : JQZ_ORVO::s32 { None = 0, Pop = 1, Push = 2, Replace = 3 };
    enum Fade : JQZ_ORVO::s32 { Cut = 0, Fade_Out_In = 1, Fade_In = 2, Fade_Out = 3 };

    JQZ_ORVO::s32 kind = None;
    JQZ_ORVO::Ref_Ptr<Menu_Screen> screen;
    JQZ_ORVO::String name; ///< empty: exactly one screen
    JQZ_ORVO::s32 fade = Fade_Out_In;
    JQZ_ORVO::s32 style = 0; ///< 0 alpha fade, 1 curtain, 2 slow curtain
};

Screen_Change_Request Make_Pop_Request(const char* name, JQZ_ORVO::s32 fade);
Screen_Change_Request Make_Push_Request(Menu_Screen* screen, JQZ_ORVO::s32 fade);
Screen_Change_Request Make_Push_Request_Fade_In(Menu_Screen* screen);
Screen_Change_Request Make_Replace_Request(Menu_Screen* screen, const char* name, JQZ_ORVO::s32 fade);

/// Plays a menu sound by event name; tests listen here.
using Menu_Sound_Player = void (*)(const char* name);
/// Replaces the player (null: the game's audio events).
void Set_Menu_Sound_Player(Menu_Sound_Player player);
void Play_Menu_Sound(const char* name);

/// One line of the selection list.
struct List_Entry {
    bool enabled = false;
    JQZ_ORVO::s32 text_id = -1; ///< -1: the text
    JQZ_ORVO::String text;
};

/// Counted; screens change only through requests, and rebuild their list every step.
class Menu_Screen : public JQZ_ORVO::Ref_Counted {
public:
    /// Lines of a list (one modifier each).
    static constexpr JQZ_ORVO::u32 Max_Entries = 128;

    Menu_Screen();
    ~Menu_Screen() override;
    Menu_Screen(const Menu_Screen&) = delete;
    Menu_Screen& operator=(const Menu_Screen&) = delete;

    /// Code 0 or 1 (an invitation): pops this screen; 2 would end the invitation.
    virtual JQZ_ORVO::s32 Handle_Menu_Exception(JQZ_ORVO::u32 code);
    virtual const char* Get_Name() const = 0;
    /// Drawn over the screen below.
    virtual bool Is_Overlay() const { return false; }
    virtual void Enter();
    virtual void Exit();
    /// Moves the selection and reads accept; derived screens call it first.
    virtual void Update_Logic(float dt, Menu_Navigator& navigator);
    /// Draws the list, places the cursor and fades the screen's objects.
    virtual void Display(float dt);
    /// Every step, visible or not.
    virtual void Update_Post(float dt);
    virtual JQZ_ORVO::s32 Wrap_Index(JQZ_ORVO::s32 i, JQZ_ORVO::s32 n) const { return n > 0 ? ((i % n) + n) % n : 0; }

    void Set_Change_Request(const Screen_Change_Request& request, bool play_sound);
    bool Has_Change_Request() const { return m_own_request.kind != Screen_Change_Request::None; }
    /// The manager takes the request and clears it.
    Screen_Change_Request& Get_Own_Request() { return m_own_request; }

    void Begin_List(const char* box_name, bool active);
    /// Appends a line; true when accept was pressed on this (enabled, selected) line.
    bool Add_Entry(JQZ_ORVO::s32 text_id, bool enabled);
    bool Add_Entry(const char* text, bool enabled);
    JQZ_ORVO::s32 Get_Selected_Index() const { return m_selected; }
    void Clear_Selection() { m_selected = 0; }
    void Set_Manual_Cursor(bool manual);
    void Set_Cursor_Position(const JQZ_ORVO::Vec3& position);

    /// Instantiates the scene of resource_id (a file id in set) in the menu layer of view (6 to 10)
    /// at (x, y, z); its meshes draw with a colour record of this screen, {1, 1, 1, 1, 0, 0, 0, 0}
    /// until Display fades it with the screen. Null (logged) when the scene, the layer or the
    /// stream is missing.
    JQZ_Ombrelite_Jul_2007::DG_Collection* Add_Scene_Object(JQZ_ORVO::s32 view, JQZ_Ombrelite_Jul_2007::Resource_Set* set,
                                                           JQZ_ORVO::u32 resource_id, float x, float y, float z);
    /// The colour record (8 floats: multiplier r, g, b, a, then 4 added) of an object of this
    /// screen, or null.
    float* Find_Object_Colour(const JQZ_Ombrelite_Jul_2007::DG_Collection* object);
    /// Deletes an object of this screen and its colour record.
    void Remove_Scene_Object(JQZ_Ombrelite_Jul_2007::DG_Collection* object);
    JQZ_ORVO::u32 Get_Scene_Object_Count() const { return JQZ_ORVO::u32(m_objects.size()); }

    Menu_GUI& Get_GUI() { return m_gui; }
    const Menu_GUI& Get_GUI() const { return m_gui; }
    Selection_Cursor& Get_Cursor() { return *m_cursor; }
    JQZ_ORVO::u32 Get_Entry_Count() const { return m_entries.Size(); }
    const List_Entry& Get_Entry(JQZ_ORVO::u32 i) const { return m_entries[i]; }
    List_Entry_Modifier* Get_Entry_Modifier(JQZ_ORVO::u32 i) const
    {
        return i < m_modifier_count ? m_entry_modifiers[i].Get() : nullptr;
    }

protected:
    bool Append_Entry(List_Entry&& entry);
    void Remove_All_Scene_Objects();

    /// An object placed in a menu layer's level, which owns it; the handle empties when the level
    /// deletes it first.
    struct Scene_Object {
        std::unique_ptr<JQZ_Ombrelite_Jul_2007::Weak_Handle<JQZ_Ombrelite_Jul_2007::DG_Collection>> object;
        JQZ_ORVO::u32 level_id = 0;
    };

    Menu_GUI m_gui;
    JQZ_ORVO::Vector<List_Entry> m_entries;
    JQZ_ORVO::Ref_Ptr<List_Entry_Modifier> m_entry_modifiers[Max_Entries];
    JQZ_ORVO::u32 m_modifier_count = 0;
    JQZ_ORVO::String m_list_box;
    JQZ_ORVO::s32 m_selected = 0;
    JQZ_ORVO::s32 m_entry_counter = 0;
    bool m_accept = false;
    bool m_list_active = true;
    JQZ_ORVO::Ref_Ptr<Selection_Cursor> m_cursor;
    bool m_manual_cursor = false;
    Screen_Change_Request m_own_request;
    std::vector<Scene_Object> m_objects;
    /// One per object, same order; the meshes keep their address.
    std::vector<std::unique_ptr<float[]>> m_object_colours;
    /// The stream the objects were built from: their parameter lists point into it.
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Stream> m_scene_stream;
    std::unique_ptr<JQZ_Ombrelite_Jul_2007::Stream_Scene_Source> m_scene_source;
};

/// Scales the first mesh of object's tree (the object and its children, depth first) uniformly to
/// fit box, centred in it, through the world matrix of that mesh's transform; out (when given)
/// receives the matrix. False when the tree has no mesh, its bounds have no extent, or box is null.
bool Fit_Object_To_Layout_Box(JQZ_Ombrelite_Jul_2007::DG_Collection* object, const Menu_Layout_Box* box,
                              JQZ_ORVO::Mtx44* out);

// Menu_Manager: layers and their views, the screen stack with its requests and fades, the
// background's choice and the invitation hand-over.
#include "Menu/Menu_Manager.h"

#include "Core/Log.h"
#include "Debug/Debug_Console_Renderer_Impl.h"
#include "Display/Display_Control.h"
#include "Engine/Component_Id_Registry.h"
#include "Engine/Level.h"
#include "Menu/Menu_Background.h"
#include "Game/Overlay/Menu_Font_Cache.h"
#include "Menu/Menu_Navigator.h"
#include "Menu/Menu_Screen.h"
#include "Menu/Screens/Front/Screen_Boot.h"
#include "Network/Session/Online_Matching.h"
#include "Particles/Particle_System.h"
#include "Scripting/Support/Menu_Layout.h"
#include "Scripting/Script_Instance.h"
#include "Scripting/Scripting.h"
#include "Streaming/Stream.h"
#include "System/Game_Context.h"
#include "System/Game_Resources.h"
#include "System/Master_Stream.h"
#include "Views/View_Manager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

/// Game resource of "resources.menu_layout.lua".
constexpr u32 Menu_Layout_Resource = 0;

/// Runs the layout script with the layout constants and functions.
class Menu_Script_Instance final : public Script_Instance {
public:
    void Register_Functions(lua_State* state) override
    {
        // The base class registers its own functions first; without this call the layout script
        // would have only the menu ones.
        Script_Instance::Register_Functions(state);
        Set_Owner_Pointer(this);
        Register_Menu_Layout_Script_Functions(this);
    }
};

// Owns the menu layers, each with a level, particles and a font cache, and the stack of screens,
// bottom first. Screens do not change the stack themselves: they leave a request, which Update
// collects from the top screen and carries out in a later step, once m_fade has passed 0.5. Below
// 0.5 the old screen is going; above it the new one is coming.
class Menu_Manager_Impl final : public Menu_Manager {
public:
    explicit Menu_Manager_Impl(Menu_Screen* first_screen) : m_context(&Current_Game_Context())
    {
        // The context is remembered in m_context so that the destructor clears the entries where
        // they were set, even if another context is current by then.
        m_context->m_menu_manager = this;
        m_context->m_menu_layers = this;
        m_navigator.Reset();
        m_camera.Reset(new Debug_Console_Camera_Provider);
        if (View_Manager* views = Get_View_Manager())
            for (s32 n = 0; n < Layer_Count; ++n)
                views->Set_View_Camera(u32(First_View + n), m_camera->Get_Id());
        // The first screen is only queued. m_fade starts at 1, so the first Update pushes and
        // enters it, which leaves room to call Initialize in between.
        m_request = Make_Push_Request(first_screen, Screen_Change_Request::Cut);
    }

    ~Menu_Manager_Impl() override
    {
        // Screens go first, each through its Exit, while the layers, the font caches and the
        // context's entry for this manager still exist.
        while (m_stack_count > 0)
            Pop_One();
        // The font caches are built on the layer levels, so they go before them, as do the
        // particles further down.
        for (Owner_Ptr<Menu_Font_Cache>& cache : m_font_caches)
            cache.Reset();
        m_navigator.Reset();
        m_request = Screen_Change_Request();
        m_camera.Reset();
        m_script.Reset();
        m_background.Reset();
        for (Ref_Ptr<Particle_System>& particles : m_layer_particles)
            particles.Reset();
        for (Owner_Ptr<Level>& level : m_layer_levels)
            level.Reset();
        // Cleared only if the entry still names this manager: a newer one may have registered in
        // the same context already, and its entry must stay.
        if (m_context->m_menu_manager == this)
            m_context->m_menu_manager = nullptr;
        if (m_context->m_menu_layers == this)
            m_context->m_menu_layers = nullptr;
    }

    void Initialize() override
    {
        m_script.Reset(new Menu_Script_Instance);
        if (Scripting* scripting = Scripting::Instance()) {
            // A script that fails is logged and no more; the layers below are made all the same.
            if (!scripting->Start_Instance(Get_Game_Resource(Menu_Layout_Resource), m_script.Get()))
                JQZ_LOG_ERROR("Menu_Manager: the menu layout script did not run");
            m_script->Collect_Garbage();
        }
        View_Manager* views = Get_View_Manager();
        for (s32 n = 0; n < Layer_Count; ++n) {
            char name[32];
            // Names count from 1 while views count from First_View: n = 0 is "menu_layer_1", shown
            // in view First_View.
            std::snprintf(name, sizeof(name), "menu_layer_%d", int(n + 1));
            const u32 id = Get_Component_Id_Registry().Get_Id(name);
            // Lets Initialize run again: what hangs on the old level is released before the level
            // itself.
            m_font_caches[n].Reset();
            m_layer_particles[n].Reset();
            // The old level goes in a step of its own, because Reset(new Level(...)) alone would
            // build the new level while the old one with the same id still existed.
            m_layer_levels[n].Reset();
            m_layer_levels[n].Reset(new Level(id, AA_Box{{-5, -5, -5}, {5, 5, 5}}));
            m_layer_particles[n] = Create_Particle_System(id, 1000, 65536, 1.0f / 60.0f);
            if (m_layer_particles[n])
                m_layer_levels[n]->m_minidex->Add_Object_Source(Ref_Ptr<Tridex_Object_Source>(m_layer_particles[n].Get()));
            if (views)
                views->Set_View_Level(u32(First_View + n), id, false, false);
            // Made last because the cache takes the finished level.
            m_font_caches[n].Reset(new Menu_Font_Cache(m_layer_levels[n].Get()));
        }
    }

    void Set_Background_Movie(Flash_Overlay* overlay) override
    {
        // The old background and its quads are gone before the new ones are made. The new one
        // starts at kind 6 and gets its real kind the next time a request changes the stack.
        m_background.Reset();
        m_background = Create_Menu_Background(overlay, First_View + Layer_Count - 1);
    }

    void Update(float dt) override
    {
        // The navigator is updated before the loop over the screens, so their logic sees this
        // step's input.
        m_navigator.Update(dt);
        // State 2 is the normal one. An accepted invitation moves it to 1, and the top screen is
        // then asked how to deal with it until it answers 2.
        if (m_invitation_state == 2 && Invitation_Accepted() && m_stack_count > 0) {
            JQZ_LOG("Menu_Manager: Accepted invitation.");
            m_invitation_state = 1;
        }
        // With dt in seconds, a full run from 0 to 1 takes about 0.59 seconds at 1.7 and about 2.9
        // seconds at 0.35.
        const float rate = m_fade_style == 2 ? 0.35f : 1.7f;
        m_fade = std::clamp(m_fade + rate * dt, 0.0f, 1.0f);
        // The limit is 0.5 for Fade_Out and otherwise 1. Reaching it ends the transition: with
        // limit 0.5, a fade of 0.49 and a step of 0.028 give 0.518, which jumps to 1 and skips the
        // fade-in.
        if (m_fade >= m_fade_limit)
            m_fade = m_fade_limit = 1.0f;
        // A waiting request is carried out only after the old screen has faded away, and before
        // the drawing below, so the new screen is drawn in this same step.
        if (m_fade > 0.5f)
            Process_Change_Request();
        // Begin_Frame here and Trim_Unused further down enclose the drawing of the screens; text
        // for this step has to be drawn between the two.
        for (Owner_Ptr<Menu_Font_Cache>& cache : m_font_caches)
            if (cache)
                cache->Begin_Frame();

        float alpha = 1.0f;
        // The alpha runs from 1 at fade 0 down to 0 at 0.5 and back up: fades of 0.25 and 0.75
        // both give 0.5.
        if (m_fade <= 0.5f)
            alpha = 1.0f - std::clamp(2.0f * m_fade, 0.0f, 1.0f);
        else if (m_fade < 1.0f)
            alpha = std::clamp(2.0f * (m_fade - 0.5f), 0.0f, 1.0f);
        // Any other style is a curtain, which the background draws in black, so the screens
        // themselves stay at full alpha.
        if (m_fade_style != 0)
            alpha = 1.0f;

        // Stays true from the top down for as long as the screens are overlays: the first solid
        // screen is still drawn, those below it are not. Update_Post runs for all of them.
        bool visible = true;
        for (s32 i = m_stack_count - 1; i >= 0; --i) {
            // The stack can change under a screen's logic only through requests, which wait.
            Ref_Ptr<Menu_Screen> screen = m_stack[i];
            const bool is_top = i == m_stack_count - 1;
            // In the first half of a fade a request is still waiting. A screen acting then would
            // replace m_request with its own and the waiting change would be lost.
            const bool may_act = is_top && m_fade > 0.5f;
            screen->Get_GUI().Set_Display_State({is_top, alpha, is_top ? alpha : 1.0f});
            bool acted = false;
            if (m_invitation_state == 2 && may_act) {
                screen->Update_Logic(dt, m_navigator);
                acted = true;
            }
            if (visible)
                screen->Display(dt);
            screen->Update_Post(dt);
            // While an invitation is pending the screen's answer decides: 2 returns to the normal
            // state, 1 also runs its usual logic, and anything else leaves the state as it is.
            // This comes after Display, so its effects show in the next step.
            if (is_top && m_invitation_state != 2 && m_fade > 0.5f) {
                const s32 r = screen->Handle_Menu_Exception(u32(m_invitation_state));
                if (r == 2)
                    m_invitation_state = 2;
                else if (r == 1)
                    screen->Update_Logic(dt, m_navigator);
                acted = true;
            }
            if (acted) {
                m_request = screen->Get_Own_Request();
                // Without a new request the style stays, so a curtain that is still opening keeps
                // its look and speed to the end.
                if (m_request.kind != Screen_Change_Request::None)
                    m_fade_style = m_request.style;
            }
            // Cleared for each screen, whether it acted or not: a request from a covered screen,
            // or one made during the fade-out, is dropped rather than kept for later.
            screen->Get_Own_Request() = Screen_Change_Request();
            visible = visible && screen->Is_Overlay();
        }

        if (m_fade > 0.5f && m_request.kind != Screen_Change_Request::None) {
            s32 mode = m_request.fade;
            // A new overlay needs no fade-out, as the screen beneath stays in view. An overlay on
            // top that leaves with style 0 needs no fade-in for the same reason, and that test
            // comes second, so it wins when both hold.
            if (m_request.screen && m_request.screen->Is_Overlay())
                mode = Screen_Change_Request::Fade_In;
            if (m_stack_count > 0 && m_stack[m_stack_count - 1]->Is_Overlay() && m_request.style == 0)
                mode = Screen_Change_Request::Fade_Out;
            m_fade_limit = 1.0f;
            switch (mode) {
            case Screen_Change_Request::Cut: m_fade = 1.0f; break;
            // Turns a running transition round without a jump: at fade 0.8 the alpha is 0.6, and
            // the new fade of 0.2 gives 0.6 as well. From a settled 1 it starts at 0.
            case Screen_Change_Request::Fade_Out_In: m_fade = 1.0f - m_fade; break;
            // m_fade is above 0.5 here, so 1 - m_fade is below 0.5 and the result is 0.5. The
            // request is carried out as soon as the next step moves the fade on.
            case Screen_Change_Request::Fade_In: m_fade = std::max(0.5f, 1.0f - m_fade); break;
            case Screen_Change_Request::Fade_Out:
                m_fade = std::min(0.5f, 1.0f - m_fade);
                m_fade_limit = 0.5f;
                break;
            default: break;
            }
        }
        for (Owner_Ptr<Menu_Font_Cache>& cache : m_font_caches)
            if (cache)
                cache->Trim_Unused();
        if (m_background) {
            // The box belongs to the solid screen, which stays in view beneath an overlay, so it
            // keeps full alpha while an overlay is on top or about to be pushed.
            const bool keep_box = (m_stack_count > 0 && m_stack[m_stack_count - 1]->Is_Overlay()) ||
                                  (m_request.kind == Screen_Change_Request::Push && m_request.screen &&
                                   m_request.screen->Is_Overlay());
            m_background->Update(m_fade, m_fade_style != 0, keep_box);
        }
    }

    Menu_Font_Cache* Get_Font_Cache(s32 view) override
    {
        return Valid_View(view) ? m_font_caches[view - First_View].Get() : nullptr;
    }
    Level* Get_Layer_Level(s32 view) override { return Valid_View(view) ? m_layer_levels[view - First_View].Get() : nullptr; }
    Particle_System* Get_Layer_Particles(s32 view) override
    {
        return Valid_View(view) ? m_layer_particles[view - First_View].Get() : nullptr;
    }
    bool Is_Screen_In_Stack(const char* name) const override
    {
        for (s32 i = 0; i < m_stack_count; ++i)
            if (std::strcmp(m_stack[i]->Get_Name(), name) == 0)
                return true;
        return false;
    }
    void Reset_Invitation_State() override { m_invitation_state = 2; }
    Menu_Background* Get_Background() override { return m_background.Get(); }
    void Set_Controlling_Player(bool set, s32 player) override
    {
        m_navigator.Reset();
        m_navigator.Set_Player(set ? player : -1);
    }
    void Set_Invited_Flag(bool invited) override { m_navigator.Set_Invited_Flag(invited); }
    s32 Get_Controlling_Player() const override { return m_navigator.Get_Player(); }
    float Get_Fade() const override { return m_fade; }
    s32 Get_Fade_Style() const override { return m_fade_style; }
    s32 Get_Stack_Count() const override { return m_stack_count; }
    Menu_Screen* Get_Screen(s32 index) const override
    {
        return index >= 0 && index < m_stack_count ? m_stack[index].Get() : nullptr;
    }
    Menu_Navigator& Get_Navigator() override { return m_navigator; }
    s32 Get_Invitation_State() const override { return m_invitation_state; }
    void Set_Invitation_Source(bool (*accepted)()) override { m_invitation_source = accepted; }

private:
    Game_Context* m_context; // where this manager registered at construction

    // Callers pass view numbers, not layer indices. The getters check them here before subtracting
    // First_View, and return null for a view outside the range.
    static bool Valid_View(s32 view) { return view >= First_View && view < First_View + Layer_Count; }

    bool Invitation_Accepted() const
    {
        // A source that has been set replaces the online matching entirely; setting null brings
        // the matching back.
        if (m_invitation_source)
            return m_invitation_source();
        const Online_Matching* matching = Get_Online_Matching();
        return matching && matching->Is_Invite_Accepted();
    }

    void Pop_One()
    {
        // The local reference keeps the screen alive until the end of this method. During Exit it
        // is still counted in the stack, since the count drops afterwards. The stack must not be
        // empty here.
        Ref_Ptr<Menu_Screen> top = m_stack[m_stack_count - 1];
        top->Exit();
        m_stack[--m_stack_count].Reset();
    }

    void Pop_To_Name(const JQZ_ORVO::String& name, bool refresh)
    {
        if (name.Length() == 0) {
            // The bottom screen stays: the stack is never emptied.
            if (m_stack_count > 1)
                Pop_One();
            else
                JQZ_LOG_ERROR("Menu_Manager: refusing to pop the last screen");
        } else if (!Is_Screen_In_Stack(name.C_Str())) {
            // Checked before popping: the loop below would otherwise run to the bottom and empty
            // the stack for an unknown name.
            JQZ_LOG_ERROR("Menu_Manager: no screen \"%s\" to return to", name.C_Str());
        } else {
            // Stops at the topmost screen of that name and keeps it: from A, B, C a pop to A
            // removes C, then B. If the name is already on top, nothing is popped.
            while (m_stack_count > 0 && std::strcmp(m_stack[m_stack_count - 1]->Get_Name(), name.C_Str()) != 0)
                Pop_One();
        }
        if (refresh)
            Refresh_Background();
    }

    void Push_Screen(const Ref_Ptr<Menu_Screen>& screen, bool refresh)
    {
        if (!screen) {
            JQZ_LOG_ERROR("Menu_Manager: a request without a screen");
            return;
        }
        if (m_stack_count >= Max_Screens) {
            JQZ_LOG_ERROR("Menu_Manager: no more than %d screens; \"%s\" refused", int(Max_Screens), screen->Get_Name());
            return;
        }
        // The screen is on the stack before Enter runs, so it finds itself on top there.
        m_stack[m_stack_count++] = screen;
        screen->Enter();
        if (refresh)
            Refresh_Background();
    }

    bool Process_Change_Request()
    {
        // Working on a copy keeps the request and its screen unchanged, whatever Enter or Exit
        // leads to.
        const Screen_Change_Request request = m_request;
        switch (request.kind) {
        case Screen_Change_Request::Pop:
            Pop_To_Name(request.name, true);
            // The screen now on top was left through Exit when another was pushed over it, so it
            // is entered again.
            if (m_stack_count > 0)
                m_stack[m_stack_count - 1]->Enter();
            break;
        case Screen_Change_Request::Push:
            // Tests the same conditions on which Push_Screen refuses, so that the covered screen
            // is not left for a push that does not happen.
            if (m_stack_count > 0 && request.screen && m_stack_count < Max_Screens)
                m_stack[m_stack_count - 1]->Exit();
            Push_Screen(request.screen, true);
            break;
        case Screen_Change_Request::Replace:
            if (!request.screen) {
                // Nothing would take the popped screens' place: the stack stays as it is.
                JQZ_LOG_ERROR("Menu_Manager: a request without a screen");
                break;
            }
            if (m_stack_count > 0 && request.name.Length() == 0) {
                // Replacing the only screen: it goes, whatever the guard on pops.
                Pop_One();
            } else {
                // A named screen stays and the new one goes on top of it: A, B, C with the name A
                // becomes A and the new screen. Without a name only the top is replaced.
                Pop_To_Name(request.name, false);
            }
            Push_Screen(request.screen, false);
            // Refreshed once at the end, so the background is chosen for the finished stack and
            // not for the state between pop and push.
            Refresh_Background();
            break;
        default:
            return false;
        }
        // Cleared even when the request was refused, so a bad one is logged once and not tried
        // again in each step.
        m_request = Screen_Change_Request();
        return true;
    }

    void Refresh_Background()
    {
        if (!m_background)
            return;
        s32 kind = 0, box = Menu_Background::No_Box;
        // Plain pointers, bottom first as Choose_Menu_Background expects; they are used only
        // within this call, while m_stack holds the references.
        Menu_Screen* stack[Max_Screens];
        for (s32 i = 0; i < m_stack_count; ++i)
            stack[i] = m_stack[i].Get();
        Choose_Menu_Background(stack, m_stack_count, kind, box);
        m_background->Set_Background(kind, box, false);
    }

    float m_fade = 1.0f;
    float m_fade_limit = 1.0f;
    // 0 fades the screens' alpha, any other value uses the curtain, and 2 is also the slow one.
    s32 m_fade_style = 0;
    Owner_Ptr<Level> m_layer_levels[Layer_Count];
    Ref_Ptr<Particle_System> m_layer_particles[Layer_Count];
    Owner_Ptr<Menu_Font_Cache> m_font_caches[Layer_Count];
    Owner_Ptr<Menu_Background> m_background;
    Owner_Ptr<Menu_Script_Instance> m_script;
    Owner_Ptr<Debug_Console_Camera_Provider> m_camera;
    Ref_Ptr<Menu_Screen> m_stack[Max_Screens];
    s32 m_stack_count = 0;
    Screen_Change_Request m_request;
    Menu_Navigator m_navigator;
    s32 m_invitation_state = 2;
    bool (*m_invitation_source)() = nullptr;
};

} // namespace

// Looks in the current context, where the constructor sets the entry and the destructor sets it
// back to null, so callers have to check the result.
Menu_Manager* Get_Menu_Manager() { return Current_Game_Context().m_menu_manager; }

void Create_Menu_Manager(Owner_Ptr<Menu_Manager>& out) { out.Reset(new Menu_Manager_Impl(new Screen_Boot)); }

void Create_Menu_Manager(Owner_Ptr<Menu_Manager>& out, Menu_Screen* first_screen)
{
    // The new manager is built, and registers itself, before out lets go of an old one. This is
    // why the destructor checks whose entry it clears.
    out.Reset(new Menu_Manager_Impl(first_screen));
}

JQZ_Ombrelite_Jul_2007::Font_Object* Menu_Manager::Get_Layer_Text_Object(s32 layer, u32 length, u32 font_index)
{
    // Here layer is a view number, as for Get_Font_Cache, and font_index serves both as the font
    // resource and as the index of the font.
    Menu_Font_Cache* cache = Get_Font_Cache(layer);
    return cache != nullptr ? cache->Get_Text_Object(length, 0.0f, 0.0f, font_index, static_cast<s32>(font_index))
                            : nullptr;
}

// The debug console: pages of diagnostic text, paged with F1 to F3, stepped with the logic.
#pragma once

#include "Base/Types.h"
#include "Containers/Global_Singleton.h"
#include "Containers/Non_Copyable.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Containers/Vector.h"
#include "Debug/Debug_Console_Page.h"
#include "Debug/Debug_Console_Renderer.h"

namespace JQZ_Pivrex_Sep_2002 {
class Keyboard;
}

namespace JQZ_Ombrelite_Jul_2007 {

/// The process-wide console; created disabled, hidden, with keyboard focus and no renderer.
class Debug_Console : public JQZ_ORVO::Global_Singleton<Debug_Console>, private JQZ_ORVO::Non_Copyable {
public:
    /// Makes the console's renderer from a stream's generated-mesh table (replacing any).
    virtual void Create_Renderer(void* streamer, JQZ_ORVO::u32 table_block_id) = 0;
    /// True while enabled.
    virtual bool Is_Enabled() = 0;
    /// Enables or disables the console.
    virtual void Set_Enabled(bool enabled) = 0;
    /// True while shown.
    virtual bool Is_Shown() = 0;
    /// Shows or hides the console (logged when it changes).
    virtual void Set_Shown(bool shown) = 0;
    /// True while the console takes the keyboard.
    virtual bool Has_Keyboard_Focus() = 0;
    /// Gives or takes the keyboard focus.
    virtual void Set_Keyboard_Focus(bool focus) = 0;
    /// Adds a page, keeping the pages sorted by order, then name.
    virtual void Add_Page(Debug_Console_Page* page) = 0;
    /// Removes a page; the first page becomes current.
    virtual void Remove_Page(Debug_Console_Page* page) = 0;
    /// Once per fixed step: paging keys, page updates, pages nobody else holds leave.
    virtual void Step(float seconds) = 0;
    /// Once per frame: page frame updates; draws the title and the current page when shown.
    virtual void Update_Frame(float seconds) = 0;
    /// The view to draw, or null unless enabled, shown and with a renderer.
    virtual Tridex_View* Get_Render_View() = 0;
};

/// The console.
class Debug_Console_Impl : public Debug_Console {
public:
    /// Makes it the console singleton; a keyboard from the input object (dummy without one).
    Debug_Console_Impl();
    ~Debug_Console_Impl() override;

    void Create_Renderer(void* streamer, JQZ_ORVO::u32 table_block_id) override;
    bool Is_Enabled() override { return m_enabled; }
    void Set_Enabled(bool enabled) override { m_enabled = enabled; }
    bool Is_Shown() override { return m_shown; }
    void Set_Shown(bool shown) override;
    bool Has_Keyboard_Focus() override { return m_keyboard_focus; }
    void Set_Keyboard_Focus(bool focus) override { m_keyboard_focus = focus; }
    void Add_Page(Debug_Console_Page* page) override;
    void Remove_Page(Debug_Console_Page* page) override;
    void Step(float seconds) override;
    void Update_Frame(float seconds) override;
    Tridex_View* Get_Render_View() override;

    /// The keyboard when enabled and focused, else the dummy keyboard.
    JQZ_Pivrex_Sep_2002::Keyboard& Get_Keyboard();
    /// Installs a renderer (the render side's Create_Renderer does this).
    void Set_Renderer(JQZ_ORVO::Owner_Ptr<Debug_Console_Renderer> renderer);
    /// Number of pages.
    JQZ_ORVO::u32 Get_Page_Count() const { return m_pages.Size(); }
    /// Page i in sorted order.
    Debug_Console_Page* Get_Page(JQZ_ORVO::u32 i) const { return m_pages[i].Get(); }
    /// Index of the current page.
    JQZ_ORVO::s32 Get_Current_Page() const { return m_current_page; }
    /// Makes the eight built-in pages, keeps a reference to each and adds them.
    void Add_Built_In_Pages();
    /// The renderer, or null before Create_Renderer.
    Debug_Console_Renderer* Get_Renderer() const { return m_renderer.Get(); }

private:
    void Remove_Page_At(JQZ_ORVO::u32 index);
    void Shrink_Pages();

    bool m_enabled = false;
    bool m_shown = false;
    bool m_keyboard_focus = true;
    JQZ_ORVO::Owner_Ptr<JQZ_Pivrex_Sep_2002::Keyboard> m_dummy_keyboard;
    JQZ_ORVO::Owner_Ptr<JQZ_Pivrex_Sep_2002::Keyboard> m_keyboard;
    JQZ_ORVO::Vector<JQZ_ORVO::Ref_Ptr<Debug_Console_Page>> m_pages;
    JQZ_ORVO::s32 m_current_page = 0;
    JQZ_ORVO::Owner_Ptr<Debug_Console_Renderer> m_renderer;
    // The console's own references keep its built-in pages from leaving it.
    JQZ_ORVO::Ref_Ptr<Debug_Console_Page> m_built_in_pages[8];
};

/// Makes the console with its eight built-in pages and no renderer.
void Create_Debug_Console(JQZ_ORVO::Owner_Ptr<Debug_Console>& out);

} // namespace JQZ_Ombrelite_Jul_2007

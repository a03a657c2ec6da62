// The debug console: its pages, the paging keys and the title it draws.
#include "Debug/Debug_Console.h"

#include "Core/Log.h"
#include "Debug/Debug_Console_Pages.h"
#include "Debug/Debug_Console_Renderer_Impl.h"
#include "Input/Dummy_Devices.h"
#include "Input/Input.h"
#include "Input/Key_Codes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using JQZ_Pivrex_Sep_2002::Keyboard;

namespace {

// Shows or hides the console. The two keys below are found by adding to this code, so F1, F2 and
// F3 must have consecutive codes; the title text names F2 and F3.
constexpr s32 Key_Show = JQZ_Pivrex_Sep_2002::Key_F1;
constexpr s32 Key_Previous = JQZ_Pivrex_Sep_2002::Key_F1 + 1;
constexpr s32 Key_Next = JQZ_Pivrex_Sep_2002::Key_F1 + 2;

// Also the base from which the page body's start is measured.
constexpr float Title_Y = 30.0f;

// Sorts by order number, then by name. Pages equal in both keep the order in which they were
// added, because Add_Page uses a stable sort.
bool Page_Less(const Ref_Ptr<Debug_Console_Page>& a, const Ref_Ptr<Debug_Console_Page>& b)
{
    s32 order_a = a->Get_Order();
    s32 order_b = b->Get_Order();
    if (order_a != order_b)
        return order_a < order_b;
    return strcmp(a->Get_Name(), b->Get_Name()) < 0;
}

} // namespace

Debug_Console_Impl::Debug_Console_Impl()
{
    // Made unconditionally: Get_Keyboard and Step dereference it whenever the real keyboard may
    // not be read.
    m_dummy_keyboard.Reset(new JQZ_Pivrex_Sep_2002::Dummy_Keyboard);
    if (JQZ_Pivrex_Sep_2002::Input* input = JQZ_Pivrex_Sep_2002::Input::Instance())
        m_keyboard = input->Create_Keyboard();
}

Debug_Console_Impl::~Debug_Console_Impl()
{
    // Drops only the console's second reference to each built-in page; those still listed live
    // until m_pages is freed below.
    for (s32 i = 7; i >= 0; --i)
        m_built_in_pages[i].Reset();
    m_renderer.Reset();
    m_pages.Free();
    m_keyboard.Reset();
    m_dummy_keyboard.Reset();
}

// The array keeps a reference besides the one in m_pages. Without it Step would find a reference
// count of 1 and remove the page. Add_Page sorts, so an index here is not an index into m_pages.
void Debug_Console_Impl::Add_Built_In_Pages()
{
    m_built_in_pages[0] = Ref_Ptr<Debug_Console_Page>(new Debug_Console_Page_Audio_Stats);
    m_built_in_pages[1] = Ref_Ptr<Debug_Console_Page>(new Debug_Console_Page_Performance);
    m_built_in_pages[2] = Ref_Ptr<Debug_Console_Page>(new Debug_Console_Page_Debug_Values);
    m_built_in_pages[3] = Ref_Ptr<Debug_Console_Page>(new Debug_Console_Page_Debug_Values_Foldered);
    m_built_in_pages[4] = Ref_Ptr<Debug_Console_Page>(new Debug_Console_Page_Debug_Log);
    m_built_in_pages[5] = Ref_Ptr<Debug_Console_Page>(new Debug_Console_Page_Statistics);
    m_built_in_pages[6] = Ref_Ptr<Debug_Console_Page>(new Debug_Console_Page_Controller_Stats);
    m_built_in_pages[7] = Ref_Ptr<Debug_Console_Page>(new Debug_Console_Page_Safe_Area);
    for (Ref_Ptr<Debug_Console_Page>& page : m_built_in_pages)
        Add_Page(page.Get());
}

void Debug_Console_Impl::Create_Renderer(void* streamer, u32 table_block_id)
{
    // Destroys the old renderer before the new one is constructed; the next line alone would have
    // both alive for a moment.
    m_renderer.Reset();
    m_renderer.Reset(new Debug_Console_Renderer_Impl(static_cast<JQZ_Streamer_Nov_2004::Streamer*>(streamer),
                                                     table_block_id));
}

void Debug_Console_Impl::Set_Renderer(JQZ_ORVO::Owner_Ptr<Debug_Console_Renderer> renderer)
{
    m_renderer = std::move(renderer);
}

void Debug_Console_Impl::Set_Shown(bool shown)
{
    // Only a real change is logged.
    if (shown == m_shown)
        return;
    m_shown = shown;
    JQZ_LOG(shown ? "Debug console shown" : "Debug console hidden");
}

// The list takes its own reference. The caller must keep another, or the next Step drops the page.
void Debug_Console_Impl::Add_Page(Debug_Console_Page* page)
{
    if (page == nullptr)
        return;
    m_pages.Append(Ref_Ptr<Debug_Console_Page>(page));
    std::stable_sort(m_pages.begin(), m_pages.end(), Page_Less);
    if (m_pages.Size() == 1) {
        m_current_page = 0;
        m_pages[0]->Set_Active(true);
    }
}

void Debug_Console_Impl::Shrink_Pages()
{
    // Halving still leaves room for all pages, since the capacity is at least three times their
    // number: 12 slots with 4 pages become 6. The test for 0 skips a list that has no storage.
    if (m_pages.Capacity() > 0 && m_pages.Capacity() >= 3 * m_pages.Size())
        m_pages.Reserve(m_pages.Capacity() / 2, true);
}

// Leaves m_current_page alone, so each caller has to set it again before it is used as an index.
void Debug_Console_Impl::Remove_Page_At(u32 index)
{
    m_pages.Remove_At(index);
    Shrink_Pages();
}

// Selects the first remaining page after a removal. Only the first match goes, so a page added
// twice keeps its other entry.
void Debug_Console_Impl::Remove_Page(Debug_Console_Page* page)
{
    for (u32 i = 0; i < m_pages.Size(); ++i) {
        if (m_pages[i].Get() != page)
            continue;
        Remove_Page_At(i);
        if (!m_pages.Is_Empty()) {
            m_current_page = 0;
            m_pages[0]->Set_Active(true);
        }
        return;
    }
}

Keyboard& Debug_Console_Impl::Get_Keyboard()
{
    // Real keys are given out only while the console is enabled, has the focus and owns a
    // keyboard; otherwise the dummy stands in, so callers need no null check.
    if (m_enabled && m_keyboard_focus && m_keyboard)
        return *m_keyboard;
    return *m_dummy_keyboard;
}

void Debug_Console_Impl::Step(float dt)
{
    Keyboard* k = &Get_Keyboard();
    // Taken before the removal loop below, so it must not be used after that loop.
    const s32 count = static_cast<s32>(m_pages.Size());
    if (m_enabled) {
        if (m_shown) {
            if (k->Was_Pressed(Key_Show))
                Set_Shown(false);
            if (count > 0) {
                if (k->Was_Pressed(Key_Previous)) {
                    m_pages[m_current_page]->Set_Active(false);
                    // Adding count keeps the left side of % from going negative: with 8 pages,
                    // page 0 steps back to (0 + 8 - 1) % 8 = 7.
                    m_current_page = (m_current_page + count - 1) % count;
                }
                if (k->Was_Pressed(Key_Next)) {
                    m_pages[m_current_page]->Set_Active(false);
                    m_current_page = (m_current_page + 1) % count;
                }
                m_pages[m_current_page]->Set_Active(true);
            }
        } else if (k->Was_Pressed(Key_Show)) {
            Set_Shown(true);
        }
    }
    if ((!m_enabled || !m_shown) && count > 0)
        m_pages[m_current_page]->Set_Active(false);
    // While hidden, even a page marked active gets the dummy keyboard.
    if (!m_shown)
        k = m_dummy_keyboard.Get();

    // No increment in the header: a removal moves the next page into slot i, which must then be
    // looked at in turn.
    for (u32 i = 0; i < m_pages.Size();) {
        Debug_Console_Page* page = m_pages[i].Get();
        // One reference is the list's own, so more than 1 means that someone else still holds the
        // page.
        if (page->Ref_Count() > 1) {
            page->Update(page->Is_Active() ? *k : *m_dummy_keyboard, dt);
            ++i;
            continue;
        }
        // Nobody else holds the page any more: it leaves the console.
        Remove_Page_At(i);
        // The clamp keeps the index from becoming -1; the size test after it covers a list that
        // has just become empty.
        m_current_page = std::max(m_current_page - 1, 0);
        if (static_cast<u32>(m_current_page) < m_pages.Size())
            m_pages[m_current_page]->Set_Active(true);
    }

    // Emptied whether or not the console is enabled, so that keys never pile up unread.
    if (m_keyboard)
        m_keyboard->Clear_Queue();
    if (m_renderer)
        m_renderer->Step(dt);
}

void Debug_Console_Impl::Update_Frame(float dt)
{
    // Pages and renderer are updated even while the console is hidden; only the drawing below
    // depends on its being shown.
    for (Ref_Ptr<Debug_Console_Page>& page : m_pages)
        page->Update_Frame(dt);
    if (m_renderer)
        m_renderer->Update_Frame(dt);
    if (!m_renderer || !m_enabled || !m_shown)
        return;

    // Text and page go into the vertices between this call and Commit_Vertices, so the order of
    // the three steps matters.
    m_renderer->Clear_Vertices();
    char title[256];
    // An empty list has no current page to name, so it gets a title of its own. Otherwise the
    // index is shown from 1: index 2 of 8 reads (3/8). snprintf cuts a title that does not fit.
    if (m_pages.Is_Empty())
        snprintf(title, sizeof(title), "DEBUG CONSOLE [0/0]:");
    else
        snprintf(title, sizeof(title), "DEBUG CONSOLE [F2/F3] (%d/%d): %s", m_current_page + 1,
                 static_cast<int>(m_pages.Size()), m_pages[m_current_page]->Get_Name());
    const Debug_Colour focused = {1.0f, 1.0f, 0.0f, 1.0f};
    const Debug_Colour unfocused = {0.4f, 0.4f, 0.0f, 0.9f};
    m_renderer->Draw_Text(0.0f, Title_Y, title, 1.0f, m_keyboard_focus ? focused : unfocused);
    // The page starts 1.1 line heights below the title's position: a line height of 20 gives 30 +
    // 22 = 52.
    if (!m_pages.Is_Empty())
        m_pages[m_current_page]->Render(*m_renderer, m_renderer->Get_Line_Height(1.0f) * 1.1f + Title_Y);
    m_renderer->Commit_Vertices();
}

// Gives the view under the same conditions as Update_Frame draws, so a hidden or disabled console
// yields null instead of old vertices.
Tridex_View* Debug_Console_Impl::Get_Render_View()
{
    if (m_enabled && m_shown && m_renderer)
        return m_renderer->Get_View();
    return nullptr;
}

void Create_Debug_Console(JQZ_ORVO::Owner_Ptr<Debug_Console>& out)
{
    Debug_Console_Impl* console = new Debug_Console_Impl;
    // The owner takes the console before the pages are made, so an exception while making them
    // does not leak it.
    out.Reset(console);
    console->Add_Built_In_Pages();
}

} // namespace JQZ_Ombrelite_Jul_2007

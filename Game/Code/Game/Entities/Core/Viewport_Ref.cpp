// Viewport_Ref: taking and giving back view objects, and reading their flags against the screen state.
#include "Game/Entities/Core/Viewport_Ref.h"

#include "System/Game_Context.h"

using namespace JQZ_ORVO;

// Holds a view borrowed from the source, or the private one when there is no source or it returns
// null. Either way m_view is set, so the other methods use it unchecked. A null m_source marks the
// private case, and the destructor gives back only borrowed views.
Viewport_Ref::Viewport_Ref(const AA_Box_2D& box, Entity_View_Source* source) : m_source(source), m_view(nullptr)
{
    if (m_source != nullptr)
        m_view = m_source->Add_View(box);
    if (m_view == nullptr) {
        m_source = nullptr;
        m_view = &m_private;
        m_private.m_box = box;
    }
}

Viewport_Ref::~Viewport_Ref()
{
    if (m_source != nullptr)
        m_source->Remove_View(m_view);
}

bool Viewport_Ref::Check_Entered(s32& screen_state) const
{
    // The second test catches up a state that missed the flag, such as 0 while already inside.
    if (m_view->m_entered || (m_view->m_inside && screen_state != screen_on)) {
        screen_state = screen_on;
        return true;
    }
    return false;
}

bool Viewport_Ref::Check_Exited(s32& screen_state) const
{
    if (m_view->m_exited || (!m_view->m_inside && screen_state == screen_on)) {
        screen_state = screen_off;
        return true;
    }
    return false;
}

void Viewport_Ref::Offset_Box(float dx, float dy)
{
    m_view->m_box.min_x += dx;
    m_view->m_box.max_x += dx;
    m_view->m_box.min_y += dy;
    m_view->m_box.max_y += dy;
}

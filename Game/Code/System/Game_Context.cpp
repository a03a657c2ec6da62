// Game_Context: the process's default context, the current one, and the scope that switches them.
#include "System/Game_Context.h"

#include "Online/Online_Context.h"

namespace {

// Constant-initialised, so the accessors work during static initialisation and after main
// returns; the context holds only pointers and counters, so nothing runs at exit either.
constinit Game_Context g_default_context{};
constinit Game_Context* g_current_context = &g_default_context;

} // namespace

Game_Context& Current_Game_Context() { return *g_current_context; }

Game_Context& Default_Game_Context() { return g_default_context; }

Game_Context_Scope::Game_Context_Scope(Game_Context& context)
    : m_previous(g_current_context),
      m_previous_online(Online_Context::Get_Current()),
      m_switched_online(context.m_online_context != nullptr)
{
    g_current_context = &context;
    if (m_switched_online)
        context.m_online_context->Make_Current();
}

Game_Context_Scope::~Game_Context_Scope()
{
    g_current_context = m_previous;
    if (!m_switched_online)
        return;
    if (m_previous_online != nullptr)
        m_previous_online->Make_Current();
    else
        Online_Context::Clear_Current();
}

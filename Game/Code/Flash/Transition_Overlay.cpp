// Transition_Overlay: starts the movie's effects and follows what it reports.
#include "Flash/Transition_Overlay.h"

#include "Flash/Flash_Manager.h"
#include "System/Game_Context.h"

// Drives the transitions movie and follows its effects through the movie's own reports. Start
// sends the movie a command and shows it at once; On_Flash_Call stores each state the movie
// reports, and Update hides the movie when the stored states are all 0. Construction registers the
// object under two pointers of the game context, which destruction clears.
Transition_Overlay::Transition_Overlay() : m_context(&Current_Game_Context())
{
    m_context->m_transition_overlay = this;
    m_context->m_screen_transition = this;
    if (Flash_Manager* flash = Get_Flash_Manager())
        m_movie = flash->New_Overlay("transitions", 2, false);
    if (m_movie) {
        m_movie->Set_Callback_Handler(this);
        m_movie->Invoke("_root.initialize", "");
    }
}

Transition_Overlay::~Transition_Overlay()
{
    if (m_movie)
        m_movie->Set_Callback_Handler(nullptr);
    // Cleared only while it still points here, so an overlay registered later keeps its place.
    if (m_context->m_transition_overlay == this)
        m_context->m_transition_overlay = nullptr;
    if (m_context->m_screen_transition == this)
        m_context->m_screen_transition = nullptr;
}

float Transition_Overlay::Start_Effect(int effect, bool reversed, bool instant) { return Start(effect, reversed, instant); }

float Transition_Overlay::Start(int effect, bool reversed, bool instant)
{
    if (m_movie) {
        // Effect 4 reversed and not instant sends "4, -1, 0", and the caller is told to wait 2
        // seconds, movie or not.
        m_movie->Invoke("_root.initiateOverlay", "%d, %d, %d", effect, reversed ? -1 : 1, instant ? 1 : 0);
        m_movie->Set_Visible(true);
    }
    if (instant)
        return 0.0f;
    return effect == 4 ? 2.0f : 1.0f;
}

void Transition_Overlay::Reset_All()
{
    for (int i = 0; i < Effect_Count; ++i)
        Start(i, false, true);
}

void Transition_Overlay::Update(float)
{
    if (!Is_Running() && m_movie)
        m_movie->Set_Visible(false);
}

bool Transition_Overlay::Is_Running() const
{
    // Each state is loaded on its own, so the answer is no snapshot of all six at one moment.
    for (const std::atomic<int>& state : m_states)
        if (state.load() != 0)
            return true;
    return false;
}

void Transition_Overlay::On_Flash_Call(const char*, int a, int b)
{
    if (a >= 0 && a < Effect_Count)
        m_states[a].store(b);
}

Transition_Overlay* Get_Transition_Overlay() { return Current_Game_Context().m_transition_overlay; }

void Create_Transition_Overlay(JQZ_ORVO::Owner_Ptr<Transition_Overlay>& out) { out.Reset(new Transition_Overlay); }

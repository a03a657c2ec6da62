// Session_Presentation: the current context's presentation as the session reaches it.
#include "Game/Session_Presentation.h"

#include "System/Game_Context.h"

Session_Presentation* Get_Session_Presentation() { return Current_Game_Context().m_session_presentation; }
Screen_Transition* Get_Screen_Transition() { return Current_Game_Context().m_screen_transition; }
Game_Views* Get_Game_Views() { return Current_Game_Context().m_game_views; }

// The game renderer: asks the console for its view and presents the frame; draws nothing yet.
#include "Render/Game_Renderer.h"

#include "Debug/Debug_Console.h"
#include "Display/Display_Control.h"
#include "Render/Parameter_Mapping_Manager.h"

namespace JQZ_Ombrelite_Jul_2007 {

Game_Renderer_Impl_ST::Game_Renderer_Impl_ST(const Render_Slot_Settings* slots) : m_slots(slots)
{
    Initialize_Parameter_Mappings();
}

Game_Renderer_Impl_ST::~Game_Renderer_Impl_ST() { Shutdown_Parameter_Mappings(); }

void Game_Renderer_Impl_ST::Render()
{
    if (Debug_Console* console = Debug_Console::Instance())
        (void)console->Get_Render_View(); // drawn once views can be drawn
    if (Display_Control* display = Display_Control::Instance())
        display->Present_Frame();
}

void Create_Game_Renderer(JQZ_ORVO::Owner_Ptr<Game_Renderer>& out, const Render_Slot_Settings* slots)
{
    out.Reset(new Game_Renderer_Impl_ST(slots));
}

} // namespace JQZ_Ombrelite_Jul_2007

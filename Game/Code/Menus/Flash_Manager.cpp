// Flash_Manager: without movies to play there is no update thread to run.
#include "Menus/Flash_Manager.h"

namespace {

Flash_Manager* g_flash_manager = nullptr;

class Flash_Manager_Impl final : public Flash_Manager {
public:
    Flash_Manager_Impl() { g_flash_manager = this; }
    ~Flash_Manager_Impl() override
    {
        if (g_flash_manager == this)
            g_flash_manager = nullptr;
    }
    void Begin_Update(float) override {}
    void End_Update() override {}
    JQZ_Ombrelite_Jul_2007::Debug_Console_Page* Get_Debug_Page() override { return nullptr; }
    void On_Display_Resize(int, int) override {}
    void On_Display_Lost() override {}
    void On_Display_Reset() override {}
};

} // namespace

Flash_Manager* Get_Flash_Manager() { return g_flash_manager; }

void Create_Flash_Manager(JQZ_ORVO::Owner_Ptr<Flash_Manager>& out) { out.Reset(new Flash_Manager_Impl); }

// The splash screen, the only user of the plane targets, makes its own when it plays a movie.
void Create_Video_Plane_Targets() {}

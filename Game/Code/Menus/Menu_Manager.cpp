// Menu_Manager: until the menu screens exist the manager shows no screen.
#include "Menus/Menu_Manager.h"

namespace {

class Menu_Manager_Impl final : public Menu_Manager {
public:
    void Update(float) override {}
};

} // namespace

void Create_Menu_Manager(JQZ_ORVO::Owner_Ptr<Menu_Manager>& out) { out.Reset(new Menu_Manager_Impl); }

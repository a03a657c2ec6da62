// Transition_Obj: the living objects in creation order, for the look-up by item id.
#include "Game/Entities/Level_Obj_Defs/Transition_Obj.h"

#include <algorithm>
#include <vector>

using namespace JQZ_ORVO;

namespace {
std::vector<Transition_Obj*>& Living() {
    static std::vector<Transition_Obj*> objects;
    return objects;
}
} // namespace

Transition_Obj::Transition_Obj(u32 item_id) : m_item_id(item_id) { Living().push_back(this); }

Transition_Obj::~Transition_Obj()
{
    std::vector<Transition_Obj*>& objects = Living();
    objects.erase(std::remove(objects.begin(), objects.end(), this), objects.end());
}

Transition_Obj* Find_Transition_Object(u32 item_id)
{
    if (item_id == 0)
        return nullptr;
    for (Transition_Obj* object : Living())
        if (object->Get_Item_Id() == item_id)
            return object;
    return nullptr;
}

// Generator_Tree: a tree whose scene names the entities hanging on it (fruit); it creates them,
// keeps each on its branch as the tree sways, and shakes on the "tree_shake" invoke.
#pragma once

#include "Events/Event_Handler.h"
#include "Game/Entities/Core/Entity_Events.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Node.h"

#include <vector>

class Generator_Tree : public Level_Obj_Node, private Game_Event_Handler<Event_Invoke> {
public:
    static constexpr JQZ_ORVO::s32 type_id = 32;

    Generator_Tree(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);

    void Initialize() override;
    void Update(float dt) override;
    void Register_Sub_Entities() override;

    JQZ_ORVO::u32 Get_Link_Count() const { return static_cast<JQZ_ORVO::u32>(m_fruit_nodes.size()); }

private:
    void On_Event(const Event_Invoke* invoke) override;

    /// Ids of the scene nodes that carry the fruit, looked up on use.
    std::vector<JQZ_ORVO::u32> m_fruit_nodes;
    JQZ_ORVO::u32 max_entities = 0xFFFFFFFFu;
};

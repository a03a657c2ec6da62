// Level_Obj_Node: a level object that carries child entities at fixed offsets.
#pragma once

#include "Events/Event_Handler.h"
#include "Game/Entities/Core/Entity_Events.h"
#include "Game/Entities/Core/Level_Object_Base.h"

#include <vector>

/// Children name the node as their parent; each keeps the offset it had when it joined, turned
/// by the node's rotation. Killing the node takes its children out of play.
class Level_Obj_Node : public Level_Obj_Entity, private Game_Event_Handler<Entity_Remove_Event> {
public:
    struct Child {
        JQZ_ORVO::u32 m_id;
        JQZ_ORVO::s32 m_type;
        float m_offset_x;
        float m_offset_y;
    };

    Level_Obj_Node(JQZ_ORVO::s32 obj_type, JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    ~Level_Obj_Node() override;

    void Initialize() override;
    void On_Child_Added(Entity_Base* child) override;
    void Update(float dt) override;
    void On_Kill() override;

    // Operations added by nodes.
    virtual void Move_Children();
    virtual void Register_Sub_Entities();

    /// The child of record index, null when it no longer exists.
    Entity_Base* Get_Child(JQZ_ORVO::u32 index) const;
    JQZ_ORVO::u32 Get_Child_Count() const { return static_cast<JQZ_ORVO::u32>(m_children.size()); }
    const Child& Get_Child_Record(JQZ_ORVO::u32 index) const { return m_children[index]; }
    bool Has_Child(const Entity_Base* entity) const;
    /// Set_Active on every child of that type (0: every child).
    void Set_Sub_Entities_Active(bool active, JQZ_ORVO::s32 type_filter);

protected:
    bool m_enable_sub_entities = true;

private:
    void On_Event(const Entity_Remove_Event* event) override;

    std::vector<Child> m_children;
};

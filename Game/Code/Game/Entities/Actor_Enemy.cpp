// Actor_Enemy: construction from a definition, what a generator hands on, states and hits.
#include "Game/Entities/Actor_Enemy.h"

#include "Game/Entities/Entity_Generator.h"

#include <cstring>

using namespace JQZ_ORVO;

Actor_Enemy::Actor_Enemy(u32 obj_id, const Vec2& position, float rotation, const Actor_Def& def, lua_State* state)
    : Entity_Base(obj_id, position, rotation, 0), m_def(&def), m_path_mover(obj_id), m_handler(state, this, def)
{
    m_obj_type = entity_type_enemy;
    m_entity_align = entity_align_enemies;
    m_health = def.health;
    m_contact_damage = def.damage;
}

Actor_Enemy::~Actor_Enemy() = default;

void Actor_Enemy::Create_Attached_Objs()
{
    m_attached.clear();
    for (u32 i = 0; i < m_def->attached_objs.Size(); ++i)
        m_attached.push_back(std::make_unique<Attached_Obj>(this, m_def->attached_objs[i], m_def->has_dual_identity));
}

void Actor_Enemy::Initialize()
{
    Entity_Base::Initialize();
    m_handler.Restart();
}

void Actor_Enemy::Inherit_From(Entity_Base* spawner)
{
    Entity_Base::Inherit_From(spawner);
    Entity_Generator* generator = dynamic_cast<Entity_Generator*>(spawner);
    if (generator == nullptr)
        return;
    m_path_mover.Assign(generator->Get_Mover());
    m_path_mover.Set_Speed(generator->Get_Move_Speed_Override() > 0.0f ? generator->Get_Move_Speed_Override()
                                                                       : m_def->move_speed);
    const float dir = generator->Get_Move_Dir();
    m_path_mover.Data().direction = dir > 0.0f ? 1 : (dir < 0.0f ? -1 : 0);
    m_entity_event_triggered = generator->Get_Entity_Event_Triggered();
    m_rotation = generator->Get_Rotation();
    m_spawned_by_generator = true;
    if (m_flow_align == Flow_Align::UNDEFINED)
        m_flow_align = m_def->flow_align;
}

void Actor_Enemy::Update(float dt)
{
    Entity_Base::Update(dt);
    m_handler.Update(dt);
    for (const std::unique_ptr<Attached_Obj>& attached : m_attached)
        attached->Update(dt);
}

void Actor_Enemy::Apply_Damage(const Damage_Info& info)
{
    Entity_Base::Apply_Damage(info);
    std::memcpy(&m_handler.Get_Actor_Data().m_damage, &info, sizeof(info));
    m_handler.Call_On_Hit();
}

void Actor_Enemy::On_Death(const Damage_Info& info)
{
    Entity_Base::On_Death(info);
    std::memcpy(&m_handler.Get_Actor_Data().m_damage, &info, sizeof(info));
    m_handler.Call_On_Killed();
}

void Actor_Enemy::Change_State(u32 state_id)
{
    if (Is_Paused())
        Unpause();
    m_handler.Change_State(state_id);
}

void Actor_Enemy::Swap_Flow_Align()
{
    if (Flow_Align::Is_Aligned(m_flow_align))
        Request_Flow_Align(Flow_Align::SWAP);
}

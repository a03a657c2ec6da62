// Blend animators: the graph node around the blend player, feeding its values to the target.
#include "Animations/Blend_Animator.h"

using JQZ_Core_Dec_2005::Blend_Animation_Data;
using JQZ_ORVO::Ref_Ptr;

namespace JQZ_Ombrelite_Jul_2007 {

Blend_Animator_Impl::Blend_Animator_Impl(Blend_Object& target, Ref_Ptr<Blend_Animation_Data> data)
    : Blend_Animator(target.Get_System_Id()), m_data(std::move(data)),
      m_player(*m_data, target.Get_Target_Ids().m_begin, target.Get_Target_Ids().m_end)
{
    Set_Id(target.Get_Id(), this);
    target.Component_Interface_Base<Blend_Object>::Attach(m_target);
    target.Add_Dependency(*this);
    Mark_Dirty();
}

Blend_Animator_Impl::~Blend_Animator_Impl()
{
    // Leaving the graph (the node's base) drops the target's dependency on this node.
    m_target.Release();
    Leave();
}

void Blend_Animator_Impl::Update(float dt)
{
    // While the clock runs every step goes through Set_Time, which queues the next update; the
    // step that reaches an end without looping still queues one more.
    const bool running = !m_player.Is_Paused();
    m_player.Update(dt);
    if (running)
        Mark_Dirty();
    if (Blend_Object* target = m_target.Get()) {
        const std::vector<float>& values = m_player.Values();
        target->Set_Weights(values.data(), values.data() + values.size());
    }
}

void Blend_Animator_Impl::Set_Time(float t)
{
    m_player.Set_Time(t);
    Mark_Dirty();
}

void Blend_Animator_Impl::Play(float speed)
{
    m_player.Play(speed);
    Mark_Dirty();
}

void Create_Blend_Animator(JQZ_ORVO::Owner_Ptr<Blend_Animator>& out, const Weak_Handle<Blend_Object>& target,
                           Ref_Ptr<Blend_Animation_Data>& data)
{
    out.Reset();
    Blend_Object* object = target.Get();
    if (object && object->Get_System() && data)
        out.Reset(new Blend_Animator_Impl(*object, data));
    data.Reset();
}

Blend_Animator* Find_Blend_Animator(JQZ_ORVO::u32 id)
{
    return Find_Component<Blend_Animator>(id);
}

} // namespace JQZ_Ombrelite_Jul_2007

// Blend animators: graph nodes that play blend animation data onto a blend object's channel weights.
#pragma once

#include "Animations/Blend_Animation_Data.h"
#include "Engine/DG_System.h"
#include "Scenery/Blend_Object.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// Plays weight channels onto a target; registered under the target's component id.
class Blend_Animator : public DG_Node, public Component_Interface_Base<Blend_Animator> {
public:
    /// Joins the graph of system_id.
    explicit Blend_Animator(JQZ_ORVO::u32 system_id) : DG_Node(system_id) {}
    ~Blend_Animator() override = default;
    /// The data's duration in seconds.
    virtual float Get_Duration() const = 0;
    /// Jumps to t (clamped to the last frame) and queues the node.
    virtual void Set_Time(float t) = 0;
    /// Stops the clock; the current frame is still applied.
    virtual void Pause() = 0;
    /// Runs the clock at speed (negative plays backward) and queues the node.
    virtual void Play(float speed) = 0;
    /// Wraps at the ends instead of stopping.
    virtual void Set_Looping(bool looping) = 0;
    /// The clock runs (not paused, and not stopped at an end it does not wrap at).
    virtual bool Is_Playing() const = 0;
};

/// The only blend animator: a Blend_Animation_Player whose values go to the target's weights.
class alignas(16) Blend_Animator_Impl final : public Blend_Animator {
public:
    /// Over target (alive, in a live graph) and data (not null): the target comes to depend on
    /// the animator; time 0, speed 1, not looping; the node is queued.
    Blend_Animator_Impl(Blend_Object& target, JQZ_ORVO::Ref_Ptr<JQZ_Core_Dec_2005::Blend_Animation_Data> data);
    ~Blend_Animator_Impl() override;

    /// Advances the clock (unless paused), then hands the current frame's values to the target.
    void Update(float dt) override;
    float Get_Duration() const override { return m_player.Get_Duration(); }
    void Set_Time(float t) override;
    void Pause() override { m_player.Pause(); }
    void Play(float speed) override;
    void Set_Looping(bool looping) override { m_player.Set_Looping(looping); }
    bool Is_Playing() const override { return !m_player.Is_Paused(); }

    /// The clock and the values last handed out.
    const JQZ_Core_Dec_2005::Blend_Animation_Player& Player() const { return m_player; }

private:
    Weak_Handle<Blend_Object> m_target;
    JQZ_ORVO::Ref_Ptr<JQZ_Core_Dec_2005::Blend_Animation_Data> m_data;
    JQZ_Core_Dec_2005::Blend_Animation_Player m_player;
};

/// Builds a blend animator of data onto target into out, then releases the caller's data
/// reference. out is empty when the target is gone or outside a live graph, or data is empty.
void Create_Blend_Animator(JQZ_ORVO::Owner_Ptr<Blend_Animator>& out, const Weak_Handle<Blend_Object>& target,
                           JQZ_ORVO::Ref_Ptr<JQZ_Core_Dec_2005::Blend_Animation_Data>& data);

/// The blend animator registered under id, or null.
Blend_Animator* Find_Blend_Animator(JQZ_ORVO::u32 id);

} // namespace JQZ_Ombrelite_Jul_2007

// Timed shader effects: no allocation while playing; channels hold fixed-capacity copies.
#include "Views/Timed_Shader_Effects.h"

using namespace JQZ_ORVO;

namespace {

// A curve must name an override slot that exists (kinds 0 to 4, parameters 0 to 15).
bool Names_A_Slot(s32 kind, s32 param_id)
{
    // Kind 4 starts at slot 64 and passes; kind 5, the default of an unset track, starts at 80 and
    // fails, as does the default parameter -1.
    return kind >= 0 && u32(kind) * Override_Params_Per_Kind < Override_Slot_Count && param_id >= 0 &&
           u32(param_id) < Override_Params_Per_Kind;
}

} // namespace

void Effect_Channel::Start(const Effect_Def& definition)
{
    active = 1;
    elapsed = 0.0f;
    total_time = definition.total_time;
    looping = definition.looping;
    // The curves of an effect still playing here are dropped, so a start replaces it at once
    // instead of queuing behind it.
    curves.Clear();
    for (const Effect_Track& track : definition.tracks)
        for (const Param_Track& param : track.params) {
            // Definitions are checked when the script stores them; these tests keep a channel
            // within its curves and its slots whatever reaches it.
            if (!Names_A_Slot(track.type, param.param_id) || curves.Is_Full())
                continue;
            Channel_Curve& curve = curves.Append(Channel_Curve());
            curve.kind = track.type;
            curve.current_node = nullptr;
            curve.track = param;
        }
}

void Advance_Channels(Effect_Channel (&channels)[Effect_Channel_Count], Param_Override (&slots)[Override_Slot_Count],
                      float dt)
{
    for (Param_Override& slot : slots)
        slot = Param_Override();
    // Channels run in index order, so where two of them drive one slot the higher index writes
    // last.
    for (Effect_Channel& channel : channels) {
        if (!channel.active)
            continue;
        for (Channel_Curve& curve : channel.curves) {
            const Track_Node* node = nullptr;
            // The search takes the first key not yet passed, so keys must be stored in rising
            // time. With keys at 0, 1 and 2.5 and 1.2 elapsed, the target is the key at 2.5 and
            // the slot's time is 1.3.
            for (const Track_Node& key : curve.track.nodes)
                if (key.time >= channel.elapsed) {
                    node = &key;
                    break;
                }
            Param_Override& slot = slots[u32(curve.kind) * Override_Params_Per_Kind + u32(curve.track.param_id)];
            slot.active = 1;
            // A change is reported in the one step where the target key switches. A fresh curve
            // holds no node, so one without keys reports none.
            if (node == curve.current_node) {
                slot.changed = 0;
                slot.time = 0.0f;
                if (node)
                    slot.value = node->value;
            } else {
                curve.current_node = node;
                if (node) {
                    slot.time = node->time - channel.elapsed;
                    slot.value = node->value;
                } else {
                    // Past the last key the value is not written here; the time is what remains of
                    // the effect.
                    slot.time = channel.total_time - channel.elapsed;
                }
                slot.changed = 1;
                slot.cosine = curve.track.cosine_interpolation;
            }
        }
        // Time moves after the slots are filled, so the first step samples at 0. With a total of 1
        // and dt 0.5, the steps at 0, 0.5 and 1 play, then the channel stops or restarts.
        channel.elapsed += dt;
        if (channel.elapsed > channel.total_time) {
            if (channel.looping)
                channel.elapsed = 0.0f;
            else
                channel.active = 0;
        }
    }
}

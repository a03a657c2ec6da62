// Shader_Effect_Control: one module-wide state on the main thread. Consumers are called only when a
// kind's values changed bit for bit, so tweakables and screen effects are not rewritten every step.
#include "Views/Shader_Effect_Control.h"

#include "Core/Log.h"
#include "Game/Camera/Camera_Offsets.h"
#include "Render/Full_Screen_Effect.h"
#include "Render/Shader_Param.h"
#include "Views/Shader_Effect_Script.h"
#include "Views/View_Manager.h"

using namespace JQZ_ORVO;

// The game's consumers.
void Shader_Effect_Outputs::Set_Param(const char* name, float value)
{
    JQZ_Ombrelite_Jul_2007::Set_Shader_Param(String(name), value);
}

namespace {
// Looked up on every call, as there may be no view manager. With a null result the bloom outputs
// below drop their values; Resend_Outputs can hand them over again later.
JQZ_Ombrelite_Jul_2007::FSX_Bloom* Bloom()
{
    View_Manager* views = Get_View_Manager();
    return views ? views->Get_Bloom_Effect() : nullptr;
}
} // namespace

void Shader_Effect_Outputs::Bloom_Downscale(u32 level, float subtract, float scale)
{
    if (JQZ_Ombrelite_Jul_2007::FSX_Bloom* bloom = Bloom())
        bloom->Set_Level_Params(level, subtract, scale);
}

void Shader_Effect_Outputs::Bloom_Upscale(u32 level, float scale)
{
    if (JQZ_Ombrelite_Jul_2007::FSX_Bloom* bloom = Bloom())
        bloom->Set_Level_Weight(level, scale);
}

void Shader_Effect_Outputs::Bloom_Final_Color(float scale, float gamma)
{
    if (JQZ_Ombrelite_Jul_2007::FSX_Bloom* bloom = Bloom())
        bloom->Set_Color_Scale(scale, gamma);
}

void Shader_Effect_Outputs::Bloom_Shaft_Intensity(float intensity)
{
    if (JQZ_Ombrelite_Jul_2007::FSX_Bloom* bloom = Bloom())
        bloom->Set_Color_Scale_Y(intensity);
}

void Shader_Effect_Outputs::Set_Radial_Params(const float center[2], float radial, float circular)
{
    if (View_Manager* views = Get_View_Manager())
        views->Set_Radial_Params(center, radial, circular);
}

void Shader_Effect_Outputs::Set_Blend_Params(const float color[4], const float value[3])
{
    if (View_Manager* views = Get_View_Manager())
        views->Set_Blend_Params(color, value);
}

// The leading :: picks the global function; without it the member would call itself without end.
void Shader_Effect_Outputs::Set_Camera_Offset_Z(float value) { ::Set_Camera_Offset_Z(value); }
void Shader_Effect_Outputs::Set_Camera_Wobble(float amplitude) { ::Set_Camera_Wobble(amplitude); }

namespace Shader_Effect_Control {

namespace {

Shader_Effect_Outputs g_game_outputs;
// Never null: Set_Outputs puts the game's consumers back when given null.
Shader_Effect_Outputs* g_outputs = &g_game_outputs;

void Apply_Bloom(const float* v, u32)
{
    // Scale and subtract alternate in the config but go out subtract first: level 2 sends v[5],
    // then v[4].
    for (u32 level = 0; level < 4; ++level)
        g_outputs->Bloom_Downscale(level, v[2 * level + 1], v[2 * level]);
    // Upscale levels count from 1, so levels 1 to 4 read v[10] to v[13].
    for (u32 level = 1; level <= 4; ++level)
        g_outputs->Bloom_Upscale(level, v[9 + level]);
    g_outputs->Bloom_Final_Color(v[9], v[8]);
}

void Apply_Radial(const float* v, u32)
{
    g_outputs->Set_Param("fx__lightshaft__brightness_treshold", v[0]);
    g_outputs->Set_Param("fx__lightshaft__final_intensity", v[1]);
    // The intensity has two consumers, the shader parameter and the bloom effect, and both must
    // get the same value.
    g_outputs->Bloom_Shaft_Intensity(v[1]);
    const float center[2] = {v[4], v[5]};
    g_outputs->Set_Radial_Params(center, v[2], v[3]);
}

void Apply_Color(const float* v, u32)
{
    // Not in parameter order: keep_effect_amount (v[4]) takes the fourth colour place, and
    // keep_color_range (v[3]) goes last in the second array.
    const float color[4] = {v[0], v[1], v[2], v[4]};
    const float value[3] = {v[5], v[6], v[3]};
    g_outputs->Set_Blend_Params(color, value);
}

void Apply_Camera(const float* v, u32)
{
    g_outputs->Set_Camera_Offset_Z(v[1]);
    g_outputs->Set_Camera_Wobble(v[0]);
}

void Apply_Flow(const float* v, u32)
{
    g_outputs->Set_Param("shader__tessery__flow_light", v[0]);
    g_outputs->Set_Param("shader__tessery__flow_dark", v[1]);
    g_outputs->Set_Param("shader__tessery__flow_both", v[2]);
}

// Serves both rim tables. The flag comes from the table's cache, where the constructor set it, and
// not from the config being blended towards.
void Apply_Rim(const float* v, u32 second_set)
{
    static const char* const first[] = {"shader__Rim__Amount", "shader__Rim__Start", "shader__Rim__Color__r",
                                        "shader__Rim__Color__g", "shader__Rim__Color__b"};
    static const char* const second[] = {"shader__Rim__Amount2", "shader__Rim__Start2", "shader__Rim__Color2__r",
                                         "shader__Rim__Color2__g", "shader__Rim__Color2__b"};
    const char* const* names = second_set ? second : first;
    for (u32 i = 0; i < 5; ++i)
        g_outputs->Set_Param(names[i], v[i]);
}

// All that the functions below share, apart from the script and the outputs. The rim tables have
// the same kind, and so the same defaults, and differ in the flag that picks the shader names.
struct Module_State {
    Config_Table<14> bloom{Config_Kind_Bloom, 0, Apply_Bloom};
    Config_Table<6> radial{Config_Kind_Radial, 0, Apply_Radial};
    Config_Table<7> color{Config_Kind_Color, 0, Apply_Color};
    Config_Table<3> camera{Config_Kind_Camera, 0, Apply_Camera};
    Config_Table<3> flow{Config_Kind_Flow, 0, Apply_Flow};
    Config_Table<5> rim_1{Config_Kind_Rim, 0, Apply_Rim};
    Config_Table<5> rim_2{Config_Kind_Rim, 1, Apply_Rim};
    bool initialized = false;
    // Set by Mark_Params_Dirty and used up by the next Update.
    bool params_dirty = false;
    // The config each driven kind goes back to when no timed effect holds a parameter.
    u32 current_ids[Config_Kind_Count] = {};
    // Indexed by effect priority, so effects of equal priority share a channel.
    Effect_Channel channels[Effect_Channel_Count];
    Id_Hash_Map<Effect_Def> effects{50};
    u32 debug_spawn = 0;
    /// The flow and rim targets asked for last (0: none yet): the players ask every step, and
    /// asking for the same target again must not restart its blend.
    u32 flow_target = 0;
    u32 rim_targets[2] = {};
};

// Made on first use and kept to the end: the script and the channels are large.
Module_State*& State_Pointer()
{
    static Module_State* state = nullptr;
    return state;
}

// Makes the state if there is none, so even a plain query after Clear_All starts a new,
// uninitialized one.
Module_State& State()
{
    Module_State*& state = State_Pointer();
    if (!state)
        state = new Module_State;
    return *state;
}

// Owned here, outside Module_State, so that asking for the script does not make the state.
Shader_Effect_Script* g_script = nullptr;

// The tables that timed effects drive, by kind (rim: none).
Config_Target_Table* Driven_Table(s32 kind)
{
    Module_State& s = State();
    switch (kind) {
    case Config_Kind_Bloom: return &s.bloom;
    case Config_Kind_Radial: return &s.radial;
    case Config_Kind_Color: return &s.color;
    case Config_Kind_Camera: return &s.camera;
    default: return nullptr;
    }
}

// Neutral, light, dark, each as light, dark, both; the third value is 1 for light and dark alike.
const Config_Record<3> Flow_Configs[] = {{{0, 0, 0}, 0}, {{1, 0, 1}, 0}, {{0, 1, 1}, 0}};

} // namespace

// The outputs are not owned: they must live until others are set.
void Set_Outputs(Shader_Effect_Outputs* outputs) { g_outputs = outputs ? outputs : &g_game_outputs; }

void Clear_All()
{
    // The script goes while the state still exists; in the other order, a call from its destructor
    // into this module would make a new state.
    Release_Script();
    delete State_Pointer();
    State_Pointer() = nullptr;
}

void Create_Script()
{
    Release_Script();
    // Stored before Run, so Get_Script already finds it while the script runs.
    g_script = new Shader_Effect_Script;
    g_script->Run();
}

void Release_Script()
{
    Shader_Effect_Script* script = g_script;
    // Cleared before the delete, so Get_Script gives null while the script is being destroyed.
    g_script = nullptr;
    delete script;
}

JQZ_Ombrelite_Jul_2007::Script_Instance* Get_Script() { return g_script; }

// The configs under Default_Config_Id must be stored first: Set_Target only logs an unknown id,
// and the table would be left without values.
void Initialize()
{
    Module_State& s = State();
    s.initialized = true;
    // Rim is left out: its tables follow the players' flow through Set_Player_Flow.
    for (s32 kind : {Config_Kind_Bloom, Config_Kind_Radial, Config_Kind_Color, Config_Kind_Camera})
        s.current_ids[kind] = Default_Config_Id;
    s.bloom.Set_Target(Default_Config_Id, 0.0f);
    s.color.Set_Target(Default_Config_Id, 0.0f);
    s.radial.Set_Target(Default_Config_Id, 0.0f);
    s.camera.Set_Target(Default_Config_Id, 0.0f);
    Restart_Targets();
    // The consumers get the configured values from the start, never the "no value" marker: the
    // tables that now have targets hand over what they hold; those without (rim, flow) wait for
    // their first target.
    s.bloom.Take_Current_As_Output();
    s.radial.Take_Current_As_Output();
    s.color.Take_Current_As_Output();
    s.camera.Take_Current_As_Output();
    Resend_Outputs();
    // The script cannot store flow configs (Store_Script_Config refuses the kind), so they are put
    // in here.
    s.flow.Store_Config(Neutral_Config_Id, Flow_Configs[0]);
    s.flow.Store_Config(Light_Config_Id, Flow_Configs[1]);
    s.flow.Store_Config(Dark_Config_Id, Flow_Configs[2]);
}

// Goes back to the current configs, not to the default ones. The default goes in first as a base:
// Set_Target skips parameters marked No_Config_Value, so whatever the current config leaves open
// gets the default's value instead of what an effect left behind.
void Reset_All()
{
    Module_State& s = State();
    s.bloom.Set_Target(Default_Config_Id, 0.0f);
    s.color.Set_Target(Default_Config_Id, 0.0f);
    s.radial.Set_Target(Default_Config_Id, 0.0f);
    s.camera.Set_Target(Default_Config_Id, 0.0f);
    Restart_Targets();
    Resend_Outputs();
}

// Stops all timed effects and puts the driven tables on their current configs at once. Rim and
// flow blends run on untouched.
void Restart_Targets()
{
    Module_State& s = State();
    for (Effect_Channel& channel : s.channels)
        channel.active = 0;
    s.bloom.Set_Target(s.current_ids[Config_Kind_Bloom], 0.0f);
    s.radial.Set_Target(s.current_ids[Config_Kind_Radial], 0.0f);
    s.color.Set_Target(s.current_ids[Config_Kind_Color], 0.0f);
    s.camera.Set_Target(s.current_ids[Config_Kind_Camera], 0.0f);
}

// For consumers that may have lost their values: Update stays silent while the values equal the
// cache. Sends the last hand-over, so targets set just before follow with the next Update.
void Resend_Outputs()
{
    Module_State& s = State();
    s.bloom.Resend();
    s.rim_1.Resend();
    s.rim_2.Resend();
    s.flow.Resend();
    s.color.Resend();
    s.camera.Resend();
    s.radial.Resend();
}

void Set_Level_Bloom(u32 id)
{
    Module_State& s = State();
    if (!s.bloom.Has_Target(id)) {
        JQZ_LOG_ERROR("Failed to set bloom config for level, did not find target '%s' from shader_effect_control.lua",
                      Config_Id_Name(id, "<unknown>"));
        // The fallback is also what gets remembered below, so later restarts do not ask for the
        // unknown id again.
        id = Default_Config_Id;
    }
    s.bloom.Set_Target(id, 0.0f);
    // Without this, the next Apply_Overrides would put the former config's values back.
    s.current_ids[Config_Kind_Bloom] = id;
    Resend_Outputs();
}

void Set_Player_Flow(s32 player, bool also_shared, s32 flow)
{
    u32 id = 0;
    switch (flow) {
    case -1: id = Dark_Config_Id; break;
    case 0: id = Neutral_Config_Id; break;
    case 1: id = Light_Config_Id; break;
    // Any other flow value leaves the targets as they are.
    default: return;
    }
    Module_State& s = State();
    // Before the script's configs are in (a level run without the control) there is nothing to
    // blend towards.
    if (!s.initialized)
        return;
    // The flow tint is one for the whole screen, so only calls with also_shared move it; the rim
    // below follows each player.
    if (also_shared && s.flow_target != id) {
        s.flow_target = id;
        s.flow.Set_Target(id, 0.35f);
    }
    // Every player other than 0 uses the second rim. The flow ids serve as rim config ids too, so
    // the script has to store rim configs under them.
    u32& rim_target = s.rim_targets[player == 0 ? 0 : 1];
    if (rim_target != id) {
        // Remembered before the call and whatever its result, so an id the rim table lacks is
        // logged once per change and not every step.
        rim_target = id;
        (player == 0 ? s.rim_1 : s.rim_2).Set_Target(id, 0.35f);
    }
}

// Writes to the stored default config, not to the blends. Apply_Overrides copies the centre from
// there at the next step, as long as no effect holds these two parameters. point must hold two
// floats.
void Set_Radial_Center(const float* point)
{
    if (!point)
        return;
    Module_State& s = State();
    s.radial.Set_Config_Param(Default_Config_Id, 4, point[0]);
    s.radial.Set_Config_Param(Default_Config_Id, 5, point[1]);
}

void Update(float dt)
{
    Module_State& s = State();
    if (!s.initialized)
        return;
    // Comes before the effects, so that this step already works from the changed configs.
    if (s.params_dirty) {
        s.params_dirty = false;
        Restart_Targets();
        Resend_Outputs();
    }
    // Must come before the table updates: it sets the targets that they step and hand over in this
    // same call.
    Advance_Effects(dt);
    s.radial.Update(dt, false);
    s.bloom.Update(dt, false);
    s.rim_1.Update(dt, false);
    s.rim_2.Update(dt, false);
    s.color.Update(dt, false);
    s.camera.Update(dt, false);
    // Flow alone pulses.
    s.flow.Update(dt, true);
}

void Start_Effect(u32 effect_id)
{
    Module_State& s = State();
    const Effect_Def* definition = s.effects.Find(effect_id);
    if (!definition) {
        JQZ_LOG_ERROR("Effect_Control: Could not find effect '%s'. Cannot failing to start.",
                      Config_Id_Name(effect_id, nullptr));
        return;
    }
    // Stored definitions were checked when stored; the test stays so a channel never goes out of range.
    if (definition->priority < 0 || u32(definition->priority) >= Effect_Channel_Count)
        return;
    s.channels[definition->priority].Start(*definition);
}

// The slots last for one step; what carries over to the next lives in the channels and in the
// tables' blends.
void Advance_Effects(float dt)
{
    Param_Override slots[Override_Slot_Count];
    Advance_Channels(State().channels, slots, dt);
    Apply_Overrides(slots);
}

// Three cases for each parameter: no effect holds it, and it snaps to the current config; an
// effect has just changed it, and a new blend starts; an effect holds it unchanged, and its blend
// is left alone, since setting the target again would reset the elapsed time every step.
void Apply_Overrides(const Param_Override (&slots)[Override_Slot_Count])
{
    Module_State& s = State();
    for (s32 kind = 0; kind < Config_Kind_Count; ++kind) {
        Config_Target_Table* table = Driven_Table(kind);
        if (!table)
            continue;
        const s32 count = table->Get_Param_Count();
        for (s32 j = 0; j < count; ++j) {
            // Each kind has a block of equal width: brightness (color, kind 3, index 5) is at 3 *
            // Override_Params_Per_Kind + 5.
            const Param_Override& slot = slots[u32(kind) * Override_Params_Per_Kind + u32(j)];
            if (!slot.active) {
                // Done every step, so an edit to the stored config shows without a restart.
                table->Set_Param_Target(j, table->Get_Target_Param(s.current_ids[kind], j), 0.0f, false);
            } else if (slot.changed) {
                // No_Config_Value here means blending back to the config's own value over the
                // slot's time; as a target it would send the parameter towards FLT_MAX.
                const float value =
                    slot.value == No_Config_Value ? table->Get_Target_Param(s.current_ids[kind], j) : slot.value;
                table->Set_Param_Target(j, value, slot.time, slot.cosine != 0);
            }
        }
    }
}

// Replaces the whole config under id. The driven tables read it again at the next step; a rim
// table takes it up only when that target is set anew.
bool Store_Script_Config(u32 id, s32 kind, const float* values, u32 count)
{
    Module_State& s = State();
    auto store = [&](auto& table, u32 second_set) {
        using Record = typename std::remove_reference_t<decltype(table)>::Record;
        Record config{};
        const u32 n = sizeof(config.values) / sizeof(float);
        // Missing values become 0, not the kind's defaults: a bloom config with 10 values has all
        // four upscale weights at 0. Values past the kind's count are ignored.
        for (u32 i = 0; i < n; ++i)
            config.values[i] = i < count ? values[i] : 0.0f;
        config.second_set = second_set;
        table.Store_Config(id, config);
    };
    switch (kind) {
    case Config_Kind_Bloom: store(s.bloom, 0); return true;
    case Config_Kind_Rim:
        // One script config feeds both rims, so either player can blend towards it.
        store(s.rim_1, 0);
        store(s.rim_2, 1);
        return true;
    case Config_Kind_Radial: store(s.radial, 0); return true;
    case Config_Kind_Color: store(s.color, 0); return true;
    case Config_Kind_Camera: store(s.camera, 0); return true;
    default: return false;
    }
}

// The first definition under an id stays; a second returns false until Clear_Effects has run.
bool Store_Effect(u32 id, const Effect_Def& definition)
{
    Id_Hash_Map<Effect_Def>& effects = State().effects;
    if (effects.Find(id))
        return false;
    effects.Insert(id, definition);
    return true;
}

// Removes the definitions only; the channels are stopped by Restart_Targets.
void Clear_Effects() { State().effects.Clear(); }
// Waits for the next Update, so many edits in one step cost a single restart.
void Mark_Params_Dirty() { State().params_dirty = true; }
void Set_Debug_Spawn(u32 id) { State().debug_spawn = id; }

// References from these getters end with Clear_All, which deletes the tables; fetch them again
// after it.
Config_Table<14>& Get_Bloom_Table() { return State().bloom; }
Config_Table<6>& Get_Radial_Table() { return State().radial; }
Config_Table<7>& Get_Color_Table() { return State().color; }
Config_Table<3>& Get_Camera_Table() { return State().camera; }
Config_Table<3>& Get_Flow_Table() { return State().flow; }
Config_Table<5>& Get_Rim_Table(u32 player) { return player == 0 ? State().rim_1 : State().rim_2; }
const Effect_Def* Find_Effect(u32 id) { return State().effects.Find(id); }
// An index out of range gives channel 0, so the reference is always valid.
const Effect_Channel& Get_Channel(u32 index) { return State().channels[index < Effect_Channel_Count ? index : 0]; }
// Gives 0 for a kind out of range and, before Initialize or Set_Level_Bloom, for the others too.
u32 Get_Current_Config(s32 kind) { return kind >= 0 && kind < Config_Kind_Count ? State().current_ids[kind] : 0; }
bool Is_Initialized() { return State().initialized; }

} // namespace Shader_Effect_Control

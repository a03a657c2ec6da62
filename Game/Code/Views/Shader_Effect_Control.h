// Shader_Effect_Control: the values of the full-screen effects and related looks (bloom, light
// shafts and radial blur, colour blend, camera sway, rim light, flow tint), blended towards the
// configs of the level, the players and the timed effects, and handed to their consumers.
#pragma once

#include "Base/Types.h"
#include "Game/Session_Presentation.h"
#include "Views/Shader_Effect_Configs.h"
#include "Views/Timed_Shader_Effects.h"

namespace JQZ_Ombrelite_Jul_2007 {
class Resource_Set;
class Script_Instance;
} // namespace JQZ_Ombrelite_Jul_2007

/// Where the control's values go. The default hands them to the shader tweakables, the view
/// manager's screen effects and the camera; tests put a recorder in its place.
class Shader_Effect_Outputs {
public:
    virtual ~Shader_Effect_Outputs() = default;
    virtual void Set_Param(const char* name, float value);
    /// The bloom's down-sampling pass level (0 to 3).
    virtual void Bloom_Downscale(JQZ_ORVO::u32 level, float subtract, float scale);
    /// The bloom's up-sampling pass level (1 to 4).
    virtual void Bloom_Upscale(JQZ_ORVO::u32 level, float scale);
    virtual void Bloom_Final_Color(float scale, float gamma);
    virtual void Bloom_Shaft_Intensity(float intensity);
    virtual void Set_Radial_Params(const float center[2], float radial, float circular);
    virtual void Set_Blend_Params(const float color[4], const float value[3]);
    virtual void Set_Camera_Offset_Z(float value);
    virtual void Set_Camera_Wobble(float amplitude);
};

namespace Shader_Effect_Control {

/// The config that applies when nothing else is chosen.
constexpr JQZ_ORVO::u32 Default_Config_Id = 0xB5C8395B;
/// The flow configs (and the rim configs players show): minimd5 of "neutral", "light", "dark".
constexpr JQZ_ORVO::u32 Neutral_Config_Id = 0xAA17BA31;
constexpr JQZ_ORVO::u32 Light_Config_Id = 0x069858F8;
constexpr JQZ_ORVO::u32 Dark_Config_Id = 0x0DF5AEAC;

/// Runs "resources.shader_effect_control.lua" (game resource 2) in a new script instance,
/// replacing an older one.
void Create_Script();
/// Drops the effect script (first thing at the game's shut-down).
void Release_Script();
/// The script instance, or null.
JQZ_Ombrelite_Jul_2007::Script_Instance* Get_Script();

/// Starts the control after the script stored its configs: default configs current, applied at
/// once and handed to every consumer.
void Initialize();
/// Per logic step.
void Update(float dt);
/// Stops every timed effect and applies the current configs at once (level creation and destruction).
void Reset_All();
/// The level's bloom config (the default one, logged, when the script has none of that id).
void Set_Level_Bloom(JQZ_ORVO::u32 bloom_id);
/// Blends a player's rim light (player 0: the first set, else the second) and, when also_shared,
/// the shared flow tint to flow -1 (dark), 0 (neutral) or 1 (light); other values change nothing,
/// and so does asking for the target a table already has (the players ask every step) or asking
/// before Initialize.
void Set_Player_Flow(JQZ_ORVO::s32 player, bool also_shared, JQZ_ORVO::s32 flow);
/// Moves the radial blur's centre (point: x, y).
void Set_Radial_Center(const float* point);
/// Starts the effect of that id when the script defined one; else logs.
void Start_Effect(JQZ_ORVO::u32 effect_id);

/// Every timed effect stops; the current configs become every table's target at once.
void Restart_Targets();
/// Hands every table's last values over again.
void Resend_Outputs();
/// Moves the timed effects by dt and makes their curves (or the configs) the parameters' targets.
void Advance_Effects(float dt);
/// Gives every parameter of bloom, radial, color and camera its slot's target or its config.
void Apply_Overrides(const Param_Override (&slots)[Override_Slot_Count]);

/// The script's entry points. A config of kind (0 to 4), filled from the script: the rim is stored
/// in both players' tables.
bool Store_Script_Config(JQZ_ORVO::u32 id, JQZ_ORVO::s32 kind, const float* values, JQZ_ORVO::u32 count);
/// Stores definition under id unless one is stored there already; false when it was dropped.
bool Store_Effect(JQZ_ORVO::u32 id, const Effect_Def& definition);
/// Removes every effect definition; playing channels keep their copies.
void Clear_Effects();
/// The next Update restarts the targets and resends every output.
void Mark_Params_Dirty();
/// The id the script's "set_debug_spawn" kept.
void Set_Debug_Spawn(JQZ_ORVO::u32 id);

/// Where the values go (null: the game's consumers).
void Set_Outputs(Shader_Effect_Outputs* outputs);
/// Back to the state of the program's start: no configs, effects, script or initialisation.
void Clear_All();

/// Inspection (reports and tests).
Config_Table<14>& Get_Bloom_Table();
Config_Table<6>& Get_Radial_Table();
Config_Table<7>& Get_Color_Table();
Config_Table<3>& Get_Camera_Table();
Config_Table<3>& Get_Flow_Table();
/// Player 0 or 1.
Config_Table<5>& Get_Rim_Table(JQZ_ORVO::u32 player);
const Effect_Def* Find_Effect(JQZ_ORVO::u32 id);
const Effect_Channel& Get_Channel(JQZ_ORVO::u32 index);
JQZ_ORVO::u32 Get_Current_Config(JQZ_ORVO::s32 kind);
bool Is_Initialized();

} // namespace Shader_Effect_Control

/// The control as the gameplay's screen effects.
class Shader_Screen_Effects final : public Session_Screen_Effects {
public:
    void Reset_All() override { Shader_Effect_Control::Reset_All(); }
    void Set_Level_Bloom(JQZ_ORVO::u32 bloom_id) override { Shader_Effect_Control::Set_Level_Bloom(bloom_id); }
    void Start_Effect(JQZ_ORVO::u32 effect_id) override { Shader_Effect_Control::Start_Effect(effect_id); }
    void Set_Player_Flow(JQZ_ORVO::s32 player, bool also_shared, JQZ_ORVO::s32 flow) override
    {
        Shader_Effect_Control::Set_Player_Flow(player, also_shared, flow);
    }
    void Set_Radial_Center(const float centre[2]) override { Shader_Effect_Control::Set_Radial_Center(centre); }
};

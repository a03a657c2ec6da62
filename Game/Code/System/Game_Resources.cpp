// Game resources: the game resource table, the game-wide sets and the shader tweakables.
#include "System/Game_Resources.h"

#include "Core/MiniMD5.h"
#include "Exceptions/Assert.h"
#include "Render/Shader_Param.h"
#include "System/Master_Stream_Container.h"
#include "System/Scripted_Resources.h"

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

// The names of the numbered assets; a name may appear under two numbers.
const char* const g_game_resource_names[Game_Resource::total_id_cnt] = {
    /* 0 */ "resources.menu_layout.lua",
    /* 1 */ "resources.global_resources.lua",
    /* 2 */ "resources.shader_effect_control.lua",
    /* 3 */ "resources.effect_control_editor.lua",
    /* 4 */ "menu_font_1",
    /* 5 */ "system.game_variables.lua",
    /* 6 */ "strings_de.loc",
    /* 7 */ "strings_en.loc",
    /* 8 */ "strings_es.loc",
    /* 9 */ "strings_fr.loc",
    /* 10 */ "strings_it.loc",
    /* 11 */ "fsx-lightshaft",
    /* 12 */ "fsx-radialshaft",
    /* 13 */ "fsx-keyedbloom",
    /* 14 */ "fsx-hsv_blend",
    /* 15 */ "resources.world_topology.lua",
    /* 16 */ "resources.world_map_connections.lua",
    /* 17 */ "level_spawner.lua",
    /* 18 */ "system.entity_defs.lua",
    /* 19 */ "barrage_defs.lua",
    /* 20 */ "characters.main_hero",
    /* 21 */ "characters.main_hero_cutscene",
    /* 22 */ "characters.main_hero_pointer",
    /* 23 */ "weapons.main_weapon_neutral",
    /* 24 */ "weapons.main_weapon_dark",
    /* 25 */ "weapons.main_weapon_light",
    /* 26 */ "weapons.main_weapon_neutral",
    /* 27 */ "weapons.main_weapon_coop_dark",
    /* 28 */ "weapons.main_weapon_coop_light",
    /* 29 */ "weapons.main_weapon_markofgod_dark",
    /* 30 */ "weapons.main_weapon_markofgod_light",
    /* 31 */ "level_objects.bullet_shield_barrier",
    /* 32 */ "level_objects.flow_barrier",
    /* 33 */ "characters.coop_resurrect",
    /* 34 */ "characters.coop_glow",
    /* 35 */ "weapons.bullet_shield",
    /* 36 */ "weapons.bullet_shield",
    /* 37 */ "bullets_all",
    /* 38 */ "system.default_color_slide",
    /* 39 */ "menu.debug_marker",
    /* 40 */ "menu.world_map.map",
    /* 41 */ "menu.world_map.map_not_available",
    /* 42 */ "menu.world_map.boss_default",
    /* 43 */ "menu.world_map.teleport_available",
    /* 44 */ "menu.world_map.teleport_current",
    /* 45 */ "menu.world_map.teleport_disabled",
    /* 46 */ "menu.progress.ability_beam",
    /* 47 */ "menu.progress.ability_charge",
    /* 48 */ "menu.progress.ability_dark",
    /* 49 */ "menu.progress.ability_launch",
    /* 50 */ "menu.progress.ability_light",
    /* 51 */ "menu.progress.ability_melee",
    /* 52 */ "menu.progress.ability_punch",
    /* 53 */ "menu.progress.ability_shield",
    /* 54 */ "menu.progress.ability_slide",
    /* 55 */ "menu.progress.ability_stomp",
    /* 56 */ "menu.progress.ability_teleport",
    /* 57 */ "menu.progress.ability_locked",
    /* 58 */ "menu.controller_xbox",
    /* 59 */ "menu.controller_ps3",
    /* 60 */ "menu.controller_pc",
    /* 61 */ "menu.video_screen",
    /* 62 */ "tutorial_button.ps3_circle",
    /* 63 */ "tutorial_button.ps3_cross",
    /* 64 */ "tutorial_button.ps3_l1",
    /* 65 */ "tutorial_button.ps3_lstick",
    /* 66 */ "tutorial_button.ps3_r1",
    /* 67 */ "tutorial_button.ps3_square",
    /* 68 */ "tutorial_button.ps3_triangle",
    /* 69 */ "tutorial_button.xbox_a",
    /* 70 */ "tutorial_button.xbox_b",
    /* 71 */ "tutorial_button.xbox_lb",
    /* 72 */ "tutorial_button.xbox_lstick",
    /* 73 */ "tutorial_button.xbox_rb",
    /* 74 */ "tutorial_button.xbox_x",
    /* 75 */ "tutorial_button.xbox_y",
    /* 76 */ "tutorial_button.keyboard_space",
    /* 77 */ "tutorial_button.keyboard_h",
    /* 78 */ "tutorial_button.keyboard_k",
    /* 79 */ "tutorial_button.keyboard_arrows",
    /* 80 */ "tutorial_button.keyboard_right_shift",
    /* 81 */ "tutorial_button.keyboard_l",
    /* 82 */ "tutorial_button.keyboard_j",
    /* 83 */ "GroundStompAttack",
    /* 84 */ "GroundStompAttackDark",
    /* 85 */ "GroundStompAttackLight",
    /* 86 */ "GroundSlideAttack",
    /* 87 */ "GroundSlideAttackDark",
    /* 88 */ "GroundSlideAttackLight",
    /* 89 */ "GroundStompLand",
    /* 90 */ "GroundStompLandDark",
    /* 91 */ "GroundStompLandLight",
    /* 92 */ "LightMeleeTrail",
    /* 93 */ "DarkMeleeTrail",
    /* 94 */ "LightFlowFocused",
    /* 95 */ "DarkFlowFocused",
    /* 96 */ "PlayerLostFlow",
    /* 97 */ "PlayerHit",
    /* 98 */ "PlayerHitElectricity",
    /* 99 */ "DustRunning",
    /* 100 */ "DustStopping",
    /* 101 */ "DustLanding",
    /* 102 */ "DustLandingHard",
    /* 103 */ "WallJump",
    /* 104 */ "WallSlide",
    /* 105 */ "LightFlowSpawn",
    /* 106 */ "LightFlowBase",
    /* 107 */ "DarkFlowSpawn",
    /* 108 */ "DarkFlowBase",
    /* 109 */ "LightBoneFlame",
    /* 110 */ "DarkBoneFlame",
    /* 111 */ "SpecialBulletAbsorb",
    /* 112 */ "ChargeAttackLight",
    /* 113 */ "ChargeAttackDark",
    /* 114 */ "ChargeAttackCharged",
    /* 115 */ "ChargeAttackCharging",
    /* 116 */ "ChargeAttackChargingBone",
    /* 117 */ "ChargeAttackActive",
    /* 118 */ "ChargeAttackActiveBone",
    /* 119 */ "ChargeAttackFizzled",
    /* 120 */ "ChargeAttackFizzling",
    /* 121 */ "DeathEffectSmall",
    /* 122 */ "DeathEffectSmall",
    /* 123 */ "AbsorbLight",
    /* 124 */ "AbsorbDark",
    /* 125 */ "DeathEffectSmallGround",
    /* 126 */ "DeathEffectSmallAir",
    /* 127 */ "DeathEffectLargeGround",
    /* 128 */ "DeathEffectLargeAir",
    /* 129 */ "EnemyStunned",
    /* 130 */ "EnemyStunnedHit",
    /* 131 */ "SpecialAttackCircle",
    /* 132 */ "SpecialAttackCircleLite",
    /* 133 */ "Explosion",
    /* 134 */ "EnemyAlignDark",
    /* 135 */ "EnemyAlignLight",
    /* 136 */ "EnemySwapAlignmentDark",
    /* 137 */ "EnemySwapAlignmentLight",
    /* 138 */ "EnemyDeath",
    /* 139 */ "FlowShrineUsed",
    /* 140 */ "HealthShrineUsed",
    /* 141 */ "MeleeHitRightLightSotG",
    /* 142 */ "MeleeHitRightDarkSotG",
    /* 143 */ "MeleeHitKillSotG",
    /* 144 */ "MeleeHitShatter",
    /* 145 */ "MeleeHitShield",
    /* 146 */ "MeleeBigHitShield",
    /* 147 */ "MeleeHitKill",
    /* 148 */ "MeleeHitRightLight",
    /* 149 */ "MeleeHitRightDark",
    /* 150 */ "MeleeHitWrong",
    /* 151 */ "DarkSpecialAttack",
    /* 152 */ "LightSpecialAttack",
    /* 153 */ "BeamDarkAim",
    /* 154 */ "BeamLightAim",
    /* 155 */ "DarkPlatformSpawn",
    /* 156 */ "LightPlatformSpawn",
    /* 157 */ "DarkMovingPlatform",
    /* 158 */ "LightMovingPlatform",
    /* 159 */ "PlatformFlowPoweredHalfOnDark",
    /* 160 */ "PlatformFlowPoweredHalfOnLight",
    /* 161 */ "GroundRubble",
    /* 162 */ "PlatformPathSmall",
    /* 163 */ "PlatformPathLarge",
    /* 164 */ "PlatformPathSmallDark",
    /* 165 */ "PlatformPathLargeDark",
    /* 166 */ "PlatformPathSmallLight",
    /* 167 */ "PlatformPathLargeLight",
    /* 168 */ "CheckpointLooping",
    /* 169 */ "CheckpointActive",
    /* 170 */ "TeleportPortal",
    /* 171 */ "TeleportPortalRays",
    /* 172 */ "SavepointActive",
    /* 173 */ "PickupHealth",
    /* 174 */ "PickupFlow",
    /* 175 */ "PlayerUsedHealthPack",
    /* 176 */ "BushHit",
    /* 177 */ "GroundRubble",
    /* 178 */ "BreakableFloorRubble",
    /* 179 */ "WallDebris",
    /* 180 */ "Launchpad",
    /* 181 */ "GuideTrail",
    /* 182 */ "GuideTrailEnd",
    /* 183 */ "EnergyFlowSpawn",
    /* 184 */ "EnergyFlowSucked",
    /* 185 */ "HealthFlowSpawn",
    /* 186 */ "HealthFlowSucked",
    /* 187 */ "SpikesShake",
    /* 188 */ "SpikesFromGround",
    /* 189 */ "SpikesFromGround",
    /* 190 */ "ChallengePortalActive",
    /* 191 */ "ChallengeGoalActivate",
    /* 192 */ "ChallengeGoalTorch",
    /* 193 */ "ShrineActiveHealth",
    /* 194 */ "ShrineActiveFlow",
    /* 195 */ "HealthShrineSmoke",
    /* 196 */ "FlowShrineSmoke",
    /* 197 */ "StompSwitchActivate",
    /* 198 */ "BossDoorGlow",
    /* 199 */ "PlayerTeleport",
    /* 200 */ "PlayerTeleportTarget",
    /* 201 */ "FinalBossSparkLight1",
    /* 202 */ "FinalBossSparkLight2",
    /* 203 */ "FinalBossSparkDark1",
    /* 204 */ "FinalBossSparkDark2",
    /* 205 */ "MenuMapPlayerTrail",
    /* 206 */ "TurretAlignLight",
    /* 207 */ "TurretAlignDark",
    /* 208 */ "TurretFireLight360",
    /* 209 */ "TurretFireDark360",
    /* 210 */ "TurretFireLight180",
    /* 211 */ "TurretFireDark180",
    /* 212 */ "TurretFireLightDirected",
    /* 213 */ "TurretFireDarkDirected",
    /* 214 */ "TurretPrepareLightDirected",
    /* 215 */ "TurretPrepareDarkDirected",
    /* 216 */ "TurretPrepareLight360",
    /* 217 */ "TurretPrepareDark360",
    /* 218 */ "TurretPrepareLight180",
    /* 219 */ "TurretPrepareDark180",
    /* 220 */ "TurretFireLightDirected",
    /* 221 */ "TurretFireDarkDirected",
    /* 222 */ "TurretPrepareLightDirected",
    /* 223 */ "TurretPrepareDarkDirected",
    /* 224 */ "BulletKilledLight",
    /* 225 */ "BulletKilledDark",
    /* 226 */ "BulletKilledDarkHit",
    /* 227 */ "BulletKilledLightHit",
    /* 228 */ "BulletKilledDarkHitPlayer",
    /* 229 */ "BulletKilledLightHitPlayer",
    /* 230 */ "TurretFireLightDirected",
    /* 231 */ "TurretFireDarkDirected",
    /* 232 */ "TurretPrepareLightDirected",
    /* 233 */ "TurretPrepareDarkDirected",
    /* 234 */ "BulletBigKilledLight",
    /* 235 */ "BulletBigKilledDark",
    /* 236 */ "BulletBigKilledDarkHit",
    /* 237 */ "BulletBigKilledLightHit",
    /* 238 */ "BulletBigKilledDarkHitPlayer",
    /* 239 */ "BulletBigKilledLightHitPlayer",
    /* 240 */ "BeamDarkCharge",
    /* 241 */ "BeamLightCharge",
    /* 242 */ "BeamDarkShoot",
    /* 243 */ "BeamLightShoot",
    /* 244 */ "BeamNeutralShoot",
    /* 245 */ "BeamDarkShoot",
    /* 246 */ "BeamLightShoot",
    /* 247 */ "BeamDarkEdge",
    /* 248 */ "BeamLightEdge",
    /* 249 */ "BeamNeutralEdge",
    /* 250 */ "BeamDarkHitGround",
    /* 251 */ "BeamLightHitGround",
    /* 252 */ "BeamNeutralHitGround",
    /* 253 */ "BeamDarkHitPlayer",
    /* 254 */ "BeamLightHitPlayer",
    /* 255 */ "BeamDarkActive",
    /* 256 */ "BeamLightActive",
    /* 257 */ "BeamNeutralActive",
};

// Filled before the program starts, so every number has its file id from the first call.
struct Game_Resource_Table {
    // Stores the hash of each name in the slot with the same number. The name array is constant
    // data, so it is ready even though this constructor runs during static initialization.
    Game_Resource_Table()
    {
        // Each of the 258 slots needs a name, since a slot left out of the array would be null and
        // still be hashed here. Equal names give equal ids: numbers 23 and 26 both hold
        // "weapons.main_weapon_neutral" and so share one file id.
        for (u32 i = 0; i < Game_Resource::total_id_cnt; ++i)
            m_ids[i] = JQZ_Core_Dec_2005::Generate_MiniMD5(g_game_resource_names[i]);
    }
    // File id by resource number, in the order of the name array. The Create functions below rely
    // on these positions, because they request assets by number.
    u32 m_ids[Game_Resource::total_id_cnt];
};

// Builds the table on the first call and returns the same one afterwards. A static initializer in
// another source file that asks for an id therefore gets a filled table, whatever the
// initialization order.
const Game_Resource_Table& Table()
{
    static const Game_Resource_Table table;
    return table;
}

// Forces the build during this file's static initialization, so the hashing is not left to the
// first lookup in play. Nothing reads the reference itself, hence maybe_unused.
[[maybe_unused]] const Game_Resource_Table& g_table_at_start = Table();

// The tweakables, with their defaults; scripts and tools set them by name.
float g_rim_amount = 1.0f, g_rim_start = 0.5f;
// A colour is split into three floats because a tweakable is tied to the address of one float;
// Rim_Color puts the three back together in one row.
float g_rim_color_r = 0.5f, g_rim_color_g = 0.5f, g_rim_color_b = 0.5f;
// The second rim starts from the same values as the first but has variables of its own, so
// changing one rim leaves the other alone.
float g_rim_amount_2 = 1.0f, g_rim_start_2 = 0.5f;
float g_rim_color_2_r = 0.5f, g_rim_color_2_g = 0.5f, g_rim_color_2_b = 0.5f;
// Like the other defaults, these are constants, so the variables hold their values before any
// static constructor runs, including the one that registers them.
float g_flow_light = 1.0f, g_flow_dark = 1.0f, g_flow_both = 1.0f;

// Registered once, for the whole run.
struct Shader_Tweakables {
    // Each entry pairs a name with the address of a float, not with its value, so whatever is
    // written through that address is what the row callbacks read next. The variables must
    // therefore live as long as this object, which is why they are globals.
    Shader_Param m_params[13] = {
        {"shader__Rim__Amount", &g_rim_amount},          {"shader__Rim__Start", &g_rim_start},
        {"shader__Rim__Color__r", &g_rim_color_r},       {"shader__Rim__Color__g", &g_rim_color_g},
        {"shader__Rim__Color__b", &g_rim_color_b},       {"shader__Rim__Amount2", &g_rim_amount_2},
        {"shader__Rim__Start2", &g_rim_start_2},         {"shader__Rim__Color2__r", &g_rim_color_2_r},
        {"shader__Rim__Color2__g", &g_rim_color_2_g},    {"shader__Rim__Color2__b", &g_rim_color_2_b},
        {"shader__tessery__flow_light", &g_flow_light},  {"shader__tessery__flow_dark", &g_flow_dark},
        {"shader__tessery__flow_both", &g_flow_both},
    };
};

// Called both by the static object below and by Get_Rim_Shader_Param_Table, so it has to be
// harmless to repeat.
void Register_Tweakables()
{
    // A function-local static is constructed on the first call only, so each name is set up once
    // however often the function runs.
    static Shader_Tweakables tweakables;
}

// Per-view values: one row, whatever the drawable.
void Put(Parameter_Row* first, Parameter_Row* end, float a, float b, float c)
{
    // An empty range gets nothing. Otherwise just the first row is written, with 0 as its fourth
    // component, and further rows in the range keep what they held.
    if (first != end)
        *first = {{a, b, c, 0.0f}};
}

// Like the callbacks after it, this reads the variables at the time of the call, so a changed
// tweakable shows the next time the row is filled. The drawable is ignored because the value
// belongs to the view. With the defaults the row is (1.0, 0.5, 0, 0).
void Rim_Coeff(const Tridex_Object&, Parameter_Row* first, Parameter_Row* end)
{
    Put(first, end, g_rim_amount, g_rim_start, 0.0f);
}
// Red, green and blue fill the first three components, so the defaults give (0.5, 0.5, 0.5, 0).
// The last component is the 0 from Put and carries no opacity.
void Rim_Color(const Tridex_Object&, Parameter_Row* first, Parameter_Row* end)
{
    Put(first, end, g_rim_color_r, g_rim_color_g, g_rim_color_b);
}
// Keeps the component order of Rim_Coeff, amount before start, so both rims can be read the same
// way.
void Rim_Coeff_2(const Tridex_Object&, Parameter_Row* first, Parameter_Row* end)
{
    Put(first, end, g_rim_amount_2, g_rim_start_2, 0.0f);
}
void Rim_Color_2(const Tridex_Object&, Parameter_Row* first, Parameter_Row* end)
{
    Put(first, end, g_rim_color_2_r, g_rim_color_2_g, g_rim_color_2_b);
}
// Three separate factors share one row in the order light, dark, both. A shader that reads
// FLOW_ALPHA depends on that order.
void Flow_Alpha(const Tridex_Object&, Parameter_Row* first, Parameter_Row* end)
{
    Put(first, end, g_flow_light, g_flow_dark, g_flow_both);
}

// Ties each semantic to the callback that fills it. The array has static storage because
// Get_Rim_Shader_Param_Table hands out pointers into it. A new entry needs both the size here and
// the 5 in that function changed.
const Parameter_Mapping g_shader_parameters[5] = {
    {"RIM_COEFF", 0, Parameter_Kind_View, Rim_Coeff},   {"RIM_COLOR", 0, Parameter_Kind_View, Rim_Color},
    {"RIM_COEFF2", 0, Parameter_Kind_View, Rim_Coeff_2}, {"RIM_COLOR2", 0, Parameter_Kind_View, Rim_Color_2},
    {"FLOW_ALPHA", 0, Parameter_Kind_View, Flow_Alpha},
};

// Its constructor runs during static initialization, so the tweakables are set up without waiting
// for a request for the parameter table.
struct Tweakables_At_Start {
    Tweakables_At_Start() { Register_Tweakables(); }
} g_tweakables_at_start;

// Shared by the three getters below. It asks the manager at each call instead of keeping a
// pointer, so the answer follows what the manager holds at that moment.
Ref_Ptr<Resource_Set> Find_Set(u32 set_id)
{
    Ref_Ptr<Resource_Set> set;
    // With no manager instance the lookup is skipped and the caller gets an empty pointer, so
    // callers have to test the result.
    if (Resource_Manager* manager = Resource_Manager::Instance())
        manager->Get_Set(set, set_id);
    return set;
}

// Fetches stream 0 of the master container. Without a container the result is empty, and
// Create_Game_Set tests for that.
Ref_Ptr<Stream> Master_Stream()
{
    Ref_Ptr<Stream> stream;
    if (Master_Stream_Container* container = Master_Stream_Container::Instance())
        container->Get_Stream(stream, 0);
    return stream;
}

// Makes a set whose request indices are game resource numbers: the Game_Resource_Mapper given to
// it turns 4, for example, into the file id of "menu_font_1". The mapper has no state, so each set
// can have one of its own.
Ref_Ptr<Resource_Set> Create_Game_Set(u32 set_id)
{
    Ref_Ptr<Stream> stream = Master_Stream();
    // The set is created on this stream, so the master stream container has to be set up before
    // either of the sets made here.
    JQZ_ASSERT_MSG(stream, "The master stream must be open before the game's resource sets.");
    Ref_Ptr<Resource_Set> set;
    // Tested again after the assert, so where the assert does not stop the program, the caller
    // gets an empty set instead of one created on a null stream.
    if (stream)
        Create_Resource_Set(set, set_id, stream, Ref_Ptr<Resource_Mapper>(new Game_Resource_Mapper()));
    return set;
}

} // namespace

// Works without a resource manager or an open stream, since it needs only the table of hashed
// names.
u32 Get_Game_Resource(u32 resource)
{
    // The value none is 259, past the end of the table, so it has to be caught before the range
    // assert. It is a legal way to say that there is no asset.
    if (resource == Game_Resource::none)
        return 0;
    JQZ_ASSERT(resource < Game_Resource::total_id_cnt);
    // The range is tested again so that a bad number such as 258 reads nothing outside m_ids and
    // gives 0, the same answer as none. The highest valid number is 257.
    return resource < Game_Resource::total_id_cnt ? Table().m_ids[resource] : 0;
}

// The id constants join creation and lookup: each getter asks for the same id that the matching
// Create function passes on.
Ref_Ptr<Resource_Set> Get_Initial_Resource_Set() { return Find_Set(Initial_Resource_Set_Id); }
Ref_Ptr<Resource_Set> Get_Global_Resource_Set() { return Find_Set(Global_Resource_Set_Id); }
Ref_Ptr<Resource_Set> Get_Scripted_Resource_Set() { return Find_Set(Scripted_Resource_Set_Id); }

// Covers numbers 0 to 14. Which Request method receives a number decides the kind of asset it is
// loaded as, so moving a name in the table means adjusting these ranges as well.
Ref_Ptr<Resource_Set> Create_Initial_Resource_Set()
{
    Ref_Ptr<Resource_Set> set = Create_Game_Set(Initial_Resource_Set_Id);
    // An empty set comes back when the master stream is missing, and the requests below would then
    // go through a null pointer.
    if (!set)
        return set;
    for (u32 i = 0; i <= 3; ++i)
        set->Request_Script_By_Index(i);
    // The font at number 4 splits the scripts into two groups, 0 to 3 before it and 5 after it, so
    // one loop cannot cover them.
    set->Request_Font_By_Index(4);
    set->Request_Script_By_Index(5);
    // Numbers 6 to 10 are the five .loc string files. All five are requested, whichever language
    // is in use.
    for (u32 i = 6; i <= 10; ++i)
        set->Request_Raw_Data_By_Index(i);
    // The four "fsx-" effects end this set at 14. The global set carries on at 15, so the two
    // share no number.
    for (u32 i = 11; i <= 14; ++i)
        set->Request_Fullscreen_Effect_By_Index(i);
    return set;
}

// Covers 15 to 257, which together with the initial set's 0 to 14 makes up all 258 numbers. The
// bounds are literals, so a longer name table needs them extended by hand.
Ref_Ptr<Resource_Set> Create_Global_Resource_Set()
{
    Ref_Ptr<Resource_Set> set = Create_Game_Set(Global_Resource_Set_Id);
    if (!set)
        return set;
    for (u32 i = 15; i <= 19; ++i)
        set->Request_Script_By_Index(i);
    // Stops at 35 although number 36 has the same name, "weapons.bullet_shield". The two numbers
    // give one file id, requested here as a scene and next as a blend animation.
    for (u32 i = 20; i <= 35; ++i)
        set->Request_Scene_By_Index(i);
    set->Request_Blend_Anim_By_Index(36);
    // Scenes resume after the single blend animation, with 46 numbers from "bullets_all" to the
    // last keyboard button.
    for (u32 i = 37; i <= 82; ++i)
        set->Request_Scene_By_Index(i);
    // The 175 particle numbers run to the end of the table. Some names recur, such as
    // "DeathEffectSmall" under 121 and 122, so one file id can be requested more than once.
    for (u32 i = 83; i <= 257; ++i)
        set->Request_Particle_By_Index(i);
    return set;
}

Ref_Ptr<Resource_Set> Create_Game_Script_Resource_Set(u32 script_id)
{
    // No index ranges are needed, as the script decides the contents. The fixed set id is what
    // lets Get_Scripted_Resource_Set ask for this set later.
    return Create_Scripted_Resource_Set(Scripted_Resource_Set_Id, script_id);
}

void Get_Rim_Shader_Param_Table(const Parameter_Mapping*& begin, const Parameter_Mapping*& end)
{
    // Does nothing when the static object above has already run. It matters for a caller that gets
    // here during static initialization, before this file's own objects are constructed.
    Register_Tweakables();
    begin = g_shader_parameters;
    // Points one past the last entry, so a caller walks from begin until it reaches end.
    end = g_shader_parameters + 5;
}

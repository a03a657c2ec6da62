// Game resources: the numbered assets of the game, the three game-wide resource sets, the sets
// that resource scripts declare, and the rim-light and flow shader tweakables.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "Render/Parameter_Mapping_Manager.h"
#include "Resources/Resource_Set.h"

/// The numbering of the game's own assets.
struct Game_Resource {
    /// Number of numbered assets (0 to 257).
    static constexpr JQZ_ORVO::u32 total_id_cnt = 258;
    /// The number that means no asset (file id 0).
    static constexpr JQZ_ORVO::u32 none = 259;
};

/// Set ids of the game-wide sets.
constexpr JQZ_ORVO::u32 Initial_Resource_Set_Id = 0x4B6ED291;
constexpr JQZ_ORVO::u32 Global_Resource_Set_Id = 0xA7FBEC6E; ///< minimd5 of "GLOBAL"
constexpr JQZ_ORVO::u32 Scripted_Resource_Set_Id = 0x155198D4;

/// The file id of game resource number resource; 0 for Game_Resource::none.
JQZ_ORVO::u32 Get_Game_Resource(JQZ_ORVO::u32 resource);

/// The game-wide sets (empty before they exist).
JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Set> Get_Initial_Resource_Set();
JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Set> Get_Global_Resource_Set();
JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Set> Get_Scripted_Resource_Set();

/// Creates the initial set on the master stream and requests what the menus need first.
JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Set> Create_Initial_Resource_Set();
/// Creates the global set on the master stream and requests what every level needs.
JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Set> Create_Global_Resource_Set();
/// The script-declared game-wide set, listed by the resource script with the file id script_id.
JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Set> Create_Game_Script_Resource_Set(JQZ_ORVO::u32 script_id);
/// A set on the master stream whose contents the resource script script_id declares with
/// add_resource; loading until everything declared is resident.
JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Set> Create_Scripted_Resource_Set(JQZ_ORVO::u32 set_id,
                                                                                     JQZ_ORVO::u32 script_id);

/// Maps game resource numbers to file ids.
class Game_Resource_Mapper : public JQZ_Ombrelite_Jul_2007::Resource_Mapper {
public:
    /// Get_Game_Resource (index).
    JQZ_ORVO::u32 Map(JQZ_ORVO::u32 index) override { return Get_Game_Resource(index); }
};

/// Begin and end of the parameter mapping table of the five rim-light and flow semantics (all
/// per view); the program's entry hands it to the engine runner.
void Get_Rim_Shader_Param_Table(const JQZ_Ombrelite_Jul_2007::Parameter_Mapping*& begin,
                                const JQZ_Ombrelite_Jul_2007::Parameter_Mapping*& end);

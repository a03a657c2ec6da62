// Barrage_Def_Manager: runs "barrage_defs.lua" and keeps every barrage definition it adds, by id.
#pragma once

#include "Game/Bullets/Resources/Barrage_Def.h"

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Scripting/Script_Instance.h"

#include <map>
#include <vector>

class Lua_Table_Reader;
struct Level_Services;

/// The game's barrage definitions: a script instance whose script adds them through
/// BARRAGE_DEF_begin / BARRAGE_DEF_add / BARRAGE_DEF_end. One per running game; main thread only.
class Barrage_Def_Manager : public JQZ_Ombrelite_Jul_2007::Script_Instance {
public:
    /// Distinct ids the registry takes.
    static constexpr JQZ_ORVO::u32 max_ids = 2048;

    /// The game manager's factory.
    static JQZ_ORVO::Owner_Ptr<Barrage_Def_Manager> Create();

    Barrage_Def_Manager();
    ~Barrage_Def_Manager() override;

    /// The variant (taken as an unsigned number) modulo the id's variant count; null, with an error
    /// line, for an unknown id.
    virtual Barrage_Def* Get_Def(JQZ_ORVO::u32 id, JQZ_ORVO::s32 variant) const;
    /// The id is registered and variant is -1 or below its variant count.
    virtual bool Exists(JQZ_ORVO::u32 id, JQZ_ORVO::s32 variant) const;
    /// Starts the script "barrage_defs.lua".
    virtual void Load();

    /// The level whose running barrages a reload of the definitions kills (null: none; not owned).
    void Set_Level(Level_Services* level) { m_level = level; }

    /// Registered ids.
    JQZ_ORVO::u32 Get_Id_Count() const { return static_cast<JQZ_ORVO::u32>(m_defs.size()); }
    /// Variants of id (0 when unknown).
    JQZ_ORVO::u32 Get_Variant_Count(JQZ_ORVO::u32 id) const;

    void Register_Functions(lua_State* state) override;

    // The script functions' work.
    /// Empties the registry and kills the running barrages.
    void Begin();
    /// Reads the definition table at the top of the stack and registers it; false when refused.
    bool Add(lua_State* state);
    /// The script error the last Add left to raise (null for none); cleared by the call.
    const char* Take_Script_Error();

private:
    // The definition of the current table of reader (top level or nested in a spawn event); null
    // when refused (the reason is logged).
    JQZ_ORVO::Ref_Ptr<Barrage_Def> Read_Def(lua_State* state, Lua_Table_Reader& reader, bool top_level);
    bool Read_Event(lua_State* state, Lua_Table_Reader& reader, Barrage_Def& def);
    bool Check_Def(Barrage_Def& def);
    const Barrage_Def* Find(JQZ_ORVO::u32 id) const;

    std::map<JQZ_ORVO::u32, std::vector<JQZ_ORVO::Ref_Ptr<Barrage_Def>>> m_defs;
    Level_Services* m_level = nullptr;
    JQZ_ORVO::u32 m_nested_id = 0;
    char m_script_error[128] = {};
    char m_raised_error[128] = {};
};


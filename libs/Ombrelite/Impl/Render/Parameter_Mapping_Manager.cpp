// The parameter mapping manager: the engine's semantics, then the game's, frozen by the renderer.
#include "Render/Parameter_Mapping_Manager.h"

#include "Containers/Global_Singleton.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Vector.h"
#include "Core/MiniMD5.h"
#include "Exceptions/Assert.h"

namespace JQZ_Ombrelite_Jul_2007 {

// Holds one table of parameter mappings and answers lookups by hashed name. The table is built on
// first use with the engine's mappings, takes further ranges until it is initialised, and then has
// its ids computed from the names. Lookups are expected only after that step, and a call in the
// wrong phase is reported as an assertion. Shutting down destroys the table, so a later call that
// needs it starts again with the engine's mappings and an uninitialised state.
void Get_Engine_Parameter_Mappings(const Parameter_Mapping*& first, const Parameter_Mapping*& end);

namespace {

class Parameter_Mapping_Manager : public JQZ_ORVO::Global_Singleton<Parameter_Mapping_Manager> {
public:
    Parameter_Mapping_Manager()
    {
        const Parameter_Mapping* first = nullptr;
        const Parameter_Mapping* end = nullptr;
        Get_Engine_Parameter_Mappings(first, end);
        Add(first, end);
    }

    void Add(const Parameter_Mapping* first, const Parameter_Mapping* end)
    {
        for (const Parameter_Mapping* m = first; m != end; ++m)
            m_entries.Append(*m);
    }

    void Initialize()
    {
        m_initialized = true;
        // Ids are computed here and overwrite whatever the added entries carried. An entry without
        // a name gets id 0.
        for (Parameter_Mapping& m : m_entries)
            m.id = m.name ? JQZ_Core_Dec_2005::Generate_MiniMD5(m.name) : 0;
    }

    // Linear search in order of addition, so when two entries share an id the earlier one wins;
    // engine entries come before those added later.
    const Parameter_Mapping* Find(JQZ_ORVO::u32 id) const
    {
        for (const Parameter_Mapping& m : m_entries)
            if (m.id == id)
                return &m;
        return nullptr;
    }

    JQZ_ORVO::Vector<Parameter_Mapping> m_entries;
    bool m_initialized = false;
};

// The manager is frozen once initialised, and read only after.
void Check_Initialized(bool initialized, bool wanted)
{
    if (initialized != wanted)
        JQZ_ORVO::Report_Assertion(__FILE__, __LINE__, wanted ? "m_initialized. " : "!m_initialized. ", nullptr);
}

JQZ_ORVO::Owner_Ptr<Parameter_Mapping_Manager>& Manager_Holder()
{
    // Built on the first call and empty until Manager fills it, which lets callers look at the
    // holder without creating a manager.
    static JQZ_ORVO::Owner_Ptr<Parameter_Mapping_Manager> s_manager;
    return s_manager;
}

Parameter_Mapping_Manager& Manager()
{
    JQZ_ORVO::Owner_Ptr<Parameter_Mapping_Manager>& holder = Manager_Holder();
    if (!holder)
        holder.Reset(new Parameter_Mapping_Manager);
    return *holder;
}

} // namespace

void Add_Parameter_Mappings(const Parameter_Mapping* first, const Parameter_Mapping* end)
{
    Parameter_Mapping_Manager& manager = Manager();
    Check_Initialized(manager.m_initialized, false);
    // Tested again after the report, so a late range is dropped and the frozen table stays as it
    // was.
    if (!manager.m_initialized)
        manager.Add(first, end);
}

void Initialize_Parameter_Mappings() { Manager().Initialize(); }

Parameter_Apply Find_Parameter_Apply(JQZ_ORVO::u32 id)
{
    Parameter_Mapping_Manager& manager = Manager();
    Check_Initialized(manager.m_initialized, true);
    const Parameter_Mapping* m = manager.Find(id);
    // Null tells the caller that no entry has this id, or that the entry found has no apply
    // function.
    return m ? m->apply : nullptr;
}

JQZ_ORVO::u32 Find_Parameter_Kind(JQZ_ORVO::u32 id)
{
    Parameter_Mapping_Manager& manager = Manager();
    Check_Initialized(manager.m_initialized, true);
    const Parameter_Mapping* m = manager.Find(id);
    // An unknown id counts as a material parameter.
    return m ? m->kind : JQZ_ORVO::u32(Parameter_Kind_Material);
}

void Shutdown_Parameter_Mappings() { Manager_Holder().Reset(); }

bool Are_Parameter_Mappings_Initialized()
{
    // Asks the holder and not Manager, so the question never creates the manager.
    const JQZ_ORVO::Owner_Ptr<Parameter_Mapping_Manager>& holder = Manager_Holder();
    return holder && holder->m_initialized;
}

} // namespace JQZ_Ombrelite_Jul_2007

// Barrage_Def_Manager: which barrage definitions exist, by id.
#pragma once

#include "Base/Types.h"

#include <set>

/// The barrage definitions the game knows (their contents come with the bullet code). Main thread only.
class Barrage_Def_Manager {
public:
    Barrage_Def_Manager();
    virtual ~Barrage_Def_Manager();
    Barrage_Def_Manager(const Barrage_Def_Manager&) = delete;
    Barrage_Def_Manager& operator=(const Barrage_Def_Manager&) = delete;

    /// With index -1: whether a definition of id exists; other indices name a definition's part.
    virtual bool Has_Def(JQZ_ORVO::u32 id, JQZ_ORVO::s32 index) const;
    /// Records a definition of id.
    void Add_Def(JQZ_ORVO::u32 id) { m_ids.insert(id); }

private:
    std::set<JQZ_ORVO::u32> m_ids;
};

/// The live manager (the last one constructed), or null.
Barrage_Def_Manager* Get_Barrage_Def_Manager();

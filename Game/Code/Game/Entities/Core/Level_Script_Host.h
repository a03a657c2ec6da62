// Level_Script_Host: a script instance that runs gameplay scripts for one level.
#pragma once

namespace JQZ_Ombrelite_Jul_2007 {
class Script_Instance;
}

struct Level_Services;

/// A script instance that runs a level's scripts (the level's own, or the game's entity
/// definitions): it lends their functions the level they act on.
class Level_Script_Host {
public:
    virtual ~Level_Script_Host() = default;
    /// The level (null while there is none).
    virtual Level_Services* Get_Script_Level() const = 0;
};

/// The level of the instance that runs the calling function (null: it runs none).
Level_Services* Script_Level(JQZ_Ombrelite_Jul_2007::Script_Instance* instance);

// Boss_Golem: the giant that stands in place and swings a glowing weapon.
#pragma once

#include "Game/Entities/Bosses/Boss_Base.h"

class Boss_Golem : public Boss_Base {
public:
    using Boss_Base::Boss_Base;
};

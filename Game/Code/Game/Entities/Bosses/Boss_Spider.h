// Boss_Spider: the spider that shows itself at points of its path and fires beams from its eye.
#pragma once

#include "Game/Entities/Bosses/Boss_Base.h"

class Boss_Spider : public Boss_Base {
public:
    using Boss_Base::Boss_Base;
};

// The decoration kinds, and the factory that builds the kind a spawn record names.
#pragma once

#include "Game/Entities/Decor/Audio_Decorations.h"
#include "Game/Entities/Decor/Decoration.h"
#include "Game/Entities/Decor/Particle_Decoration.h"
#include "Game/Entities/Core/Particle_Reaction_Area.h"
#include "Game/Entities/Decor/Scene_Decoration.h"
#include "Game/Entities/Decor/Tutorial_Control_Decoration.h"

/// Decoration kind 2: shows and does nothing.
class Dummy_Decoration final : public Decoration {
public:
    using Decoration::Decoration;
};

/// The decoration of def's kind (null for a kind outside 0 to 6); manager spawns its children.
Decoration* Create_Decoration(const Decoration_Def& def, Decoration_Manager& manager);

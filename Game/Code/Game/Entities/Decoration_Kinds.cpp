// The decoration factory.
#include "Game/Entities/Decoration_Kinds.h"

// Allocates the decoration class that matches def.kind; several kinds share Dummy_Decoration, and
// an unlisted kind gives null, so callers must check the result.
Decoration* Create_Decoration(const Decoration_Def& def, Decoration_Manager& manager)
{
    switch (def.kind) {
    case Deco_Particle:
        return new Particle_Decoration(def);
    case Deco_Scene:
        return new Scene_Decoration(def, manager);
    case Deco_Dummy:
    case Deco_Audio_Point:
    case Deco_Audio_Area:
    case Deco_Particle_Reaction_Area:
    case Deco_Tutorial_Control:
        return new Dummy_Decoration(def);
    default:
        return nullptr;
    }
}

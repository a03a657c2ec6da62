// The decoration factory.
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Decor/Decoration_Kinds.h"

// The caller owns the new object. The manager's particles and level are read at this moment, so
// setting them later does not reach decorations already built. A record left at Deco_No_Kind ends
// in the default case, which Spawn reports as a failure.
Decoration* Create_Decoration(const Decoration_Def& def, Decoration_Manager& manager)
{
    switch (def.kind) {
    case Deco_Particle:
        return new Particle_Decoration(def, manager.Get_Particles());
    case Deco_Scene:
        return new Scene_Decoration(def, manager);
    case Deco_Dummy:
        return new Dummy_Decoration(def);
    case Deco_Audio_Point:
        return new Audio_Point_Decoration(def);
    case Deco_Audio_Area:
        return new Audio_Area_Decoration(def);
    case Deco_Particle_Reaction_Area:
        return new Particle_Reaction_Area(def, manager.Get_Particles(), Level_Collision(manager.Get_Level()));
    case Deco_Tutorial_Control:
        return new Tutorial_Control_Decoration(def, manager);
    default:
        return nullptr;
    }
}

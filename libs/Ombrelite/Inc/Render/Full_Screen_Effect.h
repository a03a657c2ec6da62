// Full-screen effects: passes over the whole target, registered under their component ids.
#pragma once

#include "Engine/Component_Interface.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// An effect a render sequence applies between its views.
class Full_Screen_Effect : public Component_Interface_Base<Full_Screen_Effect> {
public:
    ~Full_Screen_Effect() override = default;
    /// Draws the effect into the bound targets.
    virtual void Render() = 0;
};

} // namespace JQZ_Ombrelite_Jul_2007

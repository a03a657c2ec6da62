// Transition_Overlay: the screen-transition overlay (fades and wipes between screens).
#pragma once

#include "Containers/Owner_Ptr.h"

/// Six overlay effects; the overlay movie is hidden while none runs.
class Transition_Overlay {
public:
    static constexpr int Effect_Count = 6;

    virtual ~Transition_Overlay();
    /// Starts effect (0 to 5); the seconds it lasts: 0 when instant, 2 for effect 4, else 1.
    virtual float Start_Effect(int effect, bool reversed, bool instant);
    /// Every effect instantly back to rest.
    virtual void Reset_All();
    /// Runs the effects; the movie is hidden when none runs.
    virtual void Update(float dt);
    /// True while any effect runs.
    bool Is_Running() const;

protected:
    Transition_Overlay();

private:
    float m_left[Effect_Count] = {};
    friend void Create_Transition_Overlay(JQZ_ORVO::Owner_Ptr<Transition_Overlay>& out);
};

/// The overlay, or null.
Transition_Overlay* Get_Transition_Overlay();
void Create_Transition_Overlay(JQZ_ORVO::Owner_Ptr<Transition_Overlay>& out);

// Transition_Overlay: the screen transitions (wipes between levels and screens) of the "transitions" movie.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Flash/Flash_Overlay.h"
#include "Game/Session_Presentation.h"

#include <atomic>

struct Game_Context;

/// Six overlay effects; the movie reports each one's state and is hidden while all are at 0.
class Transition_Overlay : public Flash_Callback_Handler, public Screen_Transition {
public:
    static constexpr int Effect_Count = 6;

    ~Transition_Overlay() override;
    /// Starts effect (0 to 5) forwards or reversed; the seconds the caller waits: 0 when instant,
    /// 2 for effect 4, else 1.
    float Start_Effect(int effect, bool reversed, bool instant) override;
    /// Every effect instantly to its end.
    void Reset_All() override;
    /// Hides the movie once every effect reports 0.
    virtual void Update(float dt);
    /// True while any effect's last report was not 0.
    bool Is_Running() const;
    /// The movie's report: effect a is now in state b (an index outside 0 to 5 is ignored).
    void On_Flash_Call(const char* method, int a, int b) override;
    /// The movie, or null without a Flash manager.
    Flash_Overlay* Get_Movie() const { return m_movie.Get(); }

protected:
    Transition_Overlay();

private:
    float Start(int effect, bool reversed, bool instant);

    Game_Context* m_context; // where this overlay registered at construction
    JQZ_ORVO::Ref_Ptr<Flash_Overlay> m_movie;
    // Written by the movie on the update thread, read on the main thread after the update window.
    std::atomic<int> m_states[Effect_Count] = {};
    friend void Create_Transition_Overlay(JQZ_ORVO::Owner_Ptr<Transition_Overlay>& out);
};

/// The overlay, or null.
Transition_Overlay* Get_Transition_Overlay();
void Create_Transition_Overlay(JQZ_ORVO::Owner_Ptr<Transition_Overlay>& out);

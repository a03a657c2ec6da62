// Menu_Movie: the native "menu" movie: the menus' layered, slowly moving background scenes, the
// title's emblem, and the sweep of the layers while screens change.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Movie/Movie.h"
#include "Scenery/Screen_Quad.h"

/// Takes the menu background's calls: the value of the scene to show (0 none, 1 the title, 2 to 7
/// the main menu, 8 the pause; the in-game pages 9 and 10 show none) and the transition's phase.
/// Draws in menu layer 2, under the menus' texts and panels.
class Menu_Movie final : public Movie_View {
public:
    static constexpr int Layer_Count = 2;
    /// Seconds a new scene takes to come in when it is asked to animate.
    static constexpr float Fade_Seconds = 0.6f;
    /// Menu units per second each layer drifts: the sky slowly, the hills in front faster.
    static constexpr float Drift_Speed[Layer_Count] = {0.04f, 0.12f};

    ~Menu_Movie() override;

    /// What the movie put on screen at its last Present.
    struct Shown {
        int scene = 0;                  ///< 0 nothing, 1 dusk, 2 day, 3 night
        float layer_alpha[Layer_Count] = {};
        float layer_x[Layer_Count] = {}; ///< the left edge of each layer's first quad
        float hills_y = 0.0f;           ///< the front layer's lift during a transition
        float emblem_alpha = 0.0f;
    };
    const Shown& Get_Shown() const { return m_drawn; }
    int Get_Value() const { return m_value; }
    float Get_Phase() const { return m_phase; }

    /// The scene of a background value (0: none).
    static int Scene_Of(int value);

    void Present(bool shown) override;

protected:
    void On_Advance(float dt) override;
    bool On_Invoke(const char* path, const Movie_Value* args, unsigned count, std::string* result) override;

private:
    void Make_Quads();

    int m_value = 0;
    float m_phase = 0.0f;
    float m_time = 0.0f;
    float m_fade = 1.0f;
    Shown m_drawn;
    bool m_quads_made = false;
    // Per scene and layer two quads side by side, so that a drifting layer wraps around.
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad> m_layers[3][Layer_Count][2];
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad> m_emblem;
};

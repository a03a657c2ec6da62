// Menu_Movie: the native "menu" movie: the menus' layered, slowly moving background scenes, the
// veils and the book's page over the game, the title's emblem, and the sweep of the layers while
// screens change.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Movie/Movie.h"
#include "Scenery/Screen_Quad.h"

/// Takes the menu background's calls: the value of the scene to show and the transition's phase.
/// The front end's scenes: 1 the title (dusk, with the emblem), 2 to 7 the main menu (day, with the
/// landmarks of the journey so far standing on its far range: value - 2 of the chapters). Over
/// the game: 8 behind the pause and the pages opened from it (night, a veil through which the level
/// stays faintly in sight), 9 behind the book's pages and a challenge's result (the book's page,
/// the level barely behind it), 10 behind a challenge's opening page (dusk, a veil). 0 shows none.
/// Draws in menu layer 2, under the menus' texts and boxes.
class Menu_Movie final : public Movie_View {
public:
    static constexpr int Layer_Count = 2;
    /// The painted skies and hills: dusk, day and night.
    static constexpr int Picture_Sets = 3;
    /// The main menu's pictures of the journey: 1 to this many chapters' landmarks.
    static constexpr int Progress_Pictures = 5;
    /// Seconds a new scene takes to come in when it is asked to animate.
    static constexpr float Fade_Seconds = 0.6f;
    /// Menu units per second each layer drifts: the sky slowly, the hills in front faster.
    static constexpr float Drift_Speed[Layer_Count] = {0.04f, 0.12f};
    /// How much of the level a veil covers: enough that a page's lines read over any level.
    static constexpr float Veil_Alpha = 0.8f;
    /// How much of the level the book's page covers.
    static constexpr float Page_Alpha = 0.92f;

    ~Menu_Movie() override;

    /// What the movie put on screen at its last Present.
    struct Shown {
        int scene = 0;                  ///< Scene_Of the value; 0 nothing
        int pictures = -1;              ///< the skies and hills drawn (0 dusk, 1 day, 2 night), -1 none
        int progress = 0;               ///< the journey's picture drawn over the sky (1 to 5), 0 none
        float layer_alpha[Layer_Count] = {};
        float layer_x[Layer_Count] = {}; ///< the left edge of each layer's first quad
        float hills_y = 0.0f;           ///< the front layer's lift during a transition
        float emblem_alpha = 0.0f;
        float page_alpha = 0.0f;
    };
    const Shown& Get_Shown() const { return m_drawn; }
    int Get_Value() const { return m_value; }
    float Get_Phase() const { return m_phase; }

    /// The scene of a background value: 1 the title, 2 the main menu, 3 the in-game veil, 4 the
    /// book's page, 5 a challenge's opening veil; 0 none.
    static int Scene_Of(int value);
    /// The skies and hills a scene draws (-1: none).
    static int Pictures_Of(int scene);
    /// The journey's picture a value draws over the main menu's sky (value - 2), 0 none.
    static int Progress_Of(int value);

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
    // Per picture set and layer two quads side by side, so that a drifting layer wraps around.
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad> m_layers[Picture_Sets][Layer_Count][2];
    // The journey's pictures, two each like the sky they drift with.
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad> m_progress[Progress_Pictures][2];
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad> m_page;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad> m_emblem;
};

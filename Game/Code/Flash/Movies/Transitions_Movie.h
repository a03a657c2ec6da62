// Transitions_Movie: the native "transitions" movie: six full-screen overlays that cover or
// uncover the picture and report their state.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Movie/Movie.h"
#include "Scenery/Screen_Quad.h"

/// "_root.initiateOverlay"(index, direction, instant): direction -1 covers the picture, +1
/// uncovers it; the run lasts 2 s for overlay 4, else 1 s, or nothing when instant. Each change
/// is reported by the call-out "overlayStatus"(index, state). Each overlay has its own style:
/// 0 a wipe from the left, 1 (between levels) a fade, 2 and 5 (a checkpoint's restart) two doors
/// closing to the middle, 3 a wipe from the right, 4 (a restart after death) blinds of
/// alternating bands.
class Transitions_Movie final : public Movie_View {
public:
    static constexpr int Overlay_Count = 6;
    /// Reported states: at rest uncovered, running, at rest covering the picture.
    enum State { Clear = 0, Running = 1, Covered = 2 };

    ~Transitions_Movie() override;
    /// How much of the picture overlay index covers, 0 to 1.
    float Get_Cover(int index) const { return index >= 0 && index < Overlay_Count ? m_cover[index] : 0.0f; }
    /// The seconds a run of overlay index takes.
    static float Run_Seconds(int index) { return index == 4 ? 2.0f : 1.0f; }

    /// One black panel of an overlay: the rectangle its quad spans and how much of it, from
    /// corner 0 towards corner 1 along x, is filled.
    struct Panel {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        float fill = 0.0f;
        float alpha = 0.0f;
    };
    static constexpr int Max_Panels = 8;
    /// The panels of overlay index at cover (0 to 1); returns how many.
    static int Panels(int index, float cover, Panel out[Max_Panels]);
    /// The panels the last Present showed, per overlay.
    int Get_Shown_Panels(int index, const Panel*& out) const;

    void Present(bool shown) override;

protected:
    void On_Advance(float dt) override;
    bool On_Invoke(const char* path, const Movie_Value* args, unsigned count, std::string* result) override;

private:
    void Report(int index, State state);

    float m_cover[Overlay_Count] = {};
    float m_direction[Overlay_Count] = {};
    bool m_running[Overlay_Count] = {};
    Panel m_shown[Overlay_Count][Max_Panels];
    int m_shown_count[Overlay_Count] = {};
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad> m_quads[Overlay_Count][Max_Panels];
};

// The "menu" movie run by the Flash manager: which scene each background value shows, the layers'
// drift, an animated change coming in, and the sweep while screens change.
#include "Flash/Flash_Manager.h"
#include "Flash/Flash_Overlay.h"
#include "Flash/Movies/Menu_Movie.h"
#include "Movie/Movie.h"

#include <gtest/gtest.h>

namespace {

class Menu_Movie_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        Create_Flash_Manager(m_manager);
        m_manager->Get_Movie_Loader().Register_Movie("menu", [this] {
            m_movie = new Menu_Movie;
            return m_movie;
        });
        m_overlay = m_manager->New_Overlay("menu", 1, false);
        ASSERT_TRUE(m_overlay);
        ASSERT_NE(nullptr, m_movie);
        m_overlay->Set_Visible(true);
    }
    void TearDown() override
    {
        m_overlay = JQZ_ORVO::Ref_Ptr<Flash_Overlay>();
        m_manager.Reset();
    }
    void Frame(float dt = 1.0f / 60.0f)
    {
        m_manager->Begin_Update(dt);
        m_manager->End_Update();
    }

    JQZ_ORVO::Owner_Ptr<Flash_Manager> m_manager;
    JQZ_ORVO::Ref_Ptr<Flash_Overlay> m_overlay;
    Menu_Movie* m_movie = nullptr;
};

} // namespace

// The front end's scenes stand opaque; over the game the pause's and a challenge's opening veil the
// level, and the book's pages lie on the still page. The main menu's values 2 to 7 are the day
// scene with the landmarks of none to all five chapters of the journey.
TEST_F(Menu_Movie_Test, Each_Background_Value_Shows_Its_Scene)
{
    const float veil = Menu_Movie::Veil_Alpha, page = Menu_Movie::Page_Alpha;
    struct Row {
        int value;
        int scene, pictures, progress;
        float layers, page;
        bool emblem;
    } rows[] = {
        {1, 1, 0, 0, 1.0f, 0.0f, true},    {2, 2, 1, 0, 1.0f, 0.0f, false},   {3, 2, 1, 1, 1.0f, 0.0f, false},
        {4, 2, 1, 2, 1.0f, 0.0f, false},   {5, 2, 1, 3, 1.0f, 0.0f, false},   {6, 2, 1, 4, 1.0f, 0.0f, false},
        {7, 2, 1, 5, 1.0f, 0.0f, false},   {8, 3, 2, 0, veil, 0.0f, false},   {9, 4, -1, 0, 0.0f, page, false},
        {10, 5, 0, 0, veil, 0.0f, false},  {0, 0, -1, 0, 0.0f, 0.0f, false},  {11, 0, -1, 0, 0.0f, 0.0f, false},
        {-3, 0, -1, 0, 0.0f, 0.0f, false}, {4, 2, 1, 2, 1.0f, 0.0f, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.value);
        m_overlay->Invoke("_root.CALLBACK_set_background", "%d%d", r.value, 0);
        Frame();
        const Menu_Movie::Shown& shown = m_movie->Get_Shown();
        EXPECT_EQ(r.scene, shown.scene);
        EXPECT_EQ(r.pictures, shown.pictures);
        EXPECT_EQ(r.progress, shown.progress);
        for (int l = 0; l < Menu_Movie::Layer_Count; ++l)
            EXPECT_FLOAT_EQ(r.layers, shown.layer_alpha[l]) << l;
        EXPECT_FLOAT_EQ(r.page, shown.page_alpha);
        EXPECT_EQ(r.emblem ? 1.0f : 0.0f, shown.emblem_alpha);
    }
    // A veil leaves the level in sight; the page hides nearly all of it.
    EXPECT_LT(veil, page);
    EXPECT_LT(page, 1.0f);
}

TEST_F(Menu_Movie_Test, Layers_Drift_Apart_And_Always_Cover_The_Screen)
{
    m_overlay->Invoke("_root.CALLBACK_set_background", "%d%d", 2, 0);
    Frame(0.0f);
    const float sky0 = m_movie->Get_Shown().layer_x[0], hills0 = m_movie->Get_Shown().layer_x[1];
    for (int i = 0; i < 60; ++i)
        Frame(1.0f / 60.0f);
    const Menu_Movie::Shown& shown = m_movie->Get_Shown();
    // The front layer moves faster than the sky: depth.
    EXPECT_NEAR(Menu_Movie::Drift_Speed[0], sky0 - shown.layer_x[0], 1e-3f);
    EXPECT_NEAR(Menu_Movie::Drift_Speed[1], hills0 - shown.layer_x[1], 1e-3f);
    // However long it runs, the two quads of a layer (each twice the screen's width) span it.
    const float half = 16.0f / 9.0f, width = 4.0f * half;
    for (int i = 0; i < 200; ++i) {
        Frame(1.7f);
        for (float x : m_movie->Get_Shown().layer_x) {
            EXPECT_LE(x, -half + 1e-4f);
            EXPECT_GE(x + 2.0f * width, half);
        }
    }
}

TEST_F(Menu_Movie_Test, An_Animated_Change_Comes_In_And_A_Transition_Sweeps_The_Layers)
{
    m_overlay->Invoke("_root.CALLBACK_set_background", "%d%d", 1, 0);
    Frame();
    m_overlay->Invoke("_root.CALLBACK_set_background", "%d%d", 2, 1);
    Frame(Menu_Movie::Fade_Seconds / 2);
    EXPECT_NEAR(0.5f, m_movie->Get_Shown().layer_alpha[1], 0.05f);
    EXPECT_EQ(0.0f, m_movie->Get_Shown().emblem_alpha);
    Frame(Menu_Movie::Fade_Seconds);
    EXPECT_EQ(1.0f, m_movie->Get_Shown().layer_alpha[1]);
    // The same scene again, animated: nothing to bring in.
    m_overlay->Invoke("_root.CALLBACK_set_background", "%d%d", 3, 1);
    Frame();
    EXPECT_EQ(1.0f, m_movie->Get_Shown().layer_alpha[1]);

    struct Row {
        double phase;
        float hills_y, sky_alpha;
    } rows[] = {{0.0, 0.0f, 1.0f}, {0.5, -0.6f, 0.65f}, {1.0, 0.0f, 1.0f}, {7.0, 0.0f, 1.0f}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.phase);
        m_overlay->Invoke("_root.CALLBACK_set_animation_transition_phase", "%f", r.phase);
        Frame();
        EXPECT_NEAR(r.hills_y, m_movie->Get_Shown().hills_y, 1e-5f);
        EXPECT_NEAR(r.sky_alpha, m_movie->Get_Shown().layer_alpha[0], 1e-5f);
    }
}

TEST_F(Menu_Movie_Test, Calls_Of_The_Wrong_Shape_Are_Refused)
{
    Movie_Value text;
    text.kind = Movie_Value::Text;
    text.text = "1";
    Movie_Value number;
    number.number = 2;
    const Movie_Value both[2] = {text, number};
    EXPECT_FALSE(m_movie->Invoke_Values("_root.CALLBACK_set_background", nullptr, both, 2));
    EXPECT_FALSE(m_movie->Invoke_Values("_root.CALLBACK_set_background", nullptr, &number, 1));
    EXPECT_FALSE(m_movie->Invoke_Values("_root.no_such_call", nullptr, &number, 1));
    EXPECT_EQ(0, m_movie->Get_Value());
}

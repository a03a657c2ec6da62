// Tests of the audio decorations on a silent sound layer: a point sound started and stopped by
// script and a track faded in and out as the first player walks through its area.
#include "Game_Audio_Test_Support.h"

#include "Game/Entities/Decor/Audio_Decorations.h"
#include "Game/Entities/Decor/Decoration_Manager.h"
#include "System/Audio/Sub_Category_Mixer.h"

#include <memory>

using namespace Audio_Test;
using JQZ_ORVO::u32;

namespace {

// Drives one point sound and one area track through a Decoration_Manager and a mixer, then reads
// back their activity, playback and volume. SetUp creates the mixer and installs m_each_step,
// which updates the mixer and then the decorations with the same dt. The callback reads m_player
// afresh on each call, so a test moves the player by writing that array before its next Step.
class Audio_Decorations_Test : public Game_Audio_Fixture {
protected:
    void SetUp() override
    {
        Game_Audio_Fixture::SetUp();
        JQZ_ORVO::Owner_Ptr<Sub_Category_Mixer> mixer;
        Create_Sub_Category_Mixer(mixer);
        // Release gives up the first owner's claim before the second takes the pointer, so the
        // mixer has a single owner. The cast relies on the factory creating a
        // Sub_Category_Mixer_Impl.
        m_mixer.Reset(static_cast<Sub_Category_Mixer_Impl*>(mixer.Release()));
        m_each_step = [this](float dt) {
            m_mixer->Update(dt);
            const float camera[3] = {0.0f, 0.0f, -74.0f};
            m_decorations->Update(dt, m_player, 1, camera);
        };
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the decorations go while the mixer holding their tracks still
        // exists, and the base fixture goes last.
        m_decorations.reset();
        m_mixer.Reset();
        Game_Audio_Fixture::TearDown();
    }
    float Volume(int slot) const
    {
        // A slot without a track reads as -1, outside the 0 to 1 volume range, so a released track
        // cannot pass for a silent one.
        const Mixer_Track* track = m_mixer->Get_Track(slot);
        return track ? track->m_control.Get_Volume() : -1.0f;
    }

    JQZ_ORVO::Owner_Ptr<Sub_Category_Mixer_Impl> m_mixer;
    std::unique_ptr<Decoration_Manager> m_decorations = std::make_unique<Decoration_Manager>();
    float m_player[2] = {-50.0f, 0.0f};
};

TEST_F(Audio_Decorations_Test, A_Point_Sound_Plays_At_Its_Place_Until_Shut_Down)
{
    Decoration_Def def;
    def.kind = Deco_Audio_Point;
    def.activation_type = Deco_Activate_Scripted;
    def.node_name_md5 = Id("hum_node");
    def.asset_md5 = Id("hum_3d");
    def.spawn_transform.m[12] = 3.0f;
    auto* point = static_cast<Audio_Point_Decoration*>(m_decorations->Spawn(def));
    ASSERT_NE(point, nullptr);
    EXPECT_TRUE(point->Get_Control().Is_Empty());
    m_decorations->Activate_Point_Audio(def.node_name_md5);
    ASSERT_TRUE(point->Is_Active());
    ASSERT_FALSE(point->Get_Control().Is_Empty());
    Step(0.1f);
    EXPECT_TRUE(point->Get_Control().Is_Playing());
    EXPECT_GT(Level(), 0.01f);

    // A second activation holds only the new sound.
    m_decorations->Activate_Point_Audio(def.node_name_md5);
    // One shutdown has to end the sound after two activations, so activations are not counted. The
    // active flag drops at once, while playback is checked only after 0.2 s.
    m_decorations->Shutdown_Point_Audio(def.node_name_md5);
    EXPECT_FALSE(point->Is_Active());
    Step(0.2f);
    EXPECT_FALSE(point->Get_Control().Is_Playing());
}

TEST_F(Audio_Decorations_Test, An_Area_Track_Fades_In_While_The_First_Player_Is_Inside)
{
    Decoration_Def def;
    def.kind = Deco_Audio_Area;
    def.activation_type = Deco_Activate_Audio_Area;
    def.node_name_md5 = Id("wind_area");
    def.asset_md5 = Id("amb_wind");
    def.box_width = 20.0f;
    def.box_height = 10.0f;
    auto* area = static_cast<Audio_Area_Decoration*>(m_decorations->Spawn(def));
    ASSERT_NE(area, nullptr);
    Step(0.1f);
    EXPECT_FALSE(area->Is_Active());
    EXPECT_EQ(area->Get_Track_Slot(), -1);

    m_player[0] = 0.0f; // walks in
    Step(1.0f / 60.0f);
    ASSERT_TRUE(area->Is_Active());
    const int slot = area->Get_Track_Slot();
    ASSERT_GE(slot, 0);
    Step(0.5f);
    // The fade lasts about one second: after 1/60 + 0.5 s it is near 0.517 at most, which the
    // tolerance of 0.04 admits. The next 0.6 s carries it past the end, where the volume is
    // exactly 1.
    EXPECT_NEAR(Volume(slot), 0.5f, 0.04f);
    Step(0.6f);
    EXPECT_EQ(Volume(slot), 1.0f);

    m_player[0] = 30.0f; // walks out
    Step(1.0f / 60.0f);
    EXPECT_FALSE(area->Is_Active());
    // The decoration forgets its slot as soon as the player leaves, while the mixer is still
    // fading the track. The number saved in slot is the test's only way to follow the fade.
    EXPECT_EQ(area->Get_Track_Slot(), -1);
    Step(0.5f);
    EXPECT_NEAR(Volume(slot), 0.5f, 0.04f);
    Step(0.6f);
    EXPECT_EQ(m_mixer->Get_Track(slot), nullptr); // faded out and let go
}

} // namespace

// The effects draw from a generator of their own: the C runtime's sequence is left alone, and the
// effects' own choices repeat from the same seed.
#include "Gfx_Test_Support.h"

#include "Game/Bullets/Gameplay/Bullet_Gfx_Manager.h"
#include "Game/Gfx_Effects/Attracted_Texture.h"
#include "Game/Gfx_Effects/Bullet_Hit_Flash.h"
#include "Game/Gfx_Effects/Flow_Aura.h"
#include "Game/Gfx_Effects/Gfx_Random.h"

#include <cstdlib>
#include <memory>

using namespace Gfx_Test;

namespace {

class Gfx_Random_Test : public Fixture {
protected:
    /// Every effect that draws random numbers, once; the aura's first spark's lifetime.
    float Run_Effects()
    {
        const Test_Bones bones({{1, 0, {0, 0, 0}}, {2, 0, {0, 0, 0}}, {3, 1, {0, 1.5f, 0}}});
        Flow_Aura aura(nullptr, Generated_Mesh_Desc{});
        aura.Step(0.01f, 1, bones, Mtx44::Identity(), 1.0f, Flow_Aura::mode_drawn_in);
        Bullet_Hit_Flash flash(nullptr);
        flash.Trigger({1.0f, 0.0f});
        Attracted_Texture texture(nullptr, Generated_Mesh_Desc{}, 0);
        auto beams = std::make_unique<Bullet_Gfx_Manager>(0);
        const s32 beam = beams->Add_Beam(0);
        for (int i = 0; i < 20; ++i) {
            beams->Update_Beam(beam, {0, 0}, {20, 0}, 1.0f, 4.0f);
            beams->Render(1.0f / 60.0f, {-100, -100, 100, 100});
        }
        return aura.Get_Spark(0).lifetime;
    }
};

} // namespace

TEST_F(Gfx_Random_Test, Effects_Leave_The_Runtime_Sequence_Alone_And_Repeat_From_A_Seed)
{
    std::srand(7);
    const int expected = std::rand();
    std::srand(7);
    Get_Gfx_Random().Seed(11);
    const float first = Run_Effects();
    EXPECT_EQ(std::rand(), expected);
    Get_Gfx_Random().Seed(11);
    EXPECT_EQ(Run_Effects(), first);
}

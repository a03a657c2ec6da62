// The turret's beam against the spider in a collision world: a beam across the weak point is
// reported to the turret once and costs the spider health; a beam across its body alone does not.
#include "Spider_Fixture.h"

#include "Game/Bullets/Gameplay/Barrage_Inst.h"
#include "Game/Bullets/Gameplay/Bullet_Manager.h"
#include "Game/Bullets/Resources/Barrage_Def_Manager.h"
#include "Game/Collision/Collision_Manager.h"
#include "Scripting/Scripting_Impl.h"

#include "Core/MiniMD5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include <memory>

using namespace JQZ_ORVO;

namespace {

// A long beam pointing up, as the turret fires it (no owner: neither side's), under the id the
// turret's far shot asks for.
const char k_Barrage_Defs[] = R"(
BARRAGE_DEF_begin()
BARRAGE_DEF_add{ name = minimd5_from_hex("0x7874BD1B"), bullet_type = BEAM_BASIC, num_bullets = 1, start_dir = 0, move_speed = 60,
                 lifetime = 5 }
BARRAGE_DEF_end()
)";

class Spider_Weak_Point_Test : public Spider_Test::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        Create_Collision_Manager(m_collision);
        m_level_services.collision = m_collision.Get();
        static_cast<JQZ_Ombrelite_Jul_2007::Scripting_Impl*>(m_scripting.Get())
            ->Store_Script(JQZ_Core_Dec_2005::Generate_MiniMD5("barrage_defs.lua"),
                           static_cast<u32>(std::strlen(k_Barrage_Defs)), k_Barrage_Defs);
        m_defs = Barrage_Def_Manager::Create();
        m_defs->Load();
        m_level_services.barrage_defs = m_defs.Get();
    }
    void TearDown() override
    {
        m_bullets.reset();
        m_invokes.reset();
        m_entities.reset();
        m_defs.Reset();
        m_level_services.barrage_defs = nullptr;
        m_level_services.collision = nullptr;
        Fixture::TearDown();
        m_collision.Reset();
    }

    size_t Reports() const
    {
        const std::vector<std::string> lines = m_log->Texts();
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), "Hit spider with the far shot."));
    }

    Owner_Ptr<Collision_Manager> m_collision;
    Owner_Ptr<Barrage_Def_Manager> m_defs;
    std::unique_ptr<Bullet_Manager> m_bullets;
};

TEST_F(Spider_Weak_Point_Test, Only_A_Beam_Across_The_Weak_Point_Costs_The_Spider_Health)
{
    const struct Case {
        float x;      // where the beam leaves, 2 below the spider's feet and x from its middle (the weak point spans -0.5 to 0.5)
        float health; // the spider's afterwards
        bool reported;
    } cases[] = {
        {0.0f, 19.0f, true},
        {1.5f, 20.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        const size_t reports_before = Reports();
        Boss_Spider& spider = Spawn_Spider();
        spider.Enable_Col_Obj_Safe(0, true);
        spider.Enable_Col_Obj_Safe(1, true);
        m_bullets = std::make_unique<Bullet_Manager>(m_collision.Get());
        m_bullets->Set_Level(&m_level_services);
        const u32 id = m_bullets->Spawn_Barrage({spider.Get_Position().x + c.x, spider.Get_Position().y - 2.0f}, 0.0f, 0x7874BD1Bu, 0, true, nullptr, 4);
        ASSERT_NE(m_bullets->Find_Barrage(id), nullptr);
        // Two seconds: the beam grows past the weak point and stays on it.
        for (int step = 0; step < 120; ++step) {
            m_collision->Report_Overlaps();
            m_bullets->Update(Spider_Test::Step);
            Dispatch();
            Dispatch();
        }
        EXPECT_EQ(Reports() - reports_before, c.reported ? 1u : 0u);
        EXPECT_FLOAT_EQ(spider.Get_Health(), c.health) << "one hit per beam";

        m_bullets.reset();
        m_turret->Kill();
        spider.Kill();
        Dispatch();
        m_turret = nullptr;
        m_spider = nullptr;
        m_collision->Report_Overlaps();
    }
}

} // namespace

// Step_Hash over the bullets: two managers stepped alike hash alike, and every member a bullet's step
// changes, a beam's spent damage and the barrage a bullet flies in count.
#include "Game/Bullets/Tests/Bullet_Test_Support.h"
#include "Game/Step_Hash.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

using namespace JQZ_ORVO;
using namespace Bullet_Test;

namespace {

const char Hashed_Bullet_Defs[] = R"(
    BARRAGE_DEF_add{ name = "fan5", bullet_type = BULLET_SMALL, num_bullets = 5, dir_cone_size = 90, start_dir = 0,
                     move_speed = 10, lifetime = 5 }
    BARRAGE_DEF_add{ name = "still3", bullet_type = BULLET_VERY_SMALL, num_bullets = 3, move_speed = 0, lifetime = 0 }
    BARRAGE_DEF_add{ name = "beam", bullet_type = BEAM_PLAYER, num_bullets = 1, lifetime = 600 }
    BARRAGE_DEF_add{ name = "row30", bullet_type = BULLET_VERY_SMALL, num_bullets = 30, move_speed = 0, lifetime = 0 }
    BARRAGE_DEF_add{ name = "row2", bullet_type = BULLET_SMALL, num_bullets = 2, move_speed = 0, lifetime = 0 }
    BARRAGE_DEF_add{ name = "wall512", bullet_type = BULLET_VERY_SMALL, num_bullets = 512, move_speed = 0,
                     lifetime = 0 }
    BARRAGE_DEF_add{ name = "wall477", bullet_type = BULLET_SMALL, num_bullets = 477, move_speed = 0, lifetime = 0 }
)";

u32 Hash_Of_Bullets(Bullet_Manager& bullets)
{
    Step_Hash hash;
    return hash.Compute(nullptr, nullptr, &bullets);
}

struct Bullet_Change {
    const char* what;
    std::function<void(Bullet_Ref&)> change;
};

class Step_Hash_Bullets_Test : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        Load_Defs(Hashed_Bullet_Defs);
        // Made once the fixture's event manager is in place, as the first manager is.
        m_other = std::make_unique<Bullet_Manager>();
    }
    void TearDown() override
    {
        m_other.reset();
        Fixture::TearDown();
    }

    // The same barrages in a second manager, stepped with the first.
    void Fire_In_Both(const char* name, float direction)
    {
        Fire(name, direction);
        m_other->Spawn_Barrage({0.0f, 0.0f}, direction, Id(name), 0, true, nullptr, 4);
    }
    void Run_Both(u32 steps)
    {
        for (u32 i = 0; i < steps; ++i) {
            m_events->Dispatch(Step);
            Bullets().Update(Step);
            m_other->Update(Step);
        }
    }
    Bullet_Ref& Other_Bullet(u32 barrage, u32 index)
    {
        return const_cast<Bullet_Ref&>(m_other->Get_Barrage(barrage).Get_Bullet(index));
    }

    std::unique_ptr<Bullet_Manager> m_other;
};

std::string Hex(u32 value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", unsigned(value));
    return text;
}

} // namespace

TEST_F(Step_Hash_Bullets_Test, Managers_Stepped_Alike_Hash_Alike_And_Each_Changed_Member_Is_Caught)
{
    Fire_In_Both("fan5", 10.0f);
    Run_Both(3);
    Fire_In_Both("still3", 0.0f);
    Run_Both(2);
    ASSERT_EQ(8u, Bullets().Get_Used_Bullets());
    const u32 base = Hash_Of_Bullets(Bullets());
    ASSERT_EQ(base, Hash_Of_Bullets(*m_other));

    const Bullet_Change changes[] = {
        {"flags", [](Bullet_Ref& b) { b.m_data->m_flags ^= Bullet_Frequent_Data::been_outside; }},
        {"type", [](Bullet_Ref& b) { b.m_data->m_info_row ^= 1; }},
        {"age", [](Bullet_Ref& b) { b.m_data->m_age += 1.0f / 64.0f; }},
        {"place", [](Bullet_Ref& b) { b.m_data->m_position.y += 1.0f / 1024.0f; }},
        {"direction", [](Bullet_Ref& b) { b.m_data->m_dir_vec.x = -b.m_data->m_dir_vec.x; }},
        {"speed", [](Bullet_Ref& b) { b.m_data->m_move_speed += 0.5f; }},
        {"angle", [](Bullet_Ref& b) { b.m_data->m_angle += 0.25f; }},
        {"turning", [](Bullet_Ref& b) { b.m_data->m_ang_vel += 0.25f; }},
        // The last member hashed.
        {"extra velocity", [](Bullet_Ref& b) { b.m_data->m_extra_vel.y += 0.125f; }},
    };
    // A bullet of the second barrage, whose slots follow the first's.
    for (const Bullet_Change& c : changes) {
        Bullet_Ref& bullet = Other_Bullet(1, 2);
        const Bullet_Frequent_Data data = *bullet.m_data;
        const float damage = bullet.m_entity->m_damage;
        c.change(bullet);
        EXPECT_NE(base, Hash_Of_Bullets(*m_other)) << c.what;
        *bullet.m_data = data;
        bullet.m_entity->m_damage = damage;
        EXPECT_EQ(base, Hash_Of_Bullets(*m_other)) << c.what << " put back";
    }

    // Stepped on alike they still agree; one bullet's kill on one side only is caught.
    Run_Both(4);
    const u32 later = Hash_Of_Bullets(Bullets());
    EXPECT_EQ(later, Hash_Of_Bullets(*m_other));
    EXPECT_NE(base, later);
    Other_Bullet(0, 4).m_entity->Kill(Bullet_Status::removed, *m_other);
    EXPECT_NE(later, Hash_Of_Bullets(*m_other));
}

// A bullet's damage is its type's; only a beam spends it (on the spider boss, once): a beam's spent
// damage on one side is caught.
TEST_F(Step_Hash_Bullets_Test, A_Beams_Spent_Damage_Is_Caught)
{
    Fire_In_Both("beam", 0.0f);
    Fire_In_Both("still3", 0.0f);
    Run_Both(2);
    const u32 base = Hash_Of_Bullets(*m_other);
    ASSERT_EQ(base, Hash_Of_Bullets(Bullets()));
    Bullet_Ref& beam = Other_Bullet(0, 0);
    ASSERT_TRUE(beam.m_entity->Is_Beam());
    const float damage = beam.m_entity->m_damage;
    beam.m_entity->m_damage = -1.0f;
    EXPECT_NE(base, Hash_Of_Bullets(*m_other)) << "the beam's damage spent";
    beam.m_entity->m_damage = damage;
    EXPECT_EQ(base, Hash_Of_Bullets(*m_other));
}

// The same bullets in the same pool slots, held by other barrages: the barrages' lists of slots
// tell them apart (the step walks the bullets barrage by barrage).
TEST_F(Step_Hash_Bullets_Test, The_Barrage_A_Bullet_Flies_In_Counts)
{
    Fire_In_Both("still3", 0.0f);
    Fire_In_Both("still3", 0.0f);
    Run_Both(1);
    const u32 base = Hash_Of_Bullets(*m_other);
    ASSERT_EQ(base, Hash_Of_Bullets(Bullets()));
    // Every bullet of both barrages is alike (one place, one direction, still): swapping one of
    // each between the barrages changes only which barrage holds which slot.
    Bullet_Ref& a = Other_Bullet(0, 0);
    Bullet_Ref& b = Other_Bullet(1, 0);
    ASSERT_EQ(0, std::memcmp(a.m_data, b.m_data, sizeof(Bullet_Frequent_Data)));
    std::swap(a, b);
    EXPECT_NE(base, Hash_Of_Bullets(*m_other));
    std::swap(a, b);
    EXPECT_EQ(base, Hash_Of_Bullets(*m_other));
}

// A full pool with holes at the edges of its words of used bits (the first slot, the last two and
// the two on either side of the first word's end), some filled again by a later barrage: the hash
// is a known value. The hash walks the pool by its used bits; however it does, it must visit the
// same bullets in the same order, so that recorded plays' and peers' hashes stay as they were.
// Update the values only when what is hashed changes on purpose.
TEST_F(Step_Hash_Bullets_Test, A_Pool_With_Holes_At_Word_Edges_Hashes_To_Its_Known_Values)
{
    // Slot 0, 1-30, 31-32, 33-3616, 3617-4093, 4094-4095.
    Barrage_Inst* freed[] = {Fire("beam"), nullptr, nullptr};
    Fire("row30");
    freed[1] = Fire("row2");
    for (u32 i = 0; i < 7; ++i)
        Fire("wall512");
    Fire("wall477");
    freed[2] = Fire("row2");
    Run(1);
    const Bullet_Manager::Data_Pool& pool = Bullets().Get_Data_Pool();
    ASSERT_EQ(Bullet_Manager::max_bullets, Bullets().Get_Used_Bullets());
    EXPECT_EQ("0x2b56c666", Hex(Hash_Of_Bullets(Bullets()))) << "every slot used";

    // A barrage gives its slots back once all its bullets are dead (within two steps: a dead
    // barrage's place is taken by the last one, examined at the next step).
    const u32 holes[] = {0, 31, 32, 4094, 4095};
    u32 hole = 0;
    for (Barrage_Inst* barrage : freed) {
        ASSERT_NE(nullptr, barrage);
        for (u32 i = 0; i < barrage->Get_Bullet_Count(); ++i, ++hole) {
            const Bullet_Ref& bullet = barrage->Get_Bullet(i);
            ASSERT_EQ(holes[hole], u32(bullet.m_data - pool.Get_Slots()));
            bullet.m_entity->Kill(Bullet_Status::removed, Bullets());
        }
    }
    Run(2);
    for (u32 slot : holes)
        ASSERT_FALSE(pool.Is_Used(slot)) << slot;
    EXPECT_EQ("0xebed00ee", Hex(Hash_Of_Bullets(Bullets()))) << "holes at the words' edges";

    // Three of the five slots taken again.
    Fire("still3");
    Run(1);
    ASSERT_EQ(Bullet_Manager::max_bullets - 2, Bullets().Get_Used_Bullets());
    EXPECT_EQ("0xbd264e28", Hex(Hash_Of_Bullets(Bullets()))) << "holes filled again";
}

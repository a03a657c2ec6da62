// Cast_Helper: gathers the shapes near a place once, then answers overlap, point and ray questions.
#pragma once

#include "BV/AA_Box_2D.h"
#include "Base/Types.h"
#include "K_Olva/Vec2.h"

#include <box2d/b2_math.h>
#include <box2d/b2_world_callbacks.h>

#include <cstddef>
#include <vector>

class b2Fixture;
class b2Shape;
class b2World;

/// A ray's nearest hit: the fixture (null when nothing was hit), point, normal and fraction
/// (FLT_MAX when nothing was hit).
struct Cast_Result {
    b2Fixture* fixture;
    JQZ_ORVO::Vec2 point;
    JQZ_ORVO::Vec2 normal;
    float fraction;
};

/// The shapes of the fixtures whose boxes meet a query box, each with its body's transform at the
/// time of the query, in the order the world reports them. The first 128 shapes live in the helper
/// itself, so that the many small gatherings (every move of a mover, every bullet spawned) never
/// allocate; only a query gathering more (a large box over a detailed level) spills the rest into
/// an overflow list, which keeps its room for the helper's later queries.
class Cast_Helper final : public b2QueryCallback {
public:
    /// Shapes held without allocating.
    static constexpr JQZ_ORVO::u32 reserved_shapes = 128;

    Cast_Helper() = default;

    /// Empties the collection and gathers the shapes of all fixtures whose boxes meet box, without
    /// those of dynamic bodies when skip_dynamic is set.
    void Query(b2World& world, const JQZ_ORVO::AA_Box_2D& box, bool skip_dynamic);
    /// Query over the square of side size about centre, skipping dynamic bodies.
    void Query_Square(b2World& world, const JQZ_ORVO::Vec2& centre, float size);
    /// True at the first collected shape that overlaps shape placed at transform.
    bool Check_Overlap(const b2Shape& shape, const b2Transform& transform) const;
    /// True at the first collected shape that contains point.
    bool Test_Point(const JQZ_ORVO::Vec2& point) const;
    /// The nearest hit of the segment; the ray passes through fixtures of dynamic bodies.
    static Cast_Result Ray_Cast(b2World& world, const JQZ_ORVO::Vec2& from, const JQZ_ORVO::Vec2& to);

    bool Is_Primed() const { return m_primed; }
    JQZ_ORVO::u32 Get_Count() const { return m_count; }
    const b2Shape& Get_Shape(JQZ_ORVO::u32 i) const { return *At(i).shape; }
    const b2Transform& Get_Transform(JQZ_ORVO::u32 i) const { return At(i).transform; }
    const b2Fixture& Get_Fixture(JQZ_ORVO::u32 i) const { return *At(i).fixture; }
    /// The room the overflow list has taken (0 while no query gathered more than reserved_shapes).
    std::size_t Get_Overflow_Capacity() const { return m_overflow.capacity(); }

    /// Box2D's query callback.
    bool ReportFixture(b2Fixture* fixture) override;

private:
    struct Entry {
        const b2Shape* shape;
        const b2Fixture* fixture;
        b2Transform transform;
    };

    const Entry& At(JQZ_ORVO::u32 i) const { return i < reserved_shapes ? m_inline[i] : m_overflow[i - reserved_shapes]; }
    template <typename Visit> bool Any(Visit visit) const;

    bool m_primed = false;
    bool m_skip_dynamic = true;
    JQZ_ORVO::u32 m_count = 0;
    Entry m_inline[reserved_shapes];
    std::vector<Entry> m_overflow;
};

// Collision_Manager_Impl: the world step, the overlap pass, the factories and the level queries.
#include "Game/Collision/Collision_Manager_Impl.h"

#include "Core/Log.h"
#include "Game/Collision/Cast_Helper.h"
#include "Game/Collision/Character_Mover.h"
#include "Game/Collision/Collision_Body.h"
#include "Game/Collision/Collision_Mesh_Util.h"
#include "Game/Collision/Collision_Object.h"
#include "Game/Collision/Enemy_Movers.h"
#include "K_Olva/Default/Transforms_Default.h"

#include <box2d/b2_body.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <limits>

using namespace JQZ_ORVO;

namespace {

// A pass with more enabled objects than this logs a warning and still runs in full: 256 are quiet,
// 257 are reported.
constexpr u32 Crowded_Pass = 256;
// Half the side of the small box Point_In_Level gathers candidates with. The point itself is what
// gets tested, so the margin does not widen the level.
constexpr float Point_Margin = 0.1f;
// How far an object may move from where its pairs were last found before they are found again:
// more margin lists more pairs to screen every pass. An object that left its grown box is given
// more room on the side it went, as much as it moved since (Broad_Phase_Lead times, at most
// Broad_Phase_Most_Lead): one that keeps going leaves it ever more rarely.
constexpr float Broad_Phase_Margin = 0.1f;
constexpr float Broad_Phase_Lead = 2.0f;
constexpr float Broad_Phase_Most_Lead = 2.0f;

// The material of every level-geometry fixture.
constexpr float Level_Friction = 0.2f;

// Someone besides the manager's table holds the object.
bool Held_Outside(const Collision_Object& object)
{
    // The table's own reference counts as one, so a count of 1 means that every owner has let go.
    // Report_Overlaps uses this to find objects to retire.
    return object.Ref_Count() > 1;
}

bool Contains(Collision_Object* const* begin, Collision_Object* const* end, const Collision_Object* object)
{
    return std::find(begin, end, object) != end;
}

// Add_Level_Geometry's callback: each polygon to the manager, counted.
struct Level_Geometry_Context {
    Collision_Manager_Impl* manager;
    u32 bodies;
};

void Add_Level_Polygon_To(const b2PolygonShape& shape, u32 surface_value, void* context)
{
    auto& state = *static_cast<Level_Geometry_Context*>(context);
    state.manager->Add_Level_Polygon(shape, surface_value);
    ++state.bodies;
}

} // namespace

// The surface value is dropped, because a mesh body carries the single user value given when it
// was made. The context must be a Collision_Body pointer, as Create_Mesh_Body passes.
void Collision_Manager_Impl::Add_Mesh_Body_Polygon(const b2PolygonShape& shape, u32, void* context)
{
    static_cast<Collision_Body*>(context)->Add_Shape(shape);
}

Collision_Manager_Impl::Collision_Manager_Impl()
    : m_world(new b2World(b2Vec2(0.0f, -10.0f))), m_margin(Broad_Phase_Margin)
{
    m_world->SetAllowSleeping(true);
    m_pairs.reserve(1024);
}

// Everything that points into the world is detached first and the world goes last. Movers and
// objects may have other holders, so the manager only gives back its own reference and leaves them
// in a state that no longer reaches the world.
Collision_Manager_Impl::~Collision_Manager_Impl()
{
    for (u32 i = 0; i < m_mover_count; ++i) {
        // Cleared before the Release, which may be the last one and free the mover.
        m_movers[i]->m_ground_body = nullptr;
        m_movers[i]->m_world = nullptr;
        m_movers[i]->Release();
        m_movers[i] = nullptr;
    }
    m_mover_count = 0;
    for (u32 i = 0; i < m_object_count; ++i) {
        m_objects[i]->Disable();
        m_objects[i]->Release();
        m_objects[i] = nullptr;
    }
    m_object_count = 0;
    // The list holds plain pointers without references. Cut_Loose must not add to or remove from
    // m_bodies, as this loop is walking it.
    for (Collision_Body* body : m_bodies)
        body->Cut_Loose();
    m_bodies.clear();
    // Enemies that outlive the world find nothing to move through.
    for (Enemy_Mover_Hug_Surface* hugger : m_huggers) {
        hugger->m_world = nullptr;
        hugger->m_manager = nullptr;
    }
    for (Enemy_Mover_Level_Surface* walker : m_walkers) {
        walker->m_world = nullptr;
        walker->m_manager = nullptr;
    }
    // Destroying the b2World also frees the bodies and fixtures still in it, among them the static
    // level bodies, which no list here keeps.
    m_world.reset();
}

namespace {

template <class T>
void Remove_From(std::vector<T*>& list, const T* item)
{
    // The last item takes the place of the removed one, so order is not kept: removing A from A,
    // B, C leaves C, B. An item that is not listed changes nothing.
    auto found = std::find(list.begin(), list.end(), item);
    if (found != list.end()) {
        *found = list.back();
        list.pop_back();
    }
}

} // namespace

// Takes no reference: the body has to be removed again before it is freed, or the destructor would
// cut loose a dangling pointer.
void Collision_Manager_Impl::Add_Body(Collision_Body* body)
{
    m_bodies.push_back(body);
}

void Collision_Manager_Impl::Remove_Body(Collision_Body* body)
{
    Remove_From(m_bodies, body);
}

// The mover lists hold no references either, so a mover must be forgotten before its memory goes;
// the destructor writes to every mover still listed.
void Collision_Manager_Impl::Forget_Mover(const Enemy_Mover_Hug_Surface* mover)
{
    Remove_From(m_huggers, mover);
}

void Collision_Manager_Impl::Forget_Mover(const Enemy_Mover_Level_Surface* mover)
{
    Remove_From(m_walkers, mover);
}

void Collision_Manager_Impl::Step(float dt)
{
    // 10 velocity and 8 position iterations of Box2D's solver: more make contacts stiffer and cost
    // more time.
    m_world->Step(dt, 10, 8);
    // A force acts for one step only, so a lasting push has to be applied again before each Step.
    m_world->ClearForces();
}

bool Collision_Manager_Impl::Objects_Overlap(const Collision_Object& a, const Collision_Object& b)
{
    using Kind = Collision_Object::Shape_Kind;
    const Kind ka = a.Get_Shape_Kind();
    const Kind kb = b.Get_Shape_Kind();
    if (ka == Collision_Object::shape_none || kb == Collision_Object::shape_none)
        return false;
    const b2Transform at = a.Get_Physics_Transform();
    const b2Transform bt = b.Get_Physics_Transform();
    // Needs no initial value: each b2Collide routine sets pointCount to 0 before it looks for
    // contacts.
    b2Manifold manifold;
    if (ka == Collision_Object::shape_circle && kb == Collision_Object::shape_circle) {
        b2CollideCircles(&manifold, &a.Get_Circle(), at, &b.Get_Circle(), bt);
        return manifold.pointCount > 0;
    }
    if (ka == Collision_Object::shape_polygon && kb == Collision_Object::shape_circle) {
        b2CollidePolygonAndCircle(&manifold, &a.Get_Polygon(), at, &b.Get_Circle(), bt);
        return manifold.pointCount > 0;
    }
    // Two circles were dealt with above, so b is taken as a polygon here. Box2D's routine wants
    // the polygon first, hence the swap; only the point count is read, so the swapped normal does
    // not matter.
    if (ka == Collision_Object::shape_circle) {
        b2CollidePolygonAndCircle(&manifold, &b.Get_Polygon(), bt, &a.Get_Circle(), at);
        return manifold.pointCount > 0;
    }
    // A cheaper path that adds positions to corners instead of running the polygon routine. It
    // relies on the vertex order SetAsBox gives, so a polygon whose vertices 0 and 2 are not
    // opposite corners must not report itself unrotated.
    if (a.Is_Unrotated() && b.Is_Unrotated()) {
        // Boxes without rotation: first corner lower left, third upper right; touching edges meet.
        const b2Vec2& a_lo = a.Get_Polygon().m_vertices[0];
        const b2Vec2& a_hi = a.Get_Polygon().m_vertices[2];
        const b2Vec2& b_lo = b.Get_Polygon().m_vertices[0];
        const b2Vec2& b_hi = b.Get_Polygon().m_vertices[2];
        const Vec2& ap = a.Get_Position();
        const Vec2& bp = b.Get_Position();
        // Two boxes of half width 1 at x 0 and x 2 share the edge at 1; since 1 > 1 is false, they
        // overlap. At x 2.01 the left edge is 1.01, and they are apart.
        return !(a_lo.x + ap.x > b_hi.x + bp.x || b_lo.x + bp.x > a_hi.x + ap.x || a_lo.y + ap.y > b_hi.y + bp.y ||
                 b_lo.y + bp.y > a_hi.y + ap.y);
    }
    b2CollidePolygons(&manifold, &a.Get_Polygon(), at, &b.Get_Polygon(), bt);
    return manifold.pointCount > 0;
}

namespace {

// Fewer refitted entries than this in a pass are cheaper paired one by one than a full sort and sweep.
u32 Broad_Phase_Refit_Limit(u32 count)
{
    // With 80 entries up to 18 are refitted and a 19th brings a rebuild. The added 8 means that a
    // table of 9 or fewer never goes over the limit.
    return count / 8 + 8;
}

template <class Box>
Box Broad_Phase_Empty_Box()
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Its minimum lies above every maximum, so it meets no box, not even itself. The reversed
    // order (min_x > max_x) is also the mark by which later code knows an entry without room.
    return {inf, -inf, inf, -inf};
}

template <class Box>
Box Broad_Phase_Grown(const Box& box, float margin)
{
    // Pass_Box is ordered min_x, max_x, min_y, max_y, while AA_Box_2D goes min_x, min_y, max_x,
    // max_y. Brace lists for the two must not be mixed up.
    return {box.min_x - margin, box.max_x + margin, box.min_y - margin, box.max_y + margin};
}

// The extra room on the side an object went, for a move of d since its box was last fitted.
float Broad_Phase_Lead_Of(float d)
{
    // A move of 0.5 gives 1.0 of room; a move of 3 would give 6 and is cut to 2. The sign is kept,
    // so -3 gives -2.
    const float lead = Broad_Phase_Lead * d;
    // Only a NaN differs from itself. It gets no lead, as the clamp below gives no useful answer
    // for it.
    if (!(lead == lead))
        return 0.0f;
    return std::max(-Broad_Phase_Most_Lead, std::min(Broad_Phase_Most_Lead, lead));
}

// Written so that a box with a NaN meets nothing and is inside nothing.
template <class Box>
bool Broad_Phase_Boxes_Meet(const Box& a, const Box& b)
{
    // Equal edges count as meeting, in line with the touching edges of the exact box test.
    return a.min_x <= b.max_x && b.min_x <= a.max_x && a.min_y <= b.max_y && b.min_y <= a.max_y;
}

template <class Box>
bool Broad_Phase_Inside(const Box& inner, const Box& outer)
{
    // Equal edges count as inside, so an object that has not moved stays inside its box even with
    // no margin.
    return inner.min_x >= outer.min_x && inner.max_x <= outer.max_x && inner.min_y >= outer.min_y &&
           inner.max_y <= outer.max_y;
}

} // namespace

// A margin of 0 also serves as the off switch, as Report_Overlaps keeps pairs only while it is
// above 0. Either way the next pass rebuilds, since kept boxes were grown by the old margin.
void Collision_Manager_Impl::Set_Keep_Broad_Phase(bool keep)
{
    m_margin = keep ? Broad_Phase_Margin : 0.0f;
    m_grown_valid = false;
}

// Fits every box afresh without any lead, sorts them by left edge and compares each with those
// that start before it ends. Needs this pass's m_box, m_group and m_taking_part for all entries
// below count.
void Collision_Manager_Impl::Rebuild_Pairs(u32 count)
{
    u32 sorted = 0;
    for (u32 i = 0; i < count; ++i) {
        m_grown_group[i] = m_group[i];
        m_grown[i] = m_taking_part[i] ? Broad_Phase_Grown(m_box[i], m_margin) : Broad_Phase_Empty_Box<Pass_Box>();
        // For an entry taking no part this comes from an old box, which does no harm: Refit_Pairs
        // reads an anchor only where the grown box is not empty, and sets it anew when the entry
        // returns.
        m_anchor[i] = {m_box[i].min_x, m_box[i].min_y};
        // A box that meets nothing (a NaN in it) stays out of the sort, whose order it would break.
        if (Broad_Phase_Boxes_Meet(m_grown[i], m_grown[i]))
            m_sweep_order[sorted++] = {m_grown[i].min_x, i};
    }
    std::sort(m_sweep_order, m_sweep_order + sorted, [](const Sweep_Entry& a, const Sweep_Entry& b) {
        return a.min_x < b.min_x || (a.min_x == b.min_x && a.index < b.index);
    });
    m_pairs.clear();
    for (u32 k = 0; k < sorted; ++k) {
        const u32 i = m_sweep_order[k].index;
        const Pass_Box& a_box = m_grown[i];
        for (u32 m = k + 1; m < sorted; ++m) {
            const u32 j = m_sweep_order[m].index;
            const Pass_Box& b_box = m_grown[j];
            // Later entries start at least as far right, so none of them can meet this box either.
            // For a box from 0 to 2 and others starting at 1.5, 2.5 and 3, the scan ends at 2.5.
            if (b_box.min_x > a_box.max_x)
                break;
            if (a_box.min_y > b_box.max_y || b_box.min_y > a_box.max_y)
                continue;
            // One side hearing the other is enough to list the pair; the pass works out later
            // which of them records it. This is why a change of group calls for a refit.
            if (!m_matrix.Either_Hears(m_group[i], m_group[j]))
                continue;
            // The smaller index goes first, so a pair has one code: 7 and 3 become 3 * max_objects
            // + 7, and dividing gives back 3 with remainder 7. The code must fit in a u32, which
            // limits max_objects to 65536.
            m_pairs.push_back(i < j ? i * max_objects + j : j * max_objects + i);
        }
    }
    // The sweep finds pairs by position. Table order is what the reports depend on and what
    // std::merge needs in a later refit.
    std::sort(m_pairs.begin(), m_pairs.end());
    ++m_counts.rebuilds;
}

// Regrows the entries in m_refit, drops their old pairs, tests them against the whole table and
// merges the results back. The cost is the number of refits times count. m_refit must hold no
// entry twice, and m_pairs must already be ascending.
void Collision_Manager_Impl::Refit_Pairs(u32 count)
{
    for (u32 r = 0; r < m_refit_count; ++r) {
        const u32 i = m_refit[r];
        m_refitting[i] = true;
        m_grown_group[i] = m_group[i];
        if (!m_taking_part[i]) {
            m_grown[i] = Broad_Phase_Empty_Box<Pass_Box>();
            continue;
        }
        // A new entry, or one whose box was empty, has no earlier place to measure a move from, so
        // it gets the plain margin.
        const bool had_room = i < m_grown_count && m_grown[i].min_x <= m_grown[i].max_x;
        Pass_Box grown = Broad_Phase_Grown(m_box[i], m_margin);
        if (had_room) {
            // If the left edge went from 4.0 to 4.3, dx is 0.6 and is added to max_x, while min_x
            // keeps the bare margin. A move to the left gives a negative dx, which pushes min_x
            // outward instead.
            const float dx = Broad_Phase_Lead_Of(m_box[i].min_x - m_anchor[i].x);
            const float dy = Broad_Phase_Lead_Of(m_box[i].min_y - m_anchor[i].y);
            (dx > 0.0f ? grown.max_x : grown.min_x) += dx;
            (dy > 0.0f ? grown.max_y : grown.min_y) += dy;
        }
        m_grown[i] = grown;
        m_anchor[i] = {m_box[i].min_x, m_box[i].min_y};
    }
    // The other pairs keep their order; the refitted entries' are found again and merged in.
    m_pairs.erase(std::remove_if(m_pairs.begin(), m_pairs.end(),
                                 [this](u32 pair) {
                                     // Either end being refitted drops the pair, even if the two
                                     // still meet; a pair left in would be listed twice after the
                                     // merge.
                                     return m_refitting[pair / max_objects] || m_refitting[pair % max_objects];
                                 }),
                  m_pairs.end());
    m_new_pairs.clear();
    // A separate loop, because all refitted boxes must be in place before they are compared with
    // each other. Entries taking no part have empty boxes and fail the meeting test.
    for (u32 r = 0; r < m_refit_count; ++r) {
        const u32 i = m_refit[r];
        if (!m_taking_part[i])
            continue;
        const Pass_Box grown = m_grown[i];
        const s32 group = m_group[i];
        for (u32 j = 0; j < count; ++j) {
            // Two refitted entries are paired once, by the first of them.
            if (j == i || (m_refitting[j] && j < i))
                continue;
            if (!Broad_Phase_Boxes_Meet(grown, m_grown[j]) || !m_matrix.Either_Hears(group, m_group[j]))
                continue;
            m_new_pairs.push_back(i < j ? i * max_objects + j : j * max_objects + i);
        }
    }
    std::sort(m_new_pairs.begin(), m_new_pairs.end());
    // std::merge writes into existing elements and its output may not overlap its inputs, hence
    // the third list. The swap afterwards keeps both buffers for reuse by later passes.
    m_merged_pairs.resize(m_pairs.size() + m_new_pairs.size());
    std::merge(m_pairs.begin(), m_pairs.end(), m_new_pairs.begin(), m_new_pairs.end(), m_merged_pairs.begin());
    m_pairs.swap(m_merged_pairs);
    for (u32 r = 0; r < m_refit_count; ++r)
        m_refitting[m_refit[r]] = false;
    m_counts.refits += m_refit_count;
}

// Goes through the table, brings the pair list up to date, and tests the listed pairs to fill each
// object's current list. Comparing that list with the overlaps kept from the last pass yields the
// ends and begins; retired objects leave the table last. The count is read once, so objects
// created by listeners, which are appended, wait for the next pass.
void Collision_Manager_Impl::Report_Overlaps()
{
    const u32 count = m_object_count;
    ++m_counts.passes;
    // Each object's box, grown by Box2D's skin on both sides of a pair, screens the pairs before any
    // exact test: boxes apart never overlap, so the screen changes no result.
    constexpr float Skin = 2.0f * b2_polygonRadius;
    const bool keep = m_grown_valid && m_margin > 0.0f;

    // Released by every owner: out of the pass, and its partners hear that it ended. The rest,
    // when enabled, take part (one walk over the objects: each decision is the object's own). The
    // same walk finds the entries whose kept grown box no longer holds what they are now.
    u32 enabled = 0;
    bool any_released = false;
    m_refit_count = 0;
    for (u32 i = 0; i < count; ++i) {
        Collision_Object& object = *m_objects[i];
        // Decided once per pass and stored, so that the removal at the end concerns the same
        // objects. A released one takes no part and loses its pairs, so its partners miss it in
        // their current lists and report the end.
        object.m_released = !Held_Outside(object);
        if (object.m_released) {
            object.Disable();
            object.Set_Owner(nullptr);
            object.m_id = -1;
            any_released = true;
        }
        const bool part = !object.m_released && object.Is_Enabled();
        m_taking_part[i] = part;
        m_group[i] = object.m_group;
        if (part) {
            ++enabled;
            const AA_Box_2D box = object.Get_World_Box();
            m_box[i] = {box.min_x - Skin, box.max_x + Skin, box.min_y - Skin, box.max_y + Skin};
        }
        if (!keep)
            continue;
        bool stays;
        // An entry added since the last pass has no kept pairs. It needs a refit only if it takes
        // part.
        if (i >= m_grown_count) {
            stays = !part;
            // The slot may still hold the box of an entry from when the table was longer. Emptied,
            // it pairs with nothing even if this entry sits out.
            m_grown[i] = Broad_Phase_Empty_Box<Pass_Box>();
        } else if (part) {
            stays = Broad_Phase_Inside(m_box[i], m_grown[i]) && m_group[i] == m_grown_group[i];
        } else {
            // An entry that stops taking part is refitted once, to lose its pairs; from then on
            // its empty box marks it as settled.
            stays = m_grown[i].min_x > m_grown[i].max_x; // still empty
        }
        if (!stays)
            m_refit[m_refit_count++] = i;
    }
    // When nothing left its box, neither branch runs and the last pass's pairs serve again as they
    // are.
    if (!keep || m_refit_count > Broad_Phase_Refit_Limit(count))
        Rebuild_Pairs(count);
    else if (m_refit_count > 0)
        Refit_Pairs(count);
    m_grown_count = count;
    m_grown_valid = true;
    m_counts.listed_pairs = static_cast<u32>(m_pairs.size());

    // The listed pairs come in the order of the table (i before j, as a test of every pair would
    // meet them), so that each object's list of overlaps, and with it every report, comes out the
    // same; each is screened by the two objects' own boxes before the exact test.
    bool crowded = false;
    for (const u32 pair : m_pairs) {
        const u32 i = pair / max_objects;
        const u32 j = pair % max_objects;
        const Pass_Box& a_box = m_box[i];
        const Pass_Box& b_box = m_box[j];
        if (a_box.min_x > b_box.max_x || b_box.min_x > a_box.max_x || a_box.min_y > b_box.max_y ||
            b_box.min_y > a_box.max_y)
            continue;
        Collision_Object& a = *m_objects[i];
        Collision_Object& b = *m_objects[j];
        // Hearing is one-way: a may record b while b records nothing, so each side is asked and
        // filled separately.
        const bool a_hears = m_matrix.Hears(a.m_group, b.m_group);
        const bool b_hears = m_matrix.Hears(b.m_group, a.m_group);
        if (!Objects_Overlap(a, b))
            continue;
        // A refused Add_Current loses the overlap for this side only. The flag turns any number of
        // refusals into one warning per pass.
        if (a_hears && Held_Outside(a) && Held_Outside(b) && !a.Add_Current(&b))
            crowded = true;
        if (b_hears && Held_Outside(a) && Held_Outside(b) && !b.Add_Current(&a))
            crowded = true;
    }
    if (crowded)
        JQZ_LOG_WARNING("Too many dynamic objects overlapping (max: %d), skipping some collision reports.",
                        static_cast<int>(Collision_Object::max_overlaps));
    if (enabled > Crowded_Pass)
        JQZ_LOG_WARNING("There is a large amount of dynamic collision objects live (%d), possible performance problem.",
                        static_cast<int>(enabled));

    // Listeners may disable, release or create objects: counts are read again after every call,
    // and the table holds a reference to everything in it until the removal below.
    for (u32 i = 0; i < count; ++i) {
        Collision_Object& object = *m_objects[i];
        if (object.m_overlap_count == 0 && object.m_current_count == 0)
            continue; // nothing began or ended
        // Let go before the pass or by a listener earlier in this loop: it gets no more calls, and
        // its current list is emptied so that nothing of this pass is carried into the next.
        if (!Held_Outside(object)) {
            object.m_current_count = 0;
            continue;
        }
        // k stands still after a removal, because the last entry has moved into its slot. With
        // overlaps A, B, C and only B current, A ends and leaves C, B; then C ends and leaves B.
        for (u32 k = 0; k < object.m_overlap_count;) {
            Collision_Object* other = object.m_overlaps[k];
            if (Contains(object.m_current, object.m_current + object.m_current_count, other)) {
                ++k;
                continue;
            }
            // Taken out before the call, so a listener that looks at the object finds the ended
            // overlap already gone.
            object.m_overlaps[k] = object.m_overlaps[--object.m_overlap_count];
            if (Collision_Report_Listener* listener = object.m_listener)
                listener->On_Overlap_End(object, *other);
        }
        // Begins come after the ends, which have freed slots for them.
        for (u32 k = 0; k < object.m_current_count; ++k) {
            Collision_Object* other = object.m_current[k];
            if (Contains(object.m_overlaps, object.m_overlaps + object.m_overlap_count, other))
                continue;
            // What finds no slot is neither stored nor reported. If it still overlaps at the next
            // pass it is new again and gets another try.
            if (object.m_overlap_count == Collision_Object::max_overlaps)
                break;
            object.m_overlaps[object.m_overlap_count++] = other;
            if (Collision_Report_Listener* listener = object.m_listener)
                listener->On_Overlap_Begin(object, *other);
        }
        object.m_current_count = 0;
    }

    // Only objects put out of the pass above go now: one released by a listener during the pass
    // may still be in a partner's overlaps, and goes (with its end reported) at the next pass.
    if (!any_released)
        return;
    for (u32 i = 0; i < m_object_count;) {
        Collision_Object* object = m_objects[i];
        // The count is checked again because a listener may have taken a fresh reference to a
        // released object during the pass; such an object stays in the table.
        if (object && !(object->m_released && !Held_Outside(*object))) {
            ++i;
            continue;
        }
        // The last entry fills the gap and i does not advance, so the moved entry is examined too.
        m_objects[i] = m_objects[--m_object_count];
        m_objects[m_object_count] = nullptr;
        m_grown_valid = false; // the table's order changed under the kept pairs
        if (object) {
            // Must come before the Release below, which may free the object while others still
            // have its pointer in their lists.
            for (u32 k = 0; k < m_object_count; ++k)
                m_objects[k]->Forget(object);
            object->Release();
        }
    }
}

void Collision_Manager_Impl::Add_Level_Geometry(JQZ_Ombrelite_Jul_2007::Scene_Stream& stream,
                                                const JQZ_Ombrelite_Jul_2007::Scene_Desc& scene)
{
    // Lives on the stack, so Build_Polygons has to make its calls before it returns; the count is
    // read right after.
    Level_Geometry_Context context{this, 0};
    Collision_Mesh_Util::Build_Polygons(stream, scene, Mtx44::Identity(), &Add_Level_Polygon_To, &context);
    JQZ_LOG("Collision_Manager: %u level polygons added.", context.bodies);
}

void Collision_Manager_Impl::Add_Level_Polygon(const b2PolygonShape& shape, u32 surface_value)
{
    // The body stays at the origin without rotation, so the polygon's vertices are world
    // positions. The level box below depends on that.
    b2BodyDef def;
    def.type = b2_staticBody;
    def.userData.pointer = surface_value;
    b2Body* body = m_world->CreateBody(&def);
    b2FixtureDef fixture;
    // CreateFixture clones the shape, so the caller's polygon need not outlive this call.
    fixture.shape = &shape;
    fixture.friction = Level_Friction;
    fixture.restitution = 0.0f;
    fixture.density = 0.0f;
    body->CreateFixture(&fixture);
    for (s32 i = 0; i < shape.m_count; ++i) {
        const b2Vec2 v = shape.m_vertices[i];
        // The first vertex seeds the box. Starting from the zeros instead would draw the origin
        // in: a level from x 5 to 8 would come out as 0 to 8.
        if (!m_has_level_box) {
            m_level_box = {v.x, v.y, v.x, v.y};
            m_has_level_box = true;
        }
        m_level_box = {std::min(m_level_box.min_x, v.x), std::min(m_level_box.min_y, v.y),
                       std::max(m_level_box.max_x, v.x), std::max(m_level_box.max_y, v.y)};
    }
}

// Without level polygons, out is left untouched and the result is false.
bool Collision_Manager_Impl::Get_Level_Box(AA_Box_2D& out) const
{
    if (m_has_level_box)
        out = m_level_box;
    return m_has_level_box;
}

void Collision_Manager_Impl::Finish_Body(Collision_Body& body, const Vec2& position, float angle, bool moving,
                                         const Vec2& velocity, float angular_velocity)
{
    // The box and the physics body come from the shapes, so the factories add all shapes before
    // they get here.
    body.Compute_Local_Box();
    body.Create_Physics_Body();
    // Static bodies are always placed with angle 0, whatever was passed.
    body.Set_Transform(position, moving ? angle : 0.0f);
    if (!moving || !body.m_body)
        return;
    // Dynamic bodies take the given angle as it stands, then their motion.
    body.m_body->SetTransform(b2Vec2(position.x, position.y), angle);
    body.m_body->SetLinearVelocity(b2Vec2(velocity.x, velocity.y));
    body.m_body->SetAngularVelocity(angular_velocity);
}

Ref_Ptr<Collision_Body> Collision_Manager_Impl::Create_Round_Body(const Vec2& position, u32 kind, float radius,
                                                                  u32 user_value)
{
    Ref_Ptr<Collision_Body> body(new Collision_Body(*this, Collision_Body::body_static, user_value, {0.0f, 0.0f, 0.0f}));
    // Room for two shapes, so Set_Round_Shapes must not fill or report more than that.
    b2PolygonShape shapes[2];
    const u32 count = Set_Round_Shapes(shapes, kind, radius);
    for (u32 i = 0; i < count; ++i)
        body->Add_Shape(shapes[i]);
    Finish_Body(*body, position, 0.0f, false, {0.0f, 0.0f}, 0.0f);
    return body;
}

Ref_Ptr<Collision_Body> Collision_Manager_Impl::Create_Box_Body(const AA_Box_2D& box, const Vec2& position,
                                                                u32 user_value)
{
    Ref_Ptr<Collision_Body> body(new Collision_Body(*this, Collision_Body::body_static, user_value, {8.0f, 0.3f, 0.3f}));
    b2PolygonShape shape;
    // Half sizes plus the centre: a box from x 1 to 3 becomes half width 1 around 2, so it keeps
    // its offset from the body's position.
    Set_Box_Shape(shape, {0.5f * (box.max_x - box.min_x), 0.5f * (box.max_y - box.min_y)}, box.Get_Center());
    body->Add_Shape(shape);
    Finish_Body(*body, position, 0.0f, false, {0.0f, 0.0f}, 0.0f);
    return body;
}

Ref_Ptr<Collision_Body> Collision_Manager_Impl::Create_Mesh_Body(JQZ_Ombrelite_Jul_2007::Scene_Stream& stream,
                                                                 const JQZ_Ombrelite_Jul_2007::Scene_Desc& scene,
                                                                 const Vec2& position, u32 user_value,
                                                                 const Vec2& scale)
{
    Ref_Ptr<Collision_Body> body(new Collision_Body(*this, Collision_Body::body_static, user_value, {8.0f, 0.3f, 0.3f}));
    Collision_Mesh_Util::Build_Polygons(stream, scene, Mtx44_Scale(Vec3{scale.x, scale.y, 1.0f}), &Add_Mesh_Body_Polygon,
                                        body.Get());
    // A scene that yields no polygon gives an empty pointer, which callers must check for. The
    // unfinished body goes with the local reference.
    if (body->Get_Shape_Count() == 0)
        return Ref_Ptr<Collision_Body>();
    Finish_Body(*body, position, 0.0f, false, {0.0f, 0.0f}, 0.0f);
    return body;
}

Ref_Ptr<Collision_Body> Collision_Manager_Impl::Create_Dynamic_Box_Body(const Vec2& position, float angle,
                                                                        const Vec2& velocity, float angular_velocity,
                                                                        const AA_Box_2D& box, float density,
                                                                        float friction, float restitution)
{
    Ref_Ptr<Collision_Body> body(
        new Collision_Body(*this, Collision_Body::body_dynamic, 0, {density, friction, restitution}));
    b2PolygonShape shape;
    // Only the size of the box is used: one from x 1 to 3 becomes -1 to 1, centred on the body, so
    // that it turns about its position.
    Set_Box_Shape(shape, {0.5f * (box.max_x - box.min_x), 0.5f * (box.max_y - box.min_y)}, {0.0f, 0.0f});
    body->Add_Shape(shape);
    Finish_Body(*body, position, angle, true, velocity, angular_velocity);
    return body;
}

Ref_Ptr<Collision_Body> Collision_Manager_Impl::Create_Shape_Body(u32 shape_id, const Vec2& position, float angle,
                                                                  const Vec2& velocity, float angular_velocity,
                                                                  float density)
{
    // A density of zero, below zero or NaN fails the comparison and becomes 8.
    Ref_Ptr<Collision_Body> body(new Collision_Body(*this, Collision_Body::body_dynamic, 0,
                                                    {density > 0.0f ? density : 8.0f, 0.3f, 0.3f}));
    b2PolygonShape shape;
    Set_Preconfigured_Shape(shape, shape_id);
    body->Add_Shape(shape);
    Finish_Body(*body, position, angle, true, velocity, angular_velocity);
    return body;
}

Ref_Ptr<Collision_Object> Collision_Manager_Impl::Create_Object(s32 group, Entity_Base* owner)
{
    // A full table gives an empty pointer instead of an object, so callers must check the result.
    if (m_object_count == max_objects) {
        JQZ_LOG_ERROR("Collision_Manager: the table of %u collision objects is full; an object of group %d is refused.",
                      max_objects, static_cast<int>(group));
        return Ref_Ptr<Collision_Object>();
    }
    Collision_Object* object = new Collision_Object(group, owner);
    object->Add_Ref(); // the table's reference
    m_objects[m_object_count++] = object;
    return Ref_Ptr<Collision_Object>(object);
}

Ray_Hit Collision_Manager_Impl::Ray_Cast(const Vec2& from, const Vec2& to)
{
    const Cast_Result result = Cast_Helper::Ray_Cast(*m_world, from, to);
    // On a miss the point and normal are mere zeros; the flag has to be read first.
    if (!result.fixture)
        return {false, {0.0f, 0.0f}, {0.0f, 0.0f}};
    return {true, result.point, result.normal};
}

bool Collision_Manager_Impl::Overlaps_Level(const Collision_Object& object)
{
    // Circles and objects without a shape get false wherever they are.
    if (object.Get_Shape_Kind() != Collision_Object::shape_polygon)
        return false;
    Cast_Helper caster;
    caster.Query(*m_world, object.Get_World_Box(), true);
    return caster.Check_Overlap(object.Get_Polygon(), object.Get_Physics_Transform());
}

bool Collision_Manager_Impl::Point_In_Level(const Vec2& point)
{
    Cast_Helper caster;
    caster.Query(*m_world,
                 {point.x - Point_Margin, point.y - Point_Margin, point.x + Point_Margin, point.y + Point_Margin}, true);
    return caster.Test_Point(point);
}

Ref_Ptr<Character_Mover> Collision_Manager_Impl::Create_Character_Mover()
{
    // The list keeps its reference until the manager is destroyed, so dropping a mover does not
    // free its slot: this limits movers made in the manager's lifetime, not those in use.
    if (m_mover_count == max_movers) {
        JQZ_LOG_ERROR("Collision_Manager: there are already %u character movers; another is refused.", max_movers);
        return Ref_Ptr<Character_Mover>();
    }
    Character_Mover* mover = new Character_Mover(m_world.get());
    mover->Add_Ref(); // the list's reference
    m_movers[m_mover_count++] = mover;
    return Ref_Ptr<Character_Mover>(mover);
}

Ref_Ptr<Enemy_Mover_Hug_Surface> Collision_Manager_Impl::Create_Surface_Hugger()
{
    Ref_Ptr<Enemy_Mover_Hug_Surface> hugger(new Enemy_Mover_Hug_Surface(m_world.get()));
    hugger->m_manager = this;
    // Listed without a reference, unlike character movers: the caller's pointer alone keeps it
    // alive.
    m_huggers.push_back(hugger.Get());
    return hugger;
}

Ref_Ptr<Enemy_Mover_Level_Surface> Collision_Manager_Impl::Create_Level_Surface_Mover(const Level_Surface_Shape& values,
                                                                                    bool start_free)
{
    Ref_Ptr<Enemy_Mover_Level_Surface> walker(new Enemy_Mover_Level_Surface(m_world.get(), values, start_free));
    walker->m_manager = this;
    m_walkers.push_back(walker.Get());
    return walker;
}

void Collision_Manager_Impl::Query_Box(Cast_Helper& caster, const AA_Box_2D& box, bool skip_dynamic)
{
    caster.Query(*m_world, box, skip_dynamic);
}

void Create_Collision_Manager(Owner_Ptr<Collision_Manager>& out)
{
    out = Owner_Ptr<Collision_Manager>(new Collision_Manager_Impl);
}

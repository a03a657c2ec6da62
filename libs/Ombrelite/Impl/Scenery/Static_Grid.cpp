// Static grids: checking a static-grid block, making its objects and the stamped cell walk.
#include "Scenery/Static_Grid.h"

#include "Core/Log.h"

#include <cmath>

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using JQZ_ORVO::u64;
using JQZ_ORVO::u8;

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

// Answers volume queries over instances stored in a stream block. The constructor finds the
// payload, has Check_Payload validate the header, ranges and indices once, and makes an object for
// each instance it can draw. Query turns the checker's bounds into a span of cells on x and z,
// walks their index lists and hands the objects whose boxes pass to the processor. A stamp per
// instance keeps one listed in several cells from being handled twice. Cells, instances and world
// matrices are read in place, so the block has to outlast the objects.
constexpr u32 Header_Size = 40;
constexpr u32 Cell_Size = 16;
constexpr u32 Instance_Size = 96;
constexpr u32 Instance_Box_Offset = 64;
constexpr u32 Instance_Subtype_Offset = 88;
constexpr u32 Instance_Mesh_Offset = 92;

bool Is_Grid_Tag(u32 tag)
{
    return tag == Block_Tag("SPT0") || tag == Block_Tag("SPT1") || tag == Block_Tag("SPT2");
}

// A {begin, end} address pair at pair: aligned, ordered, whole elements, inside the payload.
bool Read_Range(const Block_Payload& payload, const u8* pair, u32 element, const u8*& begin, u32& count)
{
    const u32 b = Read_U32(pair);
    const u32 e = Read_U32(pair + 4);
    count = 0;
    begin = nullptr;
    // An empty pair is accepted whatever its address, before the alignment and payload checks;
    // callers get a null begin and a count of 0.
    if (b == e)
        return true;
    // The order test comes first because the unsigned e - b would wrap. With 96-byte elements,
    // 1000 to 1192 gives two, while 1000 to 1100 is refused.
    if (e < b || b % 4 != 0 || (e - b) % element != 0)
        return false;
    begin = payload.At(b, e - b);
    if (!begin)
        return false;
    count = (e - b) / element;
    return true;
}

// The cell range [first, last) of [lo, hi] along one axis, clamped to [0, n]; done in float so that
// wild values cannot overflow a conversion.
void Cell_Range(float lo, float hi, float origin, float cell, s32 n, s32& first, s32& last)
{
    auto clamp = [n](float v) {
        // The negated test sends NaN to 0 along with negative values, so the cast below sees only
        // values between 0 and n.
        if (!(v > 0.0f))
            return 0;
        if (v >= static_cast<float>(n))
            return n;
        return static_cast<s32>(v);
    };
    // With origin 0, cell size 10 and n of 4, the span 12 to 35 gives floor(1.2) = 1 and ceil(3.5)
    // = 4, so cells 1, 2 and 3 are visited.
    first = clamp(std::floor((lo - origin) / cell));
    last = clamp(std::ceil((hi - origin) / cell));
}

} // namespace

Static_Grid::Static_Grid(Scene_Stream& stream, const Resource_Handle& block) : m_block(block)
{
    Block_Payload payload;
    const void* object = m_block.Value();
    if (!object || !stream.Find_Payload(object, payload) || !Is_Grid_Tag(payload.m_tag)) {
        JQZ_LOG_WARNING("Static grid block is not loaded; the grid stays empty.");
        return;
    }
    if (!Check_Payload(payload)) {
        JQZ_LOG_ERROR("Static grid block is malformed; the grid stays empty.");
        return;
    }
    const u32 count = m_objects.Size();
    for (u32 i = 0; i < count; ++i) {
        const u8* instance = m_instances + Instance_Size * i;
        if (Read_U32(instance + Instance_Subtype_Offset) != 0) {
            // Data, not a programming error: the instance is reported and left out.
            JQZ_LOG_ERROR("Static grid instance %u has subtype tag %u; only 0 is drawn.", i,
                          Read_U32(instance + Instance_Subtype_Offset));
            // The slot keeps its null from the zero fill, so object indices still match instance
            // indices; Query skips null slots.
            continue;
        }
        Resource_Handle mesh;
        stream.Get_Typed_Block(mesh, Read_U32(instance + Instance_Mesh_Offset), Block_Tag("MESH"));
        Tridex_Object* object_i = new Tridex_Object(stream, mesh);
        // The matrix is the first 64 bytes of the instance, just before its box, and is used in
        // place, not copied.
        object_i->m_world_matrix = reinterpret_cast<const JQZ_ORVO::Mtx44*>(instance);
        m_objects[i] = object_i;
    }
}

bool Static_Grid::Check_Payload(const Block_Payload& payload)
{
    if (payload.Size() < Header_Size)
        return false;
    const u8* p = payload.m_begin;
    m_origin_x = Read_F32(p + 0);
    m_origin_z = Read_F32(p + 4);
    m_cell_x = Read_F32(p + 8);
    m_cell_z = Read_F32(p + 12);
    m_columns = static_cast<s32>(Read_U32(p + 16));
    m_rows = static_cast<s32>(Read_U32(p + 20));
    u32 cell_count, instance_count;
    // Negative counts are refused before the product below, where widening them to u64 would turn
    // them into huge values.
    if (m_columns < 0 || m_rows < 0 || !Read_Range(payload, p + 24, Cell_Size, m_cells, cell_count) ||
        !Read_Range(payload, p + 32, Instance_Size, m_instances, instance_count))
        return false;
    // Multiplied in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass. Cells beyond the
    // product are allowed, and their lists are checked as well.
    if (u64(m_columns) * u64(m_rows) > cell_count)
        return false;
    // Every cell list and every index in it, once, so that queries need no checks.
    for (u32 c = 0; c < cell_count; ++c) {
        const u8* list;
        u32 n;
        if (!Read_Range(payload, m_cells + Cell_Size * c + 8, 4, list, n))
            return false;
        for (u32 k = 0; k < n; ++k)
            if (Read_U32(list + 4 * k) >= instance_count)
                return false;
    }
    // Set only once everything has passed, since Query takes a non-null m_payload as proof that
    // the lists can be read unchecked.
    m_payload = p;
    m_objects = JQZ_ORVO::Array<Tridex_Object*>(instance_count, JQZ_ORVO::Zero_Fill);
    m_stamps = JQZ_ORVO::Array<u32>(instance_count, JQZ_ORVO::Zero_Fill);
    return true;
}

Static_Grid::~Static_Grid()
{
    // Objects go before the block handle is released, because their world matrices point into the
    // block. Slots left null are fine to delete.
    for (Tridex_Object* object : m_objects)
        delete object;
    m_block.Reset();
}

void Static_Grid::Query(const Volume_Checker& checker, Processor<Tridex_Object>& processor)
{
    // The negated comparisons also reject NaN sizes, and the lower limit keeps Cell_Range from
    // dividing by zero or by a negative size.
    if (!m_payload || m_columns == 0 || m_rows == 0 || !(m_cell_x >= 0.01f) || !(m_cell_z >= 0.01f))
        return;
    // A new stamp makes all earlier visits stale at once, without clearing the array.
    ++m_current_stamp;
    AA_Box box;
    checker.Bounds(box);
    s32 x0, x1, z0, z1;
    // Only x and z choose cells; height matters first in the box test of each instance.
    Cell_Range(box.m_min.x, box.m_max.x, m_origin_x, m_cell_x, m_columns, x0, x1);
    Cell_Range(box.m_min.z, box.m_max.z, m_origin_z, m_cell_z, m_rows, z0, z1);
    for (s32 x = x0; x < x1; ++x) {
        for (s32 z = z0; z < z1; ++z) {
            // Cells are stored row by row along x: with 4 columns, x = 1 and z = 2 give cell 9, at
            // byte 144.
            const u8* cell = m_cells + Cell_Size * u32(x + z * m_columns);
            const u32 b = Read_U32(cell + 8);
            const u32 n = (Read_U32(cell + 12) - b) / 4;
            // Checked when the grid was made: every list lies in the payload.
            const u8* list = JQZ_ORVO::Stream_Pointer_As<const u8>(b);
            for (u32 k = 0; k < n; ++k) {
                const u32 i = Read_U32(list + 4 * k);
                const u32 old = m_stamps[i];
                // Stamped before the box test, so an instance that fails it is not tested again
                // from the next cell.
                m_stamps[i] = m_current_stamp;
                if (old == m_current_stamp || !m_objects[i])
                    continue;
                AA_Box instance_box;
                const u8* instance = m_instances + Instance_Size * i;
                instance_box.m_min = {Read_F32(instance + Instance_Box_Offset), Read_F32(instance + Instance_Box_Offset + 4),
                                      Read_F32(instance + Instance_Box_Offset + 8)};
                instance_box.m_max = {Read_F32(instance + Instance_Box_Offset + 12),
                                      Read_F32(instance + Instance_Box_Offset + 16),
                                      Read_F32(instance + Instance_Box_Offset + 20)};
                if (checker.Test(instance_box))
                    processor.Process(m_objects[i]);
            }
        }
    }
}

JQZ_ORVO::Ref_Ptr<Static_Grid> Make_Static_Grid(const Resource_Handle& block, Scene_Stream& stream)
{
    return JQZ_ORVO::Ref_Ptr<Static_Grid>(new Static_Grid(stream, block));
}

} // namespace JQZ_Ombrelite_Jul_2007

// The engine's shader semantics: what each semantic's value function writes.
#include "Exceptions/Assert.h"
#include "K_Olva/Default/Transforms_Default.h"
#include "Render/Engine_Tweakables.h"
#include "Render/Parameter_Mapping_Manager.h"
#include "Render/Render_Target_Manager.h"
#include "Scenery/Render_Controls.h"
#include "Scenery/Tridex_Object.h"
#include "Scenery/View_Setup.h"

#include <cmath>

using JQZ_ORVO::Mtx44;
using JQZ_ORVO::u32;

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

// Computes the values behind the engine's shader semantics and ties each semantic name to its
// function in one table. Every value function takes an object and a row range from first up to,
// not including, end; the object leads to its view and world matrix, while other inputs come from
// the render target manager, the tweakables and this fog pointer. Writing goes through Put_Rows,
// which clips to the range. Get_Engine_Parameter_Mappings hands the table out. The fog pointer is
// the one piece of state that callers can change, through Set_Fog_Source, and is not owned here.
const Fog_Control* g_fog_source = nullptr;

// An object drawn outside a view pass sees an identity camera and projection.
const View_Setup& View_Of(const Tridex_Object& object)
{
    static const View_Setup s_none(Mtx44::Identity(), Mtx44::Identity(), 1.5707964f, 0.1f, 10.0f, 1.0f);
    return object.m_view ? *object.m_view : s_none;
}

// An object without a world matrix counts as sitting unrotated and unscaled at the origin. The
// result is a reference, so it lasts no longer than the object's own matrix.
const Mtx44& World_Of(const Tridex_Object& object)
{
    static const Mtx44 s_identity = Mtx44::Identity();
    return object.m_world_matrix ? *object.m_world_matrix : s_identity;
}

// Writes rows of four floats, never past end: a parameter gets at most the rows it holds.
void Put_Rows(Parameter_Row* first, Parameter_Row* end, const float* values, u32 rows)
{
    // Both limits count: four matrix rows sent to a three-row parameter write three, and one row
    // sent to a four-row parameter leaves the other three as they were.
    for (u32 r = 0; r < rows && first + r < end; ++r)
        for (int c = 0; c < 4; ++c)
            first[r].v[c] = values[4 * r + c];
}

void Put_Row(Parameter_Row* first, Parameter_Row* end, float a, float b, float c, float d)
{
    const float row[4] = {a, b, c, d};
    Put_Rows(first, end, row, 1);
}

// Matrices here work on row vectors, with the translation in row 3. Products therefore read left
// to right in the order they apply, and passing rows = 3 leaves the translation out.
void Put_Matrix(Parameter_Row* first, Parameter_Row* end, const Mtx44& m, u32 rows = 4)
{
    Put_Rows(first, end, m.m, rows);
}

// Writes no rows, so a parameter served by such a function keeps what its block already held. The
// message may be null.
void Report_Unsupported(const char* message)
{
    JQZ_ORVO::Report_Assertion(__FILE__, __LINE__, "false. ", message);
}

// Width and height of render target 0; 1 x 1 without one, so that nothing divides by zero.
void Target_Size(float& w, float& h)
{
    // Set before the look-ups, so a missing manager, a missing target or an empty size all leave 1
    // x 1.
    w = h = 1.0f;
    if (Render_Target_Manager* manager = Render_Target_Manager::Instance())
        if (Render_Target* target = manager->Peek_Render_Target(0)) {
            const Render_Size size = target->Get_Size();
            if (size.width > 0 && size.height > 0) {
                w = float(size.width);
                h = float(size.height);
            }
        }
}

float Length_3_Squared(const Mtx44& m, int row)
{
    return m.At(row, 0) * m.At(row, 0) + m.At(row, 1) * m.At(row, 1) + m.At(row, 2) * m.At(row, 2);
}

// Takes in the fourth column as well. In an ordinary affine matrix that column is 0 for the axis
// rows, and the result is then the plain axis length.
float Length_4(const Mtx44& m, int row)
{
    return std::sqrt(Length_3_Squared(m, row) + m.At(row, 3) * m.At(row, 3));
}

// The inverse of a world matrix with orthogonal axes, as the view-to-object semantic builds it.
Mtx44 Orthogonal_Inverse(const Mtx44& w)
{
    Mtx44 inv = {};
    float s[3];
    // The reciprocal needs every axis to have a length above zero.
    for (int i = 0; i < 3; ++i)
        s[i] = 1.0f / Length_3_Squared(w, i);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            inv.At(i, j) = s[i] * w.At(j, i);
    for (int j = 0; j < 3; ++j) {
        float sum = 0.0f;
        // Puts the translation through the inverted axes, then negates it. With x scaled by 2 and
        // moved by 6, the sum is 6 * 0.25 * 2 = 3 and the entry is -3, which undoes 2x + 6 as x/2
        // - 3.
        for (int i = 0; i < 3; ++i)
            sum += w.At(3, i) * s[i] * w.At(j, i);
        inv.At(3, j) = -sum;
    }
    inv.At(3, 3) = 1.0f;
    return inv;
}

Mtx44 Scale_Translate(float sx, float sy, float sz, float tx, float ty, float tz)
{
    // Scales first and then moves, so x becomes sx * x + tx. For a projected point the move is
    // multiplied by w and comes out as tx after the divide.
    Mtx44 m = JQZ_ORVO::Mtx44_Scale({sx, sy, sz});
    m.At(3, 0) = tx;
    m.At(3, 1) = ty;
    m.At(3, 2) = tz;
    return m;
}

// The cubic through a, b, c, d at t = 0, 1/3, 2/3, 1: coefficients of t^3, t^2, t and 1.
void Curve_Row(float* out, float a, float b, float c, float d)
{
    // The weights make the cubic pass through all four values. At t = 1 the coefficients add up to
    // d, and four equal values give 0, 0, 0 and that value, a flat curve.
    out[0] = -4.5f * a + 13.5f * b - 13.5f * c + 4.5f * d;
    out[1] = 9.0f * a - 22.5f * b + 18.0f * c - 4.5f * d;
    out[2] = -5.5f * a + 9.0f * b - 4.5f * c + d;
    out[3] = a;
}

// Reads the tweakable at the time of the call, so a changed value shows the next time a block is
// filled.
float Tweak(Engine_Tweakable which) { return Get_Engine_Tweakable(which); }

// ---- per object -------------------------------------------------------------------------

void Transformation(const Tridex_Object& o, Parameter_Row* first, Parameter_Row* end)
{
    Put_Matrix(first, end, World_Of(o) * View_Of(o).m_view_projection);
}

void Normal_To_World(const Tridex_Object& o, Parameter_Row* first, Parameter_Row* end)
{
    // Three rows carry the axes without the translation, since a direction must not move with the
    // object. The scale stays in, so normals can come out with a length other than 1.
    Put_Matrix(first, end, World_Of(o), 3);
}

void Vertex_To_World(const Tridex_Object& o, Parameter_Row* first, Parameter_Row* end)
{
    Put_Matrix(first, end, World_Of(o));
}

void Vertex_To_Eye(const Tridex_Object& o, Parameter_Row* first, Parameter_Row* end)
{
    Put_Matrix(first, end, World_Of(o) * View_Of(o).m_view);
}

void World_To_Eye(const Tridex_Object& o, Parameter_Row* first, Parameter_Row* end)
{
    Put_Matrix(first, end, View_Of(o).m_view);
}

void Worldnormal_To_Eye(const Tridex_Object& o, Parameter_Row* first, Parameter_Row* end)
{
    // As with Normal_To_World, the translation row is left out because normals are directions.
    Put_Matrix(first, end, View_Of(o).m_view, 3);
}

void View_To_Obj(const Tridex_Object& o, Parameter_Row* first, Parameter_Row* end)
{
    // Goes from view space to world space through the camera's matrix, then into object space. The
    // inverse holds only for world matrices with orthogonal axes; a sheared one would give a wrong
    // result.
    Put_Matrix(first, end, View_Of(o).m_camera_world * Orthogonal_Inverse(World_Of(o)));
}

void Vertex_To_Uv(const Tridex_Object& o, Parameter_Row* first, Parameter_Row* end)
{
    float w, h;
    // The size of the target sets the half-texel shift. At a width of 640 the x offset is 0.5 +
    // 0.5 / 640 = 0.50078125.
    Target_Size(w, h);
    // Texel centres sit half a texel in from the corner.
    const Mtx44 to_uv = Scale_Translate(0.5f, -0.5f, 1.0f, 0.5f + 0.5f / w, 0.5f + 0.5f / h, 0.0f);
    Put_Matrix(first, end, World_Of(o) * View_Of(o).m_view_projection * to_uv);
}

void World_To_Uv(const Tridex_Object& o, Parameter_Row* first, Parameter_Row* end)
{
    // Maps -1..1 to 0..1 and turns y over, since texture rows run downwards. Unlike Vertex_To_Uv
    // it starts from world space and adds no half-texel shift.
    const Mtx44 to_uv = Scale_Translate(0.5f, -0.5f, 1.0f, 0.5f, 0.5f, 0.0f);
    Put_Matrix(first, end, View_Of(o).m_view_projection * to_uv);
}

void Texture_Transform(const Tridex_Object&, Parameter_Row*, Parameter_Row*) { Report_Unsupported(nullptr); }

void View_Texture_Transform(const Tridex_Object&, Parameter_Row*, Parameter_Row*) { Report_Unsupported(nullptr); }

// The transpose of (C x T), T the scaled inverse translation of the normalised world axes; the
// world rotation is left out, as the normal shaders expect it.
void View_To_Obj_Nrm(const Tridex_Object& o, Parameter_Row* first, Parameter_Row* end)
{
    const Mtx44& w = World_Of(o);
    float s[3];
    for (int i = 0; i < 3; ++i) {
        float row[4] = {w.At(i, 0), w.At(i, 1), w.At(i, 2), w.At(i, 3)};
        const float length_squared = row[0] * row[0] + row[1] * row[1] + row[2] * row[2] + row[3] * row[3];
        // A row too short to normalise stays as it is, which keeps the square root's reciprocal
        // from blowing up.
        if (length_squared > 1.0f / 70368744177664.0f) { // 2^-46
            const float inverse = 1.0f / std::sqrt(length_squared);
            for (float& x : row)
                x *= inverse;
        }
        // Measures only three of the four entries. An axis (0, 3, 0, 0) was normalised to (0, 1,
        // 0, 0) and gives 1; a value other than 1 arises when the fourth entry is not 0 or the row
        // was too short.
        s[i] = 1.0f / (row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
    }
    Mtx44 t = JQZ_ORVO::Mtx44_Scale({s[0], s[1], s[2]});
    // Each component of the position is scaled on its own axis and not turned by the world
    // rotation, which is where this differs from Orthogonal_Inverse.
    t.At(3, 0) = -w.At(3, 0) * s[0];
    t.At(3, 1) = -w.At(3, 1) * s[1];
    t.At(3, 2) = -w.At(3, 2) * s[2];
    const Mtx44 ct = View_Of(o).m_camera_world * t;
    // Starts without values; the loops below set all 16 entries.
    Mtx44 transposed;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            transposed.At(r, c) = ct.At(c, r);
    Put_Matrix(first, end, transposed);
}

void Billboard(const Tridex_Object& o, Parameter_Row* first, Parameter_Row* end)
{
    const Mtx44& w = World_Of(o);
    const View_Setup& view = View_Of(o);
    Mtx44 scaled = Mtx44::Identity();
    for (int i = 0; i < 3; ++i) {
        const float length = Length_4(w, i);
        // The object gives only the size of each axis and the camera gives the direction, so the
        // quad faces the viewer. A world axis of length 2 becomes the camera's axis times 2.
        for (int c = 0; c < 4; ++c)
            scaled.At(i, c) = length * view.m_camera_world.At(i, c);
    }
    Mtx44 out = scaled * view.m_view_projection;
    // Done after the product, which would otherwise transform this row too. The first three rows
    // are in clip space, while row 3 holds the object's plain world position.
    for (int c = 0; c < 4; ++c)
        out.At(3, c) = w.At(3, c);
    Put_Matrix(first, end, out);
}

void Skeleton(const Tridex_Object& o, Parameter_Row* first, Parameter_Row* end)
{
    const Mesh_Draw_Data* data = o.m_draw_data;
    const u32 n = data ? data->bone_count : 0;
    // Counts whole bones only, at three rows each: an eight-row parameter has room for two, and
    // its last two rows stay unwritten.
    const u32 room = u32(end - first) / 3;
    const u32 count = n < room ? n : room;
    for (u32 i = 0; i < count; ++i) {
        // A bone without a matrix, or with an index past the object's matrix count, stays at
        // identity, so its vertices keep their unposed place.
        Mtx44 m = Mtx44::Identity();
        if (o.m_bone_matrices && data->bones) {
            const u32 index = data->bones[i].matrix_index;
            // Row-vector order: a vertex first goes from the bind pose into the bone's space, then
            // to where the bone is now.
            if (index < o.m_bone_matrix_count)
                m = data->bones[i].inverse_bind * o.m_bone_matrices[index];
        }
        // Three rows of the 4 x 3 form: the first three entries of rows 0 to 3.
        float values[12];
        // The twelve values run on across the rows: the first holds m00 m01 m02 m10, the second
        // m11 m12 m20 m21, the third m22 m30 m31 m32. The dropped fourth column is 0, 0, 0, 1 in
        // an affine matrix.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                values[3 * r + c] = m.At(r, c);
        Put_Rows(first + 3 * i, end, values, 3);
    }
}

void Light_Cone(const Tridex_Object&, Parameter_Row*, Parameter_Row*)
{
    Report_Unsupported("Apply_Light_Cone not supported in tessery");
}

void Light_Source(const Tridex_Object&, Parameter_Row*, Parameter_Row*)
{
    Report_Unsupported("Apply_Light_Source not supported in tessery");
}

void Custom_Color(const Tridex_Object& o, Parameter_Row* first, Parameter_Row* end)
{
    // The colour must point at four floats. White is the fallback, which leaves a colour unchanged
    // when multiplied.
    if (o.m_first_color)
        Put_Rows(first, end, o.m_first_color, 1);
    else
        Put_Row(first, end, 1.0f, 1.0f, 1.0f, 1.0f);
}

void Custom_Color_Spec(const Tridex_Object& o, Parameter_Row* first, Parameter_Row* end)
{
    float values[8] = {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    // The second colour counts only when there is a first one. Without a first colour the rows are
    // white and zero, even if a second is set; a one-row parameter gets just the first colour.
    if (o.m_first_color) {
        for (int i = 0; i < 4; ++i) {
            values[i] = o.m_first_color[i];
            values[4 + i] = o.m_second_color ? o.m_second_color[i] : 0.0f;
        }
    }
    Put_Rows(first, end, values, 2);
}

void Clutter_Vtx_Size(const Tridex_Object&, Parameter_Row* first, Parameter_Row* end)
{
    Put_Row(first, end, 0.0f, 0.0f, 0.0f, 0.0f);
}

// ---- per view ---------------------------------------------------------------------------

void World_To_Screen(const Tridex_Object& o, Parameter_Row* first, Parameter_Row* end)
{
    Put_Matrix(first, end, View_Of(o).m_view_projection);
}

void Camera_Pos_World(const Tridex_Object& o, Parameter_Row* first, Parameter_Row* end)
{
    const Mtx44& c = View_Of(o).m_camera_world;
    // Row 3 of the camera's world matrix is its position.
    Put_Row(first, end, c.At(3, 0), c.At(3, 1), c.At(3, 2), 0.0f);
}

void Camera_Transform(const Tridex_Object& o, Parameter_Row* first, Parameter_Row* end)
{
    Put_Matrix(first, end, View_Of(o).m_camera_world);
}

void Xz_Camera_Transform(const Tridex_Object& o, Parameter_Row* first, Parameter_Row* end)
{
    // A copy, since the view setup is shared and must not change.
    Mtx44 m = View_Of(o).m_camera_world;
    // Clears the y part of the x and z axes and sets that of the y axis to 1, so the camera keeps
    // its heading but loses its tilt. Row 3, the position, is not touched.
    m.At(0, 1) = 0.0f;
    m.At(1, 1) = 1.0f;
    m.At(2, 1) = 0.0f;
    for (int r = 0; r < 3; ++r) {
        // Flattening shortens the axes, so they are brought back to length 1: (0, 0.6, 0.8) became
        // (0, 0, 0.8) and ends as (0, 0, 1).
        const float length = Length_4(m, r);
        for (int c = 0; c < 4; ++c)
            m.At(r, c) /= length;
    }
    Put_Matrix(first, end, m);
}

void Projection_Transform(const Tridex_Object& o, Parameter_Row* first, Parameter_Row* end)
{
    Put_Matrix(first, end, View_Of(o).m_projection);
}

void Projection_Config(const Tridex_Object& o, Parameter_Row* first, Parameter_Row* end)
{
    const Mtx44& p = View_Of(o).m_projection;
    // These undo the projection. The first two scale screen x and y back to view space, y turned
    // over. If the projection's w is view z, 1/z = depth * third + fourth: entries (2,2) = 2 and
    // (3,2) = -2 give -0.5 and 1, so depth 1 gives 1/z = 0.5, or z = 2.
    Put_Row(first, end, 1.0f / p.At(0, 0), -1.0f / p.At(1, 1), 1.0f / p.At(3, 2), -p.At(2, 2) / p.At(3, 2));
}

void Screen_Height(const Tridex_Object& o, Parameter_Row* first, Parameter_Row* end)
{
    float height = 0.0f;
    if (Render_Target_Manager* manager = Render_Target_Manager::Instance())
        height = float(manager->Get_Viewport_Size().height);
    // The number of pixels that one unit of height covers at distance 1. A viewport 720 high with
    // a projection entry of 2 gives 720 * 0.5 * 2 = 720; without a manager the result is 0.
    const float value = height * 0.5f * View_Of(o).m_projection.At(1, 1);
    Put_Row(first, end, value, value, value, value);
}

void Aspect_Scale(const Tridex_Object& o, Parameter_Row* first, Parameter_Row* end)
{
    Put_Row(first, end, 1.0f, 1.0f / View_Of(o).m_aspect, 0.0f, 0.0f);
}

void Fov_Scale(const Tridex_Object& o, Parameter_Row* first, Parameter_Row* end)
{
    const View_Setup& view = View_Of(o);
    const float t = std::tan(view.m_field_of_view * 0.5f);
    // Splits the half-angle's tangent between the two directions by aspect. With a 90 degree field
    // and aspect 2, t is 1 and x is 1 / sqrt(3), about 0.577.
    const float x = std::sqrt(t * t / (view.m_aspect + 1.0f));
    // Writes reciprocals of full angles in radians, horizontal first. For the case above they are
    // about 0.583 and 0.955.
    Put_Row(first, end, 1.0f / (2.0f * std::atan(x * view.m_aspect)), 1.0f / (2.0f * std::atan(x)), 0.0f, 0.0f);
}

void Pixel_Size(const Tridex_Object&, Parameter_Row* first, Parameter_Row* end)
{
    float w, h;
    // Uses render target 0, not the viewport that Screen_Height reads. The size is at least 1 x 1,
    // so the divisions hold.
    Target_Size(w, h);
    Put_Row(first, end, 1.0f / w, 1.0f / h, 0.0f, 0.0f);
}

void Light_Vector(const Tridex_Object&, Parameter_Row*, Parameter_Row*)
{
    Report_Unsupported("Apply_Light_Vector not supported in tessery");
}

void Light_Env(const Tridex_Object&, Parameter_Row*, Parameter_Row*)
{
    Report_Unsupported("Apply_Light_Environment not supported in tessery");
}

void Light_Env2(const Tridex_Object& o, Parameter_Row* first, Parameter_Row* end)
{
    // Two rows give just the camera's x and y axes in world space.
    Put_Matrix(first, end, View_Of(o).m_camera_world, 2);
}

void Particle_Light_Data(const Tridex_Object&, Parameter_Row*, Parameter_Row*)
{
    Report_Unsupported("Apply_Light_Ambient not supported in tessery");
}

void Light_Spec_Color(const Tridex_Object&, Parameter_Row*, Parameter_Row*)
{
    Report_Unsupported("Apply_Light_Specular not supported in tessery");
}

void Fog_Coeff(const Tridex_Object&, Parameter_Row* first, Parameter_Row* end)
{
    if (g_fog_source && g_fog_source->Get_Fog_Settings().enabled) {
        const Fog_Settings& fog = g_fog_source->Get_Fog_Settings();
        // Sends the reciprocal of the range, so that a shader can multiply instead of divide:
        // start 100 and end 300 give 0.005. The two distances must differ.
        Put_Row(first, end, fog.start, 1.0f / (fog.end - fog.start), fog.third, fog.fourth);
    } else {
        // Stands for no fog: (distance - start) * scale stays below zero for anything nearer than
        // 1000000.
        Put_Row(first, end, 1000000.0f, 2000000.0f, 0.0f, 1.0f);
    }
}

void Fog_Color(const Tridex_Object&, Parameter_Row* first, Parameter_Row* end)
{
    // The same test as in Fog_Coeff, so range and colour always switch together.
    if (g_fog_source && g_fog_source->Get_Fog_Settings().enabled) {
        const Fog_Settings& fog = g_fog_source->Get_Fog_Settings();
        Put_Row(first, end, fog.color[0], fog.color[1], fog.color[2], 0.0f);
    } else {
        Put_Row(first, end, 0.0f, 0.0f, 1.0f, 0.0f);
    }
}

void Reflection_Transform(const Tridex_Object&, Parameter_Row* first, Parameter_Row* end)
{
    // Accepts exactly three rows; any other size is reported and left unwritten instead of being
    // clipped.
    if (end - first != 3) {
        JQZ_ORVO::Report_Assertion(__FILE__, __LINE__, "dest.Size() == 3. ", nullptr);
        return;
    }
    Put_Matrix(first, end, Mtx44::Identity(), 3);
}

void Lightmap_Bump_Tweak(const Tridex_Object&, Parameter_Row* first, Parameter_Row* end)
{
    Put_Row(first, end, 0.5f, 1.0f, 0.0f, 0.0f);
}

void Zero_Row(const Tridex_Object&, Parameter_Row* first, Parameter_Row* end)
{
    Put_Row(first, end, 0.0f, 0.0f, 0.0f, 0.0f);
}

void Dirlight_Colors(const Tridex_Object&, Parameter_Row* first, Parameter_Row* end)
{
    const float values[8] = {0.0f, 0.3f, 0.6f, 1.0f, 0.3f, 0.2f, 0.1f, 0.0f};
    Put_Rows(first, end, values, 2);
}

// A real function rather than null, because Fill_Parameter_Group skips a null apply and would not
// mark the parameter enabled. The rows keep the zeros of the cleared block.
void Writes_Nothing(const Tridex_Object&, Parameter_Row*, Parameter_Row*) {}

void Clutter_Debug(const Tridex_Object&, Parameter_Row* first, Parameter_Row* end)
{
    Put_Row(first, end, Tweak(Tweak_Clutter_Wind_Texture_Disable), 0.0f, 0.0f, 0.0f);
}

void Water_Uv_Scale(const Tridex_Object&, Parameter_Row* first, Parameter_Row* end)
{
    Put_Row(first, end, Tweak(Tweak_Water_Uv_Scale_0), Tweak(Tweak_Water_Uv_Scale_1), Tweak(Tweak_Water_Uv_Scale_2),
            0.0f);
}

void Water_Weights(const Tridex_Object&, Parameter_Row* first, Parameter_Row* end)
{
    Put_Row(first, end, Tweak(Tweak_Water_Tex_Weight_0), Tweak(Tweak_Water_Tex_Weight_1),
            Tweak(Tweak_Water_Tex_Weight_2), 0.0f);
}

void Water_Specular(const Tridex_Object&, Parameter_Row* first, Parameter_Row* end)
{
    Put_Row(first, end, Tweak(Tweak_Water_Spec_Pow_X1), Tweak(Tweak_Water_Spec_Pow_Y1), Tweak(Tweak_Water_Spec_Pow_X2),
            Tweak(Tweak_Water_Spec_Pow_Y2));
}

void Water_Shore_Scale(const Tridex_Object&, Parameter_Row* first, Parameter_Row* end)
{
    Put_Row(first, end, Tweak(Tweak_Water_Shore_Scale_Range), Tweak(Tweak_Water_Shore_Scale_Offset),
            Tweak(Tweak_Water_Shore_Scale_Location), Tweak(Tweak_Water_Shore_Scale_Speed));
}

void Water_Shore_Tweak(const Tridex_Object&, Parameter_Row* first, Parameter_Row* end)
{
    // Only eight values are given; the language sets the rest to zero. Rows 2 and 3 are still
    // written, as zeros.
    const float values[16] = {Tweak(Tweak_Water_Shore_Phase_0),
                              Tweak(Tweak_Water_Shore_Phase_1),
                              Tweak(Tweak_Water_Shore_Phase_2),
                              Tweak(Tweak_Water_Shore_Wind_Direction_Force),
                              Tweak(Tweak_Water_Shore_Tweak_0),
                              Tweak(Tweak_Water_Shore_Tweak_1),
                              Tweak(Tweak_Water_Shore_Tweak_2),
                              Tweak(Tweak_Water_Shore_Tweak_A)};
    Put_Rows(first, end, values, 4);
}

void Water_Shore_Curve(const Tridex_Object&, Parameter_Row* first, Parameter_Row* end)
{
    // Row 0 takes the wave curve and row 1 its alpha; the other two stay zero. A shader gets a
    // curve's height as the dot product of its row with (t^3, t^2, t, 1).
    float values[16] = {};
    Curve_Row(values, Tweak(Tweak_Water_Shore_Wave_Curve_A), Tweak(Tweak_Water_Shore_Wave_Curve_B),
              Tweak(Tweak_Water_Shore_Wave_Curve_C), Tweak(Tweak_Water_Shore_Wave_Curve_D));
    Curve_Row(values + 4, Tweak(Tweak_Water_Shore_Wave_Alpha_A), Tweak(Tweak_Water_Shore_Wave_Alpha_B),
              Tweak(Tweak_Water_Shore_Wave_Alpha_C), Tweak(Tweak_Water_Shore_Wave_Alpha_D));
    Put_Rows(first, end, values, 4);
}

void Hair_Debug(const Tridex_Object&, Parameter_Row* first, Parameter_Row* end)
{
    Put_Row(first, end, Tweak(Tweak_Hair_Debug_Disable_Normalmap), Tweak(Tweak_Hair_Debug_Disable_Megavalo),
            Tweak(Tweak_Hair_Debug_Specular_Uv_Scale), Tweak(Tweak_Hair_Debug));
}

void Water_Alpha_Limit(const Tridex_Object&, Parameter_Row* first, Parameter_Row* end)
{
    Put_Row(first, end, Tweak(Tweak_Water_Alpha_Limit), 0.0f, 0.0f, 0.0f);
}

// Short names for the table's third column. The kind decides in which group, and so in which
// block, a parameter is filed.
constexpr u32 View = Parameter_Kind_View;
constexpr u32 Object = Parameter_Kind_Object;

// The engine's semantics, in table order (the game's entries come after them).
const Parameter_Mapping g_engine_mappings[] = {
    {"TRANSFORMATION", 0, Object, Transformation},
    {"NORMAL_TO_WORLD", 0, Object, Normal_To_World},
    {"VERTEX_TO_WORLD", 0, Object, Vertex_To_World},
    {"VERTEX_TO_EYE", 0, Object, Vertex_To_Eye},
    {"WORLD_TO_EYE", 0, Object, World_To_Eye},
    {"WORLDNORMAL_TO_EYE", 0, Object, Worldnormal_To_Eye},
    {"VIEW_TO_OBJ", 0, Object, View_To_Obj},
    {"VERTEX_TO_UV", 0, Object, Vertex_To_Uv},
    {"WORLD_TO_UV", 0, Object, World_To_Uv},
    {"TEXTURE_TRANSFORM", 0, Object, Texture_Transform},
    {"VIEW_TEXTURE_TRANSFORM", 0, Object, View_Texture_Transform},
    {"VIEW_TO_OBJ_NRM", 0, Object, View_To_Obj_Nrm},
    {"BILLBOARD", 0, Object, Billboard},
    {"SKELETON", 0, Object, Skeleton},
    {"WORLD_TO_SCREEN", 0, View, World_To_Screen},
    {"CAMERA_POS_WORLD", 0, View, Camera_Pos_World},
    {"CAMERA_TRANSFORM", 0, View, Camera_Transform},
    {"XZ_CAMERA_TRANSFORM", 0, View, Xz_Camera_Transform},
    {"PROJECTION_TRANSFORM", 0, View, Projection_Transform},
    {"PROJECTION_CONFIG", 0, View, Projection_Config},
    {"SCREEN_HEIGHT", 0, View, Screen_Height},
    {"ASPECT_SCALE", 0, View, Aspect_Scale},
    {"FOV_SCALE", 0, View, Fov_Scale},
    {"PIXEL_SIZE", 0, View, Pixel_Size},
    {"LIGHT_CONE", 0, Object, Light_Cone},
    {"LIGHT_SOURCE", 0, Object, Light_Source},
    {"LIGHT_VECTOR", 0, View, Light_Vector},
    {"LIGHT_ENV", 0, View, Light_Env},
    {"LIGHT_ENV2", 0, View, Light_Env2},
    {"PARTICLE_LIGHT_DATA", 0, View, Particle_Light_Data},
    {"LIGHT_SPEC_COLOR", 0, View, Light_Spec_Color},
    {"FOG_COEFF", 0, View, Fog_Coeff},
    {"FOG_COLOR", 0, View, Fog_Color},
    {"REFLECTION_TRANSFORM", 0, View, Reflection_Transform},
    {"LIGHTMAP_BUMP_TWEAK", 0, View, Lightmap_Bump_Tweak},
    {"TEMPORARY_DEBUG_TWEAK", 0, View, Zero_Row},
    {"TEMPORARY_DEBUG_TWEAK2", 0, View, Zero_Row},
    {"CUSTOM_COLOR", 0, Object, Custom_Color},
    {"CUSTOM_COLOR_SPEC", 0, Object, Custom_Color_Spec},
    {"DIRLIGHT_COLORS", 0, View, Dirlight_Colors},
    {"WAVE_OFFSET", 0, View, Writes_Nothing},
    {"CLUTTER_VTX_SIZE", 0, Object, Clutter_Vtx_Size},
    {"CLUTTER_WIND", 0, View, Writes_Nothing},
    {"CLUTTER_DEBUG", 0, View, Clutter_Debug},
    {"WATER_UV_SCALE", 0, View, Water_Uv_Scale},
    {"WATER_WEIGHTS", 0, View, Water_Weights},
    {"WATER_SPECULAR", 0, View, Water_Specular},
    {"WATER_SHORE_SCALE", 0, View, Water_Shore_Scale},
    {"WATER_SHORE_TWEAK", 0, View, Water_Shore_Tweak},
    {"WATER_SHORE_CURVE", 0, View, Water_Shore_Curve},
    {"WATER_SHORE_WIND", 0, View, Writes_Nothing},
    {"HAIR_DEBUG", 0, View, Hair_Debug},
    {"WATER_ALPHA_LIMIT", 0, View, Water_Alpha_Limit},
};

// Adding or removing an entry stops the build until this count is changed with it.
static_assert(sizeof(g_engine_mappings) / sizeof(g_engine_mappings[0]) == 53, "the engine brings 53 semantics");

} // namespace

void Get_Engine_Parameter_Mappings(const Parameter_Mapping*& first, const Parameter_Mapping*& end)
{
    // The table is static, so the range stays valid for the whole run; end points one past the
    // last entry.
    first = g_engine_mappings;
    end = g_engine_mappings + sizeof(g_engine_mappings) / sizeof(g_engine_mappings[0]);
}

// Keeps the pointer only. The source must outlive its use here, or be replaced with null first,
// which brings back the no-fog values.
void Set_Fog_Source(const Fog_Control* fog) { g_fog_source = fog; }

const Fog_Control* Get_Fog_Source() { return g_fog_source; }

} // namespace JQZ_Ombrelite_Jul_2007

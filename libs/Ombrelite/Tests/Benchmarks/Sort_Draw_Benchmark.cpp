// Benchmark: one slot of 4,608 objects (the bullet slots' capacity) sorted, given their parameter
// values and drawn on the recording device, against the same device calls made directly.
#include "Render_Test_Support.h"

#include "D3D9/recording/Recording_Direct3D.h"
#include "K_Olva/Default/Transforms_Default.h"
#include "Render/Effect_Passes.h"
#include "Render/Tridex_Object_Sorter.h"
#include "Scenery/Draw_Sorted_Objects.h"

#include <benchmark/benchmark.h>

#include <deque>

namespace {

using namespace Render_Test;

// Compares the engine's cost of drawing one full slot with the bare cost of the device calls. A
// shared scene binds many objects to a single quad mesh on a recording device. One benchmark does
// the whole job: file, sort, fill parameters and draw. The second replays device calls with values
// prepared beforehand, and the third sorts and fills without drawing, so the first can be split
// into its parts.
constexpr u32 Object_Count = 4608;

// A recording device with one mesh and 4,608 objects bound to it, spread in depth.
class Slot_Scene {
public:
    Slot_Scene()
    {
        m_d3d = m_recorder.Create_Direct3D();
        D3DPRESENT_PARAMETERS pp = {};
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        pp.Windowed = TRUE;
        m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, &m_device);
        // Set before the mesh and its buffers are made, and cleared again in the destructor before
        // the device is released.
        Set_Global_D3D9_Device(m_device);
        m_mesh = std::make_unique<Test_Mesh>();
        m_mesh->Set_Effect(Make_Effect(m_device, Effect_Text("param float4x4 M : TRANSFORMATION\n"
                                                             "param float4 TINT : CUSTOM_COLOR\n"
                                                             "param float4 FOG : FOG_COEFF\n")));
        const float quad[8] = {0, 0, 1, 0, 0, 1, 1, 1};
        IDirect3DVertexBuffer9* vertices = Make_Vertex_Buffer(m_device, quad, sizeof(quad));
        IDirect3DIndexBuffer9* indices = Make_Index_Buffer(m_device, {0, 1, 2, 2, 1, 3});
        IDirect3DVertexDeclaration9* declaration = Make_Declaration(
            m_device, {{0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()});
        Geometry_Data_DX9& geometry = m_mesh->geometry;
        geometry.Set_Declaration(declaration, 1);
        // The geometry keeps its own references to the declaration and buffers, so the local ones
        // are released further down.
        geometry.m_indices.Reset(indices);
        geometry.m_streams.Resize(1);
        geometry.m_streams[0].buffer.Reset(vertices);
        // Two floats per vertex, matching the FLOAT2 declaration and the quad array.
        geometry.m_streams[0].stride = 8;
        geometry.m_vertex_count = 4;
        geometry.m_primitive_count = 2;
        declaration->Release();
        indices->Release();
        vertices->Release();
        for (u32 i = 0; i < Object_Count; ++i) {
            // Multiplying by 7919 scatters the depths: i = 1 gives 919, i = 2 gives 838. Objects
            // thus arrive out of depth order and the sort has real work to do.
            m_worlds.push_back(JQZ_ORVO::Mtx44_Translation({float(i % 64), float(i / 64), float((i * 7919) % 1000)}));
            m_objects.emplace_back();
            Tridex_Object& object = m_objects.back();
            // The object is bound to the address of its matrix, so the matrices must not move. A
            // deque keeps its elements in place when it grows at the end; a vector would not.
            m_mesh->Bind(object, &m_worlds.back());
            // Slot 8 is one of the two with a capacity of Object_Count. Another slot would have
            // room for just 1,024.
            object.m_render_slot = 8;
            object.m_first_color = m_color;
            // A small bias from 0 to 0.0999, repeating every 1,000 objects.
            object.m_sort_bias = float(i % 1000) * 0.0001f;
        }
    }
    ~Slot_Scene()
    {
        // Objects go before the mesh they are bound to, and the mesh with its buffers goes before
        // the device. The Direct3D object that created the device is released last.
        m_objects.clear();
        m_mesh.reset();
        Set_Global_D3D9_Device(nullptr);
        m_device->Release();
        m_d3d->Release();
    }

    Mapping_Scope m_mapping;
    JQZ_D3D9::Recorder m_recorder;
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    std::unique_ptr<Test_Mesh> m_mesh;
    // Both containers are deques because addresses into them are held: objects refer to matrices,
    // and the sorter is given pointers to objects.
    std::deque<Mtx44> m_worlds;
    std::deque<Tridex_Object> m_objects;
    float m_color[4] = {1, 0.5f, 0.25f, 1};
    View_Setup m_view{JQZ_ORVO::Mtx44_Translation({32, 32, -50}), Perspective(1.0f, 1.0f, 1.0f, 2000.0f), 1.0f, 1.0f,
                      2000.0f, 1.0f};
};

// Capacities by slot number, passed to the sorter as a begin and end pointer. Slots 8 and 9 take
// the full object count.
const u32 g_capacities[10] = {1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, Object_Count, Object_Count};

// The renderer's work for the slot: file, sort back to front, fill and draw, empty.
void Sorter_Mapping_And_Draw(benchmark::State& state)
{
    Slot_Scene scene;
    Tridex_Object_Sorter sorter(g_capacities, g_capacities + 10);
    // The sorter is given the view before objects are added, since ordering by depth depends on
    // it.
    sorter.Set_View_Setup(&scene.m_view);
    for (auto _ : state) {
        for (Tridex_Object& object : scene.m_objects)
            sorter.Add(&object);
        sorter.Sort_Slot(8, Sort_Descending);
        // Receives a range of pointers to sort entries. It is used before Clear_Slot empties the
        // slot.
        Sort_Entry* const* first = nullptr;
        Sort_Entry* const* end = nullptr;
        sorter.Get_Slot_List(8, first, end);
        Draw_Sorted_Objects(scene.m_view, first, end, false, 15);
        // Without this the next iteration would add another 4,608 objects to a slot that is
        // already full.
        sorter.Clear_Slot(8);
        // The recorder keeps a log of calls, so it is emptied per iteration to stop it from
        // growing. Timing is paused because that cleanup is no part of drawing.
        state.PauseTiming();
        scene.m_recorder.Clear_Calls();
        state.ResumeTiming();
    }
    state.counters["objects"] = Object_Count;
}
BENCHMARK(Sorter_Mapping_And_Draw)->Unit(benchmark::kMicrosecond);

// The same device and effect calls, their values computed beforehand: what the recording device
// itself costs, the floor under the line above.
void Reference_Device_Calls_Only(benchmark::State& state)
{
    Slot_Scene scene;
    Shader_Record& shader = scene.m_mesh->shader;
    ID3DXEffect* effect = shader.effect;
    const Geometry_Data_DX9& geometry = scene.m_mesh->geometry;
    const Parameter_Group& objects = shader.groups[Parameter_Kind_Object];
    // Fills the parameter blocks ahead of the loop, so that the timed part only passes finished
    // values on. The view is set first because parameter values may depend on it.
    for (Tridex_Object& object : scene.m_objects) {
        object.m_view = &scene.m_view;
        Fill_Parameter_Group(objects, object, object.m_parameter_block);
    }
    for (auto _ : state) {
        UINT passes = 0;
        effect->Begin(&passes, 0);
        effect->BeginPass(0);
        effect->CommitChanges();
        bool first = true;
        for (const Tridex_Object& object : scene.m_objects) {
            const unsigned char* base = static_cast<const unsigned char*>(object.m_parameter_block->m_data);
            // The view's value is the same for the whole slot, so it is set once per pass, as is
            // the vertex declaration below.
            if (first)
                effect->SetValue(shader.groups[0].first->handle, shader.view_block->m_data, 16);
            // Each parameter lies in the object's block at its own offset, so one base pointer and
            // the group's table are enough to pass them on.
            for (const Shader_Parameter* p = objects.first; p != objects.end; ++p)
                effect->SetValue(p->handle, base + p->offset, p->bytes);
            scene.m_device->SetIndices(geometry.m_indices.Get());
            if (first)
                scene.m_device->SetVertexDeclaration(geometry.m_declaration);
            scene.m_device->SetStreamSource(0, geometry.m_streams[0].buffer.Get(), 0, 8);
            // Values set between BeginPass and EndPass reach the device only after CommitChanges,
            // so it has to come before the draw call.
            effect->CommitChanges();
            // The quad: 4 vertices and 2 triangles, read from the 6 indices.
            scene.m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2);
            first = false;
        }
        effect->EndPass();
        effect->End();
        state.PauseTiming();
        scene.m_recorder.Clear_Calls();
        state.ResumeTiming();
    }
    state.counters["objects"] = Object_Count;
}
BENCHMARK(Reference_Device_Calls_Only)->Unit(benchmark::kMicrosecond);

// Sorting and the value functions alone, no device: the engine's share of a frame.
void Sorter_And_Mapping_Without_Device(benchmark::State& state)
{
    Slot_Scene scene;
    Tridex_Object_Sorter sorter(g_capacities, g_capacities + 10);
    const Parameter_Group& objects = scene.m_mesh->shader.groups[Parameter_Kind_Object];
    for (auto _ : state) {
        for (Tridex_Object& object : scene.m_objects)
            sorter.Add(&object);
        sorter.Sort_Slot(8, Sort_Descending);
        Sort_Entry* const* first = nullptr;
        Sort_Entry* const* end = nullptr;
        sorter.Get_Slot_List(8, first, end);
        for (; first != end; ++first) {
            // Does per object what drawing would do first: set the view, then compute the
            // parameter values. No device call follows, so there is no call log to clear.
            Tridex_Object& object = *(*first)->object;
            object.m_view = &scene.m_view;
            Fill_Parameter_Group(objects, object, object.m_parameter_block);
        }
        sorter.Clear_Slot(8);
    }
    state.counters["objects"] = Object_Count;
}
BENCHMARK(Sorter_And_Mapping_Without_Device)->Unit(benchmark::kMicrosecond);

} // namespace

// The game renderer on the recording device: the frame walk over views, effects, targets and callbacks.
#include "Render_Test_Support.h"

#include "Debug/Debug_Console.h"
#include "Debug/Ingame_Profiler.h"
#include "Display/Display_Control.h"
#include "D3D9/Backend.h"
#include "D3D9/recording/Recording_Direct3D.h"
#include "K_Olva/Default/Transforms_Default.h"
#include "Render/Game_Renderer.h"
#include "Engine/System_Cycler.h"
#include "Render/Tridex_Object_Sorter.h"
#include "Visibility/Dummy_Space_Partition.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

using namespace Render_Test;
using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::s32;

// One list of what happened: the device calls of interest, with the test doubles' events placed
// among them where they happened.
class Trace {
public:
    // Keeps a reference, so the recorder has to outlive the trace; the fixture declares
    // `m_recorder` ahead of `m_trace` for that.
    explicit Trace(JQZ_D3D9::Recorder& recorder) : m_recorder(recorder) {}
    // Stores the event with the number of calls recorded so far, which is the index the next call
    // will get. An event marked after 3 calls gets 3 and so belongs in front of call 3.
    void Mark(const std::string& event) { m_marks.push_back({m_recorder.Calls().size(), event}); }
    // Weaves the marks back into the call list in the order things happened. `methods` filters the
    // device calls alone: marks come out whatever it holds, so an empty set gives a list of pure
    // events.
    std::vector<std::string> Merged(const std::set<std::string>& methods) const
    {
        const std::vector<std::string> calls = m_recorder.Calls();
        std::vector<std::string> out;
        std::size_t mark = 0;
        // Runs one step past the last call, so that marks made after it, whose index equals the
        // number of calls, are still written out.
        for (std::size_t i = 0; i <= calls.size(); ++i) {
            // Marks sharing an index come out in the order they were made. `mark` never goes back,
            // which works because the call count only grows between two clears.
            for (; mark < m_marks.size() && m_marks[mark].first == i; ++mark)
                out.push_back("[" + m_marks[mark].second + "]");
            if (i == calls.size())
                break;
            const std::string& call = calls[i];
            // Reduces a line to its bare method name: the text before the bracket, then without
            // anything up to the first dot. The line itself goes into the result unshortened, so
            // expected lists must spell out the arguments.
            std::string method = call.substr(0, call.find('('));
            if (method.find('.') != std::string::npos)
                method = method.substr(method.find('.') + 1);
            if (methods.count(method))
                out.push_back(call);
        }
        return out;
    }
    void Clear()
    {
        // Both lists go together because the marks are indices into the calls. Clearing the
        // recorder alone would leave old marks pointing at positions in a new list; tests that do
        // so read `Calls_Named` afterwards and not `Merged`.
        m_marks.clear();
        m_recorder.Clear_Calls();
    }

private:
    JQZ_D3D9::Recorder& m_recorder;
    std::vector<std::pair<std::size_t, std::string>> m_marks;
};

// Stands in for the display and turns the renderer's frame steps into marks. The remaining methods
// return fixed answers or do nothing.
class Recording_Display final : public Display_Control {
public:
    explicit Recording_Display(Trace& trace) : m_trace(trace) {}
    const Display_Settings* Get_Settings() override { return &m_settings; }
    void Set_Frame_Cap(float) override {}
    // An empty holder gives a different mark, so each expected list starting with "[render begin]"
    // also checks that the display was handed a device.
    void On_Render_Begin(Device_Holder& device) override { m_trace.Mark(device ? "render begin" : "no device"); }
    // As the display does: the frame's scene is open between the two.
    void Begin_Frame() override
    {
        // The mark comes before the device call, so "[begin frame]" stands ahead of "BeginScene()"
        // in the merged list. `End_Frame` keeps the same order.
        m_trace.Mark("begin frame");
        Get_Device_Holder()->BeginScene();
    }
    void End_Frame() override
    {
        m_trace.Mark("end frame");
        Get_Device_Holder()->EndScene();
    }
    void On_Render_End(Device_Holder&) override { m_trace.Mark("render end"); }
    bool Get_Vsync() override { return false; }
    void Set_Vsync(bool) override {}
    s32 Get_Graphics_Quality() override { return 2; }
    void Set_Graphics_Quality(s32) override {}
    bool Is_Window_Shown() override { return true; }

    Trace& m_trace;
    Display_Settings m_settings = {64, 64, 1.0f};
};

// Marks when the renderer asks for the camera update and for the objects, and leaves the filing of
// objects to `m_inner`. Tests set the scene and the objects on `m_inner` but the id and handle on
// the outer view, since that is the one the sequence must reach.
class Marking_View final : public Tridex_View {
public:
    Marking_View(Trace& trace, const char* name) : m_trace(trace), m_name(name), m_inner(nullptr, name) {}
    Minidex* Get_Scene() override { return m_inner.m_scene; }
    void Update_From_Camera() override { m_trace.Mark(m_name + " camera"); }
    void Prepare(Tridex_Object_Processor& processor) override
    {
        // Marked before the objects are filed, so the draws that result from them follow this
        // event in the trace.
        m_trace.Mark(m_name + " prepare");
        m_inner.Prepare(processor);
    }
    const View_Setup& Get_View_Setup() override { return m_inner.Get_View_Setup(); }

    Trace& m_trace;
    std::string m_name;
    Test_View m_inner; // files the objects; its own id is not used
};

class Marking_Effect final : public Full_Screen_Effect {
public:
    Marking_Effect(Trace& trace, const char* name) : m_trace(trace), m_name(name)
    {
        // Takes a fresh id on construction, unlike `Marking_View`, whose tests set the id
        // themselves.
        Set_Id(Get_Component_Id_Registry().New_Id(), this);
    }
    void Render() override { m_trace.Mark(m_name + " render"); }
    Trace& m_trace;
    std::string m_name;
};

// Marks the call with the value behind `context`, then runs an optional extra action. The action
// lets a test change the renderer from inside a running frame.
class Marking_Callback final : public Render_Callback {
public:
    Marking_Callback(Trace& trace, const char* name, std::function<void()> also = {})
        : m_trace(trace), m_name(name), m_also(std::move(also))
    {
    }
    void Call(s32* context) override
    {
        m_trace.Mark(m_name + " called with " + (context ? std::to_string(*context) : "null"));
        // Calling an empty `std::function` throws, and most callbacks here are made without an
        // extra action.
        if (m_also)
            m_also();
    }
    Trace& m_trace;
    std::string m_name;
    std::function<void()> m_also;
};

// Records the time steps its scene hands on.
class Step_Source final : public Tridex_Object_Source {
public:
    // One entry is added per update, so the size of `m_steps` tells how often the scene was
    // updated and the values tell by how much.
    void Update(float dt) override { m_steps.push_back(dt); }
    void Process(const View_Setup&, Tridex_Object_Processor&) override {}
    std::vector<float> m_steps;
};

// Gives the console a view to be drawn through; the text and vertex calls do nothing. The view is
// borrowed, so it must outlive the console that owns this renderer.
class Console_Renderer final : public Debug_Console_Renderer {
public:
    explicit Console_Renderer(Tridex_View* view) : m_view(view) {}
    void Step(float) override {}
    void Update_Frame(float) override {}
    void Clear_Vertices() override {}
    void Draw_Text(float, float, const char*, float, const Debug_Colour&) override {}
    float Get_Line_Height(float scale) override { return 16.0f * scale; }
    void Commit_Vertices() override {}
    Tridex_View* Get_View() override { return m_view; }
    Tridex_View* m_view;
};

// FOG is declared so that the fog test can read back, by that name, what the renderer put into the
// effect.
const char g_mesh_effect[] = "param float4x4 M : TRANSFORMATION\nparam float4 FOG : FOG_COEFF\n";

// Builds a recording device, a display, a renderer with 20 slots, one mesh and one scene for each
// test. Objects made by `Object` share the mesh's buffers and can be told apart in the recorded
// draws by their base vertex index. `TearDown` lets go of everything and checks that no device
// object is left.
class Game_Renderer_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_d3d = m_recorder.Create_Direct3D();
        D3DPRESENT_PARAMETERS pp = {};
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        ASSERT_EQ(D3D_OK, m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, &m_device));
        // Comes before the display, renderer and mesh are made, so code that reaches for the
        // global device finds this one from the start.
        Set_Global_D3D9_Device(m_device);
        m_display = std::make_unique<Recording_Display>(m_trace);

        // Slots 0 to 2 ascending, the rest in filing order; 4 objects each.
        Render_Slot_Settings slots(20, false);
        for (u32 slot = 0; slot < 20; ++slot)
            slots.m_capacities[slot] = 4;
        // Slots 0 to 2 differ from the others so that tests can tell sorting by depth from filing
        // order.
        slots.m_sort_modes[0] = slots.m_sort_modes[1] = slots.m_sort_modes[2] = Sort_Ascending;
        Create_Game_Renderer(m_renderer, &slots);
        m_mesh = std::make_unique<Test_Mesh>();
        m_mesh->Set_Effect(Make_Effect(m_device, Effect_Text(g_mesh_effect)));
        Make_Triangle(m_mesh->geometry);

        m_target = std::make_unique<Surface_Target>(m_device, 64, 64);
        m_depth = std::make_unique<Test_Depth_Buffer>(64, 64);
        // The surface is the one created with the device through `EnableAutoDepthStencil`. The
        // call adds a reference, which `TearDown` gives back.
        m_device->GetDepthStencilSurface(&m_depth->m_surface);
        m_scene = Create_Minidex(Get_Component_Id_Registry().New_Id(), {{-100, -100, -100}, {100, 100, 100}},
                                 *m_partitions);
        // The fixture keeps its own reference in `m_steps`, so tests can read the recorded steps
        // while the scene holds the source as well.
        m_scene->Add_Object_Source(Ref_Ptr<Tridex_Object_Source>(m_steps.Get()));
    }
    void TearDown() override
    {
        // The scene, renderer, objects, mesh and targets go before the device, as they may hold
        // device objects. Something kept past this point would show up in the check on live
        // objects below.
        m_scene.Reset();
        m_renderer.Reset();
        m_objects.clear();
        m_mesh.reset();
        m_target.reset();
        if (m_depth->m_surface)
            m_depth->m_surface->Release();
        m_depth.reset();
        m_display.reset();
        Set_Global_D3D9_Device(nullptr);
        m_device->Release();
        m_d3d->Release();
        // The message calls `front()` on a list that is normally empty. That works because the
        // streamed part of an expectation is evaluated only when it fails, and then the list has
        // an entry.
        EXPECT_TRUE(m_recorder.Live_Objects().empty()) << m_recorder.Live_Objects().front();
    }

    // Fills a geometry with one triangle whose positions are all zero, since the recording tests
    // look at calls and not at pixels. The three `Release` calls at the end drop the creation
    // references, leaving the geometry's own.
    void Make_Triangle(Geometry_Data_DX9& geometry)
    {
        // Room for the base vertex indices that name the objects in the draws.
        const std::vector<float> positions(3 * 128, 0.0f);
        // 3 * 128 floats make 128 vertices of 12 bytes, 1536 bytes in all. With indices 0 to 2 a
        // mark may go up to 125; the largest used here, 90, reads vertices 90 to 92.
        IDirect3DVertexBuffer9* vertices = Make_Vertex_Buffer(m_device, positions.data(), UINT(positions.size() * 4));
        IDirect3DIndexBuffer9* indices = Make_Index_Buffer(m_device, {0, 1, 2});
        IDirect3DVertexDeclaration9* declaration = Make_Declaration(
            m_device, {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()});
        geometry.Set_Declaration(declaration, 1);
        geometry.m_indices.Reset(indices);
        geometry.m_streams.Resize(1);
        geometry.m_streams[0].buffer.Reset(vertices);
        geometry.m_streams[0].stride = 12;
        geometry.m_vertex_count = 3;
        geometry.m_primitive_count = 1;
        declaration->Release();
        indices->Release();
        vertices->Release();
    }

    // Every frame from now on draws the fixture's scene through `view` alone.
    void Show_Scene_Through(Test_View& view, Weak_Handle<Tridex_View>& handle)
    {
        // The scene is borrowed from the fixture, and the view is the caller's local, so both must
        // stay alive for as long as frames are rendered through them.
        view.m_scene = m_scene.Get();
        view.Attach(handle);
        Ref_Ptr<Render_Sequence> sequence = Renderer().Create_Render_Sequence();
        sequence->Add_View(handle);
        Renderer().Set_Render_Sequence(sequence);
    }

    // An object of the mesh in slot at depth z whose draw shows as base vertex index `mark`.
    Tridex_Object* Object(u32 slot, float z, u32 mark)
    {
        // Held by pointer so that the address stays put when the vector grows: the object points
        // at the matrix, draw data and geometry inside the same `Drawn_Object`.
        m_objects.push_back(std::make_unique<Drawn_Object>());
        Drawn_Object& o = *m_objects.back();
        o.world = JQZ_ORVO::Mtx44_Translation({0, 0, z});
        o.geometry_draw = m_mesh->draw;
        o.object.m_render_slot = JQZ_ORVO::u8(slot);
        m_mesh->Bind(o.object, &o.world);
        // Set after `Bind`, so the object's own draw data stands whatever `Bind` put there. The
        // draw data is a copy of the mesh's, redirected to a geometry of its own; otherwise all
        // objects would share one base vertex and could not be told apart.
        o.object.m_draw_data = &o.geometry_draw;
        o.geometry_draw.geometry = &o.geometry;
        o.geometry.Set_Declaration(m_mesh->geometry.m_declaration, 1);
        o.geometry.m_indices = m_mesh->geometry.m_indices;
        o.geometry.m_streams = m_mesh->geometry.m_streams;
        o.geometry.m_vertex_count = 3;
        o.geometry.m_primitive_count = 1;
        o.geometry.m_base_vertex = mark; // names the object in the draw's line
        return &o.object;
    }
    static std::string Draw_Of(u32 mark)
    {
        // The line the recorder writes for an object made with this mark. 4 is
        // `D3DPT_TRIANGLELIST`; the 3 vertices and 1 primitive must match the counts set in
        // `Object`. For mark 10 it reads "DrawIndexedPrimitive(4, 10, 0, 3, 0, 1)".
        return "DrawIndexedPrimitive(4, " + std::to_string(mark) + ", 0, 3, 0, 1)";
    }

    // Everything one drawn object needs, kept in one place. `object` and `geometry_draw` point at
    // their neighbours here, so it must not be copied or moved once filled.
    struct Drawn_Object {
        Mtx44 world;
        Mesh_Draw_Data geometry_draw;
        Geometry_Data_DX9 geometry;
        Tridex_Object object;
    };

    JQZ_D3D9::Recorder m_recorder;
    Trace m_trace{m_recorder};
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    std::unique_ptr<Recording_Display> m_display;
    Owner_Ptr<Game_Renderer> m_renderer;
    std::unique_ptr<Test_Mesh> m_mesh;
    std::vector<std::unique_ptr<Drawn_Object>> m_objects;
    std::unique_ptr<Surface_Target> m_target;
    std::unique_ptr<Test_Depth_Buffer> m_depth;
    Owner_Ptr<Space_Partition_Factory> m_partitions = Create_Dummy_Space_Partition_Factory();
    Ref_Ptr<Step_Source> m_steps{new Step_Source};
    Owner_Ptr<Minidex> m_scene;

    // Render sequences are set through the derived type. The cast is unchecked and relies on
    // `Create_Game_Renderer` making a `Sequence_Renderer`.
    Sequence_Renderer& Renderer() { return static_cast<Sequence_Renderer&>(*m_renderer); }
};

// The calls that show where scenes open, bindings change and objects are drawn. Adding a name here
// adds lines to the expected list of the test that uses it.
const std::set<std::string> g_binding_calls = {"BeginScene", "EndScene", "SetRenderTarget", "SetDepthStencilSurface",
                                               "DrawIndexedPrimitive"};

TEST_F(Game_Renderer_Test, One_Target_Change_Binds_Before_The_View_Which_Draws_Its_Slot_Range)
{
    Marking_View view(m_trace, "V");
    view.m_inner.m_scene = m_scene.Get();
    // Slot 1 is drawn ascending by depth; slot 12 lies outside the entry's range 0 to 9.
    view.m_inner.m_objects = {Object(1, 5.0f, 11), Object(12, 0.0f, 12), Object(1, -5.0f, 10), Object(9, 0.0f, 90)};
    Marking_Effect effect(m_trace, "E");
    Ref_Ptr<Render_Callback> callback(new Marking_Callback(m_trace, "C"));
    Weak_Handle<Render_Target> a;
    Weak_Handle<Depth_Buffer> d;
    Weak_Handle<Tridex_View> v;
    Weak_Handle<Full_Screen_Effect> e;
    m_target->Attach(a);
    m_depth->Attach(d);
    view.Set_Id(Get_Component_Id_Registry().New_Id(), &view);
    view.Attach(v);
    effect.Attach(e);
    Ref_Ptr<Render_Sequence> sequence = Renderer().Create_Render_Sequence();
    // Target and depth buffer are neighbouring entries and so form one change, applied when the
    // walk reaches the view. The view entry takes its first slot before the handle and its last
    // slot, which is included, after it.
    sequence->Set_Render_Target(0, a).Set_Depth_Buffer(d).Add_View_Range(0, v, 9).Add_Effect(e).Add_Callback(callback);
    Renderer().Set_Render_Sequence(sequence);
    // Drops the calls made while the fixture was set up, so the trace starts with the frame.
    m_trace.Clear();
    m_renderer->Render();

    const std::string surface = m_recorder.Name_Of(m_target->m_surface);
    const std::string depth = m_recorder.Name_Of(m_depth->m_surface);
    // The whole frame in order. Opening the change clears targets 1 to 3 and the depth buffer but
    // not target 0, for which Direct3D 9 does not accept null. The objects were filed as 11, 12,
    // 10, 90: slot 1 puts depth -5 (mark 10) before depth 5 (mark 11), and slot 9 follows with 90.
    const std::vector<std::string> expected = {
        "[render begin]",
        "[V camera]",
        "[begin frame]",
        "BeginScene()",
        // The change opens: the scene ends and every binding goes.
        "EndScene()",
        "SetRenderTarget(1, null)",
        "SetRenderTarget(2, null)",
        "SetRenderTarget(3, null)",
        "SetDepthStencilSurface(null)",
        // Target and depth buffer applied together, before the view.
        "SetRenderTarget(0, " + surface + ")",
        "SetRenderTarget(1, null)",
        "SetRenderTarget(2, null)",
        "SetRenderTarget(3, null)",
        "SetDepthStencilSurface(" + depth + ")",
        "BeginScene()",
        "[V prepare]",
        Draw_Of(10),
        Draw_Of(11),
        Draw_Of(90),
        "[E render]",
        "[C called with 0]",
        "[end frame]",
        "EndScene()",
        "[render end]",
    };
    EXPECT_EQ(expected, m_trace.Merged(g_binding_calls));
    EXPECT_EQ(1u, m_steps->m_steps.size());
    EXPECT_EQ(nullptr, Get_Fog_Source()) << "no fog source outlives the walk";

    // The next frame draws the same again: every slot was emptied, slot 12 included.
    m_trace.Clear();
    m_renderer->Render();
    // Objects left over in slots 1 and 9 would be drawn again beside the new ones and give 6 draws
    // instead of 3.
    EXPECT_EQ(3u, m_recorder.Calls_Named("DrawIndexedPrimitive").size());
}

TEST_F(Game_Renderer_Test, Two_Target_Entries_Apply_Once_Before_The_Next_Entry_Or_At_The_End)
{
    Weak_Handle<Render_Target> a;
    m_target->Attach(a);
    Ref_Ptr<Render_Callback> callback(new Marking_Callback(m_trace, "C"));
    Ref_Ptr<Render_Sequence> sequence = Renderer().Create_Render_Sequence();
    // The first two entries share one change, closed by the callback. The last one has no entry
    // after it, so the end of the walk has to apply it.
    sequence->Set_Render_Target(0, a).Set_Render_Target(0, a).Add_Callback(callback).Set_Render_Target(0, a);
    Renderer().Set_Render_Sequence(sequence);
    m_trace.Clear();
    m_renderer->Render();
    const std::vector<std::string> merged = m_trace.Merged({"BeginScene", "EndScene"});
    // Each "EndScene()" followed by "BeginScene()" is one change. Two such pairs for three target
    // entries show that the neighbours were joined, and the callback runs with the scene open
    // again.
    EXPECT_EQ((std::vector<std::string>{"[render begin]", "[begin frame]", "BeginScene()", "EndScene()",
                                        "BeginScene()", "[C called with 0]", "EndScene()", "BeginScene()",
                                        "[end frame]", "EndScene()", "[render end]"}),
              merged);
    EXPECT_EQ(2u, m_recorder.Calls_Named("SetViewport").size()) << "each apply covers the target";
}

TEST_F(Game_Renderer_Test, Whole_Range_Views_Dead_Entries_And_Views_By_Unknown_Id)
{
    Weak_Handle<Render_Target> a;
    m_target->Attach(a);
    Marking_View all(m_trace, "All");
    // Filed with slot 19 first, so drawing mark 1 before mark 19 shows that slots are walked in
    // number order whatever the filing order.
    all.m_inner.m_objects = {Object(19, 0.0f, 19), Object(0, 0.0f, 1)};
    all.Set_Id(Get_Component_Id_Registry().New_Id(), &all);
    Weak_Handle<Tridex_View> all_handle;
    all.Attach(all_handle);
    auto gone = std::make_unique<Marking_Effect>(m_trace, "Gone");
    Weak_Handle<Full_Screen_Effect> gone_handle;
    gone->Attach(gone_handle);
    Ref_Ptr<Render_Sequence> sequence = Renderer().Create_Render_Sequence();
    sequence->Set_Render_Target(0, a)
        .Add_View(all_handle)
        .Add_Effect(gone_handle)
        .Add_View_By_Id(Get_Component_Id_Registry().New_Id())
        .Add_Effect_By_Id(all.Get_Id()); // an id with no effect
    // Destroyed after its entry was added, so the sequence is left with an entry whose effect is
    // gone. The entry keeps its place, which is why five are counted below.
    gone.reset();
    ASSERT_EQ(5u, sequence->Get_Entries().Size());
    EXPECT_EQ(0u, sequence->Get_Entries()[1].first_slot);
    // `Add_View` stores the widest range rather than the renderer's slot count. With 20 slots the
    // walk ends at slot 19, whose object is still drawn.
    EXPECT_EQ(0xFFFFu, sequence->Get_Entries()[1].last_slot);
    EXPECT_FALSE(sequence->Get_Entries()[2].effect) << "the destroyed effect emptied the entry's handle";
    Renderer().Set_Render_Sequence(sequence);
    m_trace.Clear();
    m_renderer->Render();
    // The dead effect and the two ids that lead nowhere leave no event and do not stop the frame.
    EXPECT_EQ((std::vector<std::string>{"[render begin]", "[All camera]", "[begin frame]", "[All prepare]",
                                        Draw_Of(1), Draw_Of(19), "[end frame]", "[render end]"}),
              m_trace.Merged({"DrawIndexedPrimitive"}));
    sequence->Clear();
    EXPECT_TRUE(sequence->Get_Entries().Is_Empty());
}

TEST_F(Game_Renderer_Test, Frame_Callbacks_Run_While_Someone_Else_Holds_Them)
{
    Ref_Ptr<Render_Callback> kept(new Marking_Callback(m_trace, "kept"));
    Ref_Ptr<Render_Callback> dropped(new Marking_Callback(m_trace, "dropped"));
    Ref_Ptr<Render_Callback> last(new Marking_Callback(m_trace, "last"));
    m_renderer->Get_Callbacks().Append(kept);
    m_renderer->Get_Callbacks().Append(dropped);
    m_renderer->Get_Callbacks().Append(Ref_Ptr<Render_Callback>());
    m_renderer->Get_Callbacks().Append(last);
    // Now the renderer's list holds the last reference, which counts as abandoned: the callback is
    // removed without being called.
    dropped.Reset();
    // Without a sequence the frame still begins and ends and the callbacks run.
    m_trace.Clear();
    m_renderer->Render();
    EXPECT_EQ((std::vector<std::string>{"[render begin]", "[begin frame]", "[kept called with 0]",
                                        "[last called with 0]", "[end frame]", "[render end]"}),
              m_trace.Merged({}));
    // Four were appended; the empty pointer and the abandoned callback were taken out during the
    // frame, leaving "kept" and "last".
    EXPECT_EQ(2u, m_renderer->Get_Callbacks().Size());
    last.Reset();
    m_trace.Clear();
    m_renderer->Render();
    EXPECT_EQ((std::vector<std::string>{"[render begin]", "[begin frame]", "[kept called with 0]", "[end frame]",
                                        "[render end]"}),
              m_trace.Merged({}));
    EXPECT_EQ(1u, m_renderer->Get_Callbacks().Size());
}

TEST_F(Game_Renderer_Test, A_Scene_Shown_Twice_Updates_Once_And_Lends_Its_Fog_While_Drawn)
{
    Weak_Handle<Render_Target> a;
    m_target->Attach(a);
    Marking_View first(m_trace, "first");
    Marking_View second(m_trace, "second");
    // Both views show the same scene, and two frames follow. Updating per view would record 4
    // steps; updating per scene records 2.
    first.m_inner.m_scene = second.m_inner.m_scene = m_scene.Get();
    first.m_inner.m_objects = {Object(4, 0.0f, 4)};
    Weak_Handle<Tridex_View> h1, h2;
    first.Set_Id(Get_Component_Id_Registry().New_Id(), &first);
    second.Set_Id(Get_Component_Id_Registry().New_Id(), &second);
    first.Attach(h1);
    second.Attach(h2);
    m_scene->Get_Fog_Control()->Set_Linear_Fog(10, 30, 0.5f, 0.25f);
    m_scene->Get_Fog_Control()->Set_Fog_Enabled(true);
    Ref_Ptr<Render_Sequence> sequence = Renderer().Create_Render_Sequence();
    sequence->Set_Render_Target(0, a).Add_View(h1).Add_View(h2);
    Renderer().Set_Render_Sequence(sequence);
    m_renderer->Render();
    m_renderer->Render();
    EXPECT_EQ(2u, m_steps->m_steps.size()) << "once per frame";
    // Read after the frames are over: the effect still holds the value it was given for the draw
    // in the first view.
    const std::vector<unsigned char> bytes = JQZ_D3D9::Effect_Value_Bytes(m_mesh->shader.effect, "FOG");
    ASSERT_EQ(16u, bytes.size());
    float fog[4];
    std::memcpy(fog, bytes.data(), 16);
    // The second number is 1 / (end - start), here 1 / (30 - 10) = 0.05. The others are the start,
    // 0.5 and 0.25 as passed to `Set_Linear_Fog`.
    EXPECT_EQ((std::vector<float>{10, 0.05f, 0.5f, 0.25f}), std::vector<float>(fog, fog + 4));
}

// The scenes move on by the time between two Render calls, frames left undrawn included, read from
// the program's clock when it has one (the timer otherwise).
TEST_F(Game_Renderer_Test, Scenes_Step_By_The_Time_Since_The_Last_Render)
{
    // A clock that moves only when the test moves it. It starts at 1000 so that a first step
    // counted from zero would not pass as 0.
    class Clock : public Cycler_Clock {
    public:
        JQZ_Core_Dec_2005::Timer_Reading Now() override { return m_now; }
        void Wait(float) override {}
        JQZ_Core_Dec_2005::Timer_Reading m_now = 1000;
    } clock;
    Test_View view;
    Weak_Handle<Tridex_View> handle;
    Show_Scene_Through(view, handle);
    m_renderer->Set_Clock(&clock);
    m_renderer->Render(); // counts from the clock's setting
    JQZ_Core_Dec_2005::Timer_Add_Seconds(clock.m_now, 0.25f);
    JQZ_Core_Dec_2005::Timer_Add_Seconds(clock.m_now, 0.5f); // a frame not drawn
    // Both advances arrive in one step: 0.25 + 0.5 = 0.75 seconds. The comparison below allows a
    // small difference for the conversion between timer units and seconds.
    m_renderer->Render();
    m_renderer->Render(); // the clock stood still
    // The clock is a local of this test, while the renderer lives on until `TearDown`, so the
    // pointer is taken back before the clock goes.
    m_renderer->Set_Clock(nullptr);

    ASSERT_EQ(3u, m_steps->m_steps.size());
    EXPECT_EQ(0.0f, m_steps->m_steps[0]);
    EXPECT_NEAR(0.75f, m_steps->m_steps[1], 1e-4f);
    EXPECT_EQ(0.0f, m_steps->m_steps[2]);
}

TEST_F(Game_Renderer_Test, Without_A_Clock_The_First_Step_Counts_From_Construction)
{
    // Measured around the renderer's life: its first step can be no longer.
    m_renderer.Reset();
    // Read before the new renderer is made, and `span` is taken after `Render` returns. The
    // renderer's own interval lies inside these two readings, which gives an upper bound without
    // assuming how fast the machine is.
    const JQZ_Core_Dec_2005::Timer_Reading before = JQZ_Core_Dec_2005::Read_Timer();
    Render_Slot_Settings slots(4, false);
    Create_Game_Renderer(m_renderer, &slots);
    Test_View view;
    Weak_Handle<Tridex_View> handle;
    Show_Scene_Through(view, handle);
    m_renderer->Render();
    const float span = JQZ_Core_Dec_2005::Timer_Seconds_Between(JQZ_Core_Dec_2005::Read_Timer(), before);
    ASSERT_EQ(1u, m_steps->m_steps.size());
    EXPECT_GE(m_steps->m_steps[0], 0.0f);
    EXPECT_LE(m_steps->m_steps[0], span);
}

TEST_F(Game_Renderer_Test, A_Sequence_Replaced_During_A_Frame_Takes_Effect_At_The_Next)
{
    Ref_Ptr<Render_Sequence> second = Renderer().Create_Render_Sequence();
    second->Add_Callback(Ref_Ptr<Render_Callback>(new Marking_Callback(m_trace, "second")));
    Ref_Ptr<Render_Sequence> first = Renderer().Create_Render_Sequence();
    // The first callback swaps the sequence while it is being walked. "after" stands behind it to
    // show that the old sequence is still finished in that frame.
    first->Add_Callback(Ref_Ptr<Render_Callback>(
                            new Marking_Callback(m_trace, "first", [&] { Renderer().Set_Render_Sequence(second); })))
        .Add_Callback(Ref_Ptr<Render_Callback>(new Marking_Callback(m_trace, "after")));
    Renderer().Set_Render_Sequence(first);
    Renderer().Set_Render_Sequence(first); // the same again changes nothing
    // One reference is the test's and one the renderer's. Setting the same sequence twice must not
    // add a third.
    EXPECT_EQ(2u, first->Ref_Count());
    m_renderer->Render();
    m_renderer->Render();
    EXPECT_EQ((std::vector<std::string>{"[render begin]", "[begin frame]", "[first called with 0]",
                                        "[after called with 0]", "[end frame]", "[render end]", "[render begin]",
                                        "[begin frame]", "[second called with 0]", "[end frame]", "[render end]"}),
              m_trace.Merged({}));
    // The renderer let go of the replaced sequence, so the test's reference is the only one left.
    EXPECT_EQ(1u, first->Ref_Count());
}

TEST_F(Game_Renderer_Test, The_Console_Overlay_Is_Drawn_Back_To_Front_Only_Over_A_Bound_Target)
{
    Test_View overlay;
    // Slot 3 keeps filing order in the renderer's settings, which would draw 31 before 38. The
    // overlay is expected the other way round, depth 8 before depth 1, with slot 0 still ahead of
    // slot 3.
    overlay.m_objects = {Object(3, 1.0f, 31), Object(3, 8.0f, 38), Object(0, 0.0f, 1)};
    Debug_Console_Impl console;
    console.Set_Renderer(Owner_Ptr<Debug_Console_Renderer>(new Console_Renderer(&overlay)));
    console.Set_Enabled(true);
    console.Set_Shown(true);
    // No target bound yet: the overlay is not drawn.
    m_renderer->Render();
    EXPECT_TRUE(m_recorder.Calls_Named("DrawIndexedPrimitive").empty());
    Weak_Handle<Render_Target> a;
    m_target->Attach(a);
    Ref_Ptr<Render_Sequence> sequence = Renderer().Create_Render_Sequence();
    // A target with nothing after it is enough: it is applied at the end of the walk, and the
    // overlay is drawn after that.
    sequence->Set_Render_Target(0, a);
    Renderer().Set_Render_Sequence(sequence);
    m_recorder.Clear_Calls();
    m_renderer->Render();
    EXPECT_EQ((std::vector<std::string>{Draw_Of(1), Draw_Of(38), Draw_Of(31)}),
              m_recorder.Calls_Named("DrawIndexedPrimitive"));
}

// The profiler's bars are drawn over the frame (after the console) only while it is enabled.
TEST_F(Game_Renderer_Test, The_Profiler_View_Is_Drawn_Over_The_Console_While_Enabled)
{
    Test_View console_view;
    console_view.m_objects = {Object(0, 0.0f, 1)};
    Test_View bars;
    // Same slot and depth as the console's object, so neither can explain why mark 2 is drawn
    // after mark 1; the order of the two overlays does.
    bars.m_objects = {Object(0, 0.0f, 2)};
    Debug_Console_Impl console;
    console.Set_Renderer(Owner_Ptr<Debug_Console_Renderer>(new Console_Renderer(&console_view)));
    console.Set_Enabled(true);
    console.Set_Shown(true);
    Ingame_Profiler profiler;
    profiler.Set_View(&bars);
    Weak_Handle<Render_Target> a;
    m_target->Attach(a);
    Ref_Ptr<Render_Sequence> sequence = Renderer().Create_Render_Sequence();
    sequence->Set_Render_Target(0, a);
    Renderer().Set_Render_Sequence(sequence);
    // The disabled case shows that having a view is not enough for the bars to be drawn. The same
    // renderer and sequence serve both cases, with only the profiler's switch changed.
    const struct {
        bool enabled;
        std::vector<std::string> draws;
    } cases[] = {{false, {Draw_Of(1)}}, {true, {Draw_Of(1), Draw_Of(2)}}};
    for (const auto& c : cases) {
        profiler.Set_Enabled(c.enabled);
        m_recorder.Clear_Calls();
        m_renderer->Render();
        EXPECT_EQ(c.draws, m_recorder.Calls_Named("DrawIndexedPrimitive")) << c.enabled;
    }
}

} // namespace

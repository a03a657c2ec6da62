// The in-process frame: see Frame_Fixture.h.
#include "Frame_Fixture.h"

#include "D3D9/recording/Recording_Direct3D.h"
#include "Engine/Component_Id_Registry.h"
#include "Engine/Stream_Scene_Source.h"
#include "Flash/Flash_Manager.h"
#include "Flash/Flash_Overlay.h"
#include "Menu/Menu_Manager.h"
#include "Menu/Menu_Screen.h"
#include "Render/D3D9_Resource_Collector.h"
#include "Render/Game_Renderer.h"
#include "Render/Parameter_Mapping_Manager.h"
#include "Render/Render_Target.h"
#include "Render/Render_Targets_DX9.h"
#include "System/Render_Slots.h"
#include "Views/View_Manager.h"

using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_ORVO::Ref_Ptr;

namespace {

/// A solid screen that shows nothing of its own: the frame holds the background alone.
class Plain_Screen final : public Menu_Screen {
public:
    const char* Get_Name() const override { return "Frame_Fixture_Screen"; }
};

} // namespace

Frame_Fixture::Frame_Fixture() = default;

Frame_Fixture::~Frame_Fixture() = default;

Menu_Screen* Frame_Fixture::First_Screen() { return new Plain_Screen; }

void Frame_Fixture::SetUp()
{
    m_blocks = Built_Blocks::Of_The_Description();
    ASSERT_FALSE(m_blocks.empty());
    Boot_Data_Test::SetUp();
    if (HasFatalFailure())
        return;
    // The menus need no game script.
    ASSERT_TRUE(Load_Boot_Sets(false));
    Ref_Ptr<Stream> stream;
    m_container->Get_Stream(stream, 0);
    m_source = std::make_unique<Stream_Scene_Source>(*stream);

    // The parts in the order the game makes them: the display's collector and picture, the
    // renderer, then the views, the movie layer and the menus.
    Create_Collector(m_device.Get());
    Create_Render_Target(m_front_buffer, Get_Component_Id_Registry().Get_Id("frontbuffer"), {64, 64},
                         D3DFMT_A8R8G8B8, false);
    const Render_Slot_Settings slots = Make_Render_Slot_Settings();
    Create_Game_Renderer(m_renderer, &slots);
    m_renderer->Set_Clock(&m_clock);
    m_views = std::make_unique<View_Manager>();
    Create_Flash_Manager(m_flash);
    Create_Menu_Manager(m_menus, First_Screen());
    // As the boot screen does once the initial data is in.
    m_menus->Initialize();
    m_menu_movie = m_flash->New_Overlay("menu", 1, true);
    ASSERT_TRUE(m_menu_movie);
    ASSERT_TRUE(Step_Until([&] { return !m_menu_movie->Poll_Loading(); }));
    m_menus->Set_Background_Movie(m_menu_movie.Get());
    // The menus' mode: the five menu views over a cleared picture.
    m_views->Set_View_Mode(2);
    // The first frame pushes the first screen, which sets the background its kind asks for.
    Frame();
}

void Frame_Fixture::TearDown()
{
    m_menu_movie = Ref_Ptr<Flash_Overlay>();
    m_menus.Reset();
    m_flash.Reset();
    m_views.reset();
    m_renderer.Reset();
    // The renderer takes the parameter mapping down with it; the boot data's teardown expects it.
    Initialize_Parameter_Mappings();
    m_front_buffer.Reset();
    Destroy_Collector();
    m_textures.clear();
    m_source.reset();
    m_sets.clear();
    Boot_Data_Test::TearDown();
}

void Frame_Fixture::Frame(float dt)
{
    m_flash->Begin_Update(dt);
    m_flash->End_Update();
    m_menus->Update(dt);
    m_views->Update_Menu_Levels(dt);
    m_views->Update_Active_Views(dt);
    m_views->Update_Menu_Levels_Post(dt);
    m_device.Get_Recorder().Clear_Calls();
    JQZ_Core_Dec_2005::Timer_Add_Seconds(m_clock.m_now, dt);
    m_renderer->Render();
}

std::string Frame_Fixture::Texture_Name(const std::string& block)
{
    m_textures.push_back(std::make_unique<Resource_Handle>());
    Resource_Handle& texture = *m_textures.back();
    m_source->Get_Typed_Block(texture, Built_Blocks::Id_Of(m_blocks, block), Block_Tag("TEX "));
    if (!Step_Until([&] { return texture.Value() != nullptr; })) {
        ADD_FAILURE() << block << " did not load";
        return "";
    }
    return m_device.Get_Recorder().Name_Of(*static_cast<IDirect3DBaseTexture9* const*>(texture.Value()));
}

std::vector<std::string> Frame_Fixture::Drawn_Textures() { return m_device.Get_Recorder().Draw_Textures(); }

int Frame_Fixture::Draws_Of(const std::string& block)
{
    const std::string name = Texture_Name(block);
    if (name.empty())
        return 0;
    int draws = 0;
    for (const std::string& stages : Drawn_Textures()) {
        // "0:tex12 1:tex7": a stage's name ends at a space or the line's end.
        for (size_t at = stages.find(':' + name); at != std::string::npos; at = stages.find(':' + name, at + 1)) {
            const size_t end = at + 1 + name.size();
            if (end == stages.size() || stages[end] == ' ') {
                ++draws;
                break;
            }
        }
    }
    return draws;
}

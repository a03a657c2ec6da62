// The in-process frame: the built data loaded as at boot, and the parts that draw a frame of the
// menus on the recording device (the renderer over the game's render slots, the view manager, the
// movie layer and the menu manager with its five layers), stepped and drawn as the game's loop
// does. A test drives the menus or the movies and reads what the frame drew from the recorder.
#pragma once

#include "Boot_Data_Test.h"
#include "Built_Blocks.h"

#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Engine/Scene_Stream.h"
#include "Engine/System_Cycler.h"

#include <memory>
#include <string>
#include <vector>

namespace JQZ_Ombrelite_Jul_2007 {
class Game_Renderer;
class Stream_Scene_Source;
class Render_Target;
}
class Flash_Manager;
class Flash_Overlay;
class Menu_Manager;
class Menu_Screen;
class View_Manager;

class Frame_Fixture : public Boot_Data_Test {
protected:
    static constexpr float Frame_Time = 1.0f / 60.0f;

    // Out of line: the parts are declared only here.
    Frame_Fixture();
    ~Frame_Fixture() override;

    void SetUp() override;
    void TearDown() override;

    /// The menu manager's first screen, pushed by the frame SetUp draws; a plain solid screen
    /// (the main menu's background) unless the test gives its own.
    virtual Menu_Screen* First_Screen();

    /// One frame as the game's loop runs it: the movies' update, the menus, the menu views, then
    /// the renderer draws. Every call the recorder holds is the frame's alone afterwards.
    void Frame(float dt = Frame_Time);

    /// The recorder's name of the texture block of that name in the built data ("tex12"), as
    /// draws name their bound stages; "" (with a failure) when it does not load.
    std::string Texture_Name(const std::string& block);

    /// For each draw of the last frame, its bound texture stages ("0:tex12", "" when none).
    std::vector<std::string> Drawn_Textures();
    /// How many draws of the last frame bound the texture block of that name.
    int Draws_Of(const std::string& block);

    /// The frames' clock: each frame moves it on by its time, as a paced run's clock does.
    class Frame_Clock : public JQZ_Ombrelite_Jul_2007::Cycler_Clock {
    public:
        JQZ_Core_Dec_2005::Timer_Reading Now() override { return m_now; }
        void Wait(float) override {}
        JQZ_Core_Dec_2005::Timer_Reading m_now = 0;
    };

    std::vector<JQZ_Packer::Packed_Block> m_blocks;
    Frame_Clock m_clock;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Game_Renderer> m_renderer;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Render_Target> m_front_buffer;
    std::unique_ptr<View_Manager> m_views;
    JQZ_ORVO::Owner_Ptr<Flash_Manager> m_flash;
    JQZ_ORVO::Owner_Ptr<Menu_Manager> m_menus;
    /// The "menu" movie, handed to the menu manager as its background.
    JQZ_ORVO::Ref_Ptr<Flash_Overlay> m_menu_movie;

private:
    // Texture blocks asked for, held so that their names stay those of the same objects.
    std::unique_ptr<JQZ_Ombrelite_Jul_2007::Stream_Scene_Source> m_source;
    std::vector<std::unique_ptr<JQZ_Ombrelite_Jul_2007::Resource_Handle>> m_textures;
};

// Tests over the built "stream.dat" loaded in-process as at boot: the data file in a scratch
// folder, a recording device for the shaders made as the data arrives, the stream container open
// and the game-wide scripts loaded.
#pragma once

#include "Recording_Test_Device.h"
#include "Stream_Test_Support.h"

#include "Resources/Resource_Set.h"
#include "Scripting/Scripting.h"
#include "System/Master_Stream_Container.h"

#include <functional>
#include <memory>
#include <vector>

class Boot_Data_Test : public Stream_Test::Scratch_Dir_Test {
protected:
    static constexpr float Load_Step_Time = 1.0f / 60.0f;

    void SetUp() override;
    void TearDown() override;

    /// Files the test places in the folder before the data loads (the folder is current then).
    virtual void Place_Files() {}
    /// What the test steps beside the container, the scripts and the resources while waiting.
    virtual void Step_More() {}

    /// The loaders' share of a frame: the stream container, the scripts and the resources.
    void Update_Loaders();
    /// Steps the loading until done answers true; false when the guard gave up first.
    bool Step_Until(const std::function<bool()>& done);

    /// What boot loads beside the scripts, into m_sets: the initial set (the menus' layout and
    /// texts among it), the global one (the particle effects among it) and, with the game script,
    /// the game's script set. Steps until all have loaded; false when the guard gave up first.
    bool Load_Boot_Sets(bool with_game_script);

    Test_Device::Recording_Device m_device;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Scripting> m_scripting;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Manager> m_resources;
    std::unique_ptr<Master_Stream_Container> m_container;
    /// The sets Load_Boot_Sets loaded; TearDown lets them go first.
    std::vector<JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Set>> m_sets;
};

// How the built data is loaded in-process: see Boot_Data_Test.h.
#include "Boot_Data_Test.h"

#include "Core/Poll_Until.h"
#include "Render/Parameter_Mapping_Manager.h"
#include "System/Game_Resources.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_ORVO::Ref_Ptr;

namespace {

// The game's own script among its resources (as boot asks for it).
constexpr JQZ_ORVO::u32 Game_Script_Resource = 1;

} // namespace

// Builds the loaded state step by step. A failed ASSERT leaves this function at once, so later
// members stay empty. The scripting, the resources and the container must all exist before the
// first Step_Until, since each step updates all three.
void Boot_Data_Test::SetUp()
{
    const char* stream = getenv("TESSERY_STREAM_FILE");
    ASSERT_NE(nullptr, stream);
    // Made absolute before the scratch folder becomes the current one; a relative path would
    // afterwards be looked up inside that folder.
    const std::filesystem::path source = std::filesystem::absolute(stream);
    Scratch_Dir_Test::SetUp();
    std::filesystem::copy_file(source, "stream.dat");
    Place_Files();
    // The data's shaders are made on a device as they arrive.
    ASSERT_EQ(D3D_OK, m_device.Create());
    Shutdown_Parameter_Mappings();
    Initialize_Parameter_Mappings();
    Create_Scripting(m_scripting);
    Create_Resource_Manager(m_resources);
    m_container = std::make_unique<Master_Stream_Container>();
    // Waits for the end of opening, not for success, so a stream that fails ends the wait at once
    // and the next check tells the two apart.
    ASSERT_TRUE(Step_Until([&] { return m_container->Get_Stream_State(0) != Master_Stream_Container::Stream_Opening; }));
    ASSERT_EQ(Master_Stream_Container::Stream_Ready, m_container->Get_Stream_State(0));
    Ref_Ptr<Stream> stream_0;
    m_container->Get_Stream(stream_0, 0);
    m_scripting->Request_Scripts_Of(stream_0.Get());
    ASSERT_TRUE(Step_Until([&] { return !m_scripting->Has_Pending_Loads(); }));
}

void Boot_Data_Test::TearDown()
{
    m_sets.clear();
    m_container.reset();
    m_resources.Reset();
    m_scripting.Reset();
    Shutdown_Parameter_Mappings();
    m_device.Release();
    Scratch_Dir_Test::TearDown();
}

void Boot_Data_Test::Update_Loaders()
{
    m_container->Update();
    m_scripting->Update();
    m_resources->Update_All(Load_Step_Time);
}

// Each poll moves the loaders one step, then the derived test's own parts, and asks done last, so
// the answer reflects the step just made.
bool Boot_Data_Test::Step_Until(const std::function<bool()>& done)
{
    return Testing::Poll_Until([&] {
        Update_Loaders();
        Step_More();
        return done();
    });
}

bool Boot_Data_Test::Load_Boot_Sets(bool with_game_script)
{
    m_sets.push_back(Create_Initial_Resource_Set());
    m_sets.push_back(Create_Global_Resource_Set());
    if (with_game_script)
        m_sets.push_back(Create_Game_Script_Resource_Set(Get_Game_Resource(Game_Script_Resource)));
    // The wait covers whatever m_sets holds, including sets from an earlier call. A null entry
    // counts as finished, and true means that no set is still loading.
    return Step_Until([&] {
        return std::none_of(m_sets.begin(), m_sets.end(),
                            [](const Ref_Ptr<Resource_Set>& set) { return set && set->Is_Loading(); });
    });
}

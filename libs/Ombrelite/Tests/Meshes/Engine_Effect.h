// The engine's effects as the tests that draw with them read them: from the source tree's effects
// folder, which the test's build names in TESSERY_EFFECTS_DIR.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace Mesh_Test {

/// The text of the engine effect file name (under the effects folder); empty when unreadable.
inline std::string Engine_Effect(const std::string& name)
{
    std::ifstream file(std::string(TESSERY_EFFECTS_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    EXPECT_FALSE(text.str().empty()) << "no effect " << name;
    return text.str();
}

} // namespace Mesh_Test

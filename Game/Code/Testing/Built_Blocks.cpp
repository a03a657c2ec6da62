// The built stream's block ids: the description packed again in memory.
#include "Built_Blocks.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace Built_Blocks {

std::vector<JQZ_Packer::Packed_Block> Of_The_Description()
{
    const char* data = getenv("TESSERY_DATA_DIR");
    const char* generated = getenv("TESSERY_GENERATED_DATA_DIR");
    const char* effects = getenv("TESSERY_EFFECTS_DIR");
    if (!data || !generated || !effects) {
        ADD_FAILURE() << "TESSERY_DATA_DIR, TESSERY_GENERATED_DATA_DIR and TESSERY_EFFECTS_DIR must name the data's folders";
        return {};
    }
    std::ifstream in(std::string(data) + "/stream.txt");
    std::stringstream text;
    text << in.rdbuf();
    JQZ_Packer::Pack_Result packed;
    if (!JQZ_Packer::Pack_Description(text.str(), data, packed, {generated, effects})) {
        ADD_FAILURE() << packed.m_error;
        return {};
    }
    return packed.m_blocks;
}

JQZ_ORVO::u32 Id_Of(const std::vector<JQZ_Packer::Packed_Block>& blocks, const std::string& name)
{
    for (const JQZ_Packer::Packed_Block& block : blocks)
        if (block.m_name == name)
            return block.m_id;
    ADD_FAILURE() << "no block " << name;
    return 0;
}

} // namespace Built_Blocks

// Tests of the DDS reader: formats, shapes, mip chains and malformed files.
#include "D3D9/Common/Image.h"
#include "D3D9/D3DX9.h"
#include "Test_DDS.h"

#include <gtest/gtest.h>

using namespace JQZ_D3D9;
using namespace JQZ_D3D9_Test;

namespace {

// Checks the DDS reader by building small files in memory with Make_DDS, parsing them and
// comparing the resulting Image with sizes and offsets worked out by hand. A table drives one test
// through each listed pixel format, and two more cover the layouts of cubes and volumes. The last
// test feeds in damaged or impossible files and expects an error with no levels recorded. Expected
// data pointers are computed from the file buffer itself, so that buffer has to stay alive while
// the Image is inspected.
struct Format_Case {
    const char* name;
    Pixel_Format pf;
    D3DFORMAT format;
    // Later levels are derived from this: uncompressed R8G8B8 gives 48, 12 and 3 bytes, while DXT1
    // stays at 8 because even a 1 x 1 level takes a whole block.
    UINT bytes_4x4; // bytes of a 4 x 4 level
};

const Format_Case k_formats[] = {
    {"A8R8G8B8", k_pf_a8r8g8b8, D3DFMT_A8R8G8B8, 64}, {"X8R8G8B8", k_pf_x8r8g8b8, D3DFMT_X8R8G8B8, 64},
    {"A8B8G8R8", k_pf_a8b8g8r8, D3DFMT_A8B8G8R8, 64}, {"R8G8B8", k_pf_r8g8b8, D3DFMT_R8G8B8, 48},
    {"R5G6B5", k_pf_r5g6b5, D3DFMT_R5G6B5, 32},       {"A1R5G5B5", k_pf_a1r5g5b5, D3DFMT_A1R5G5B5, 32},
    {"X1R5G5B5", k_pf_x1r5g5b5, D3DFMT_X1R5G5B5, 32}, {"A4R4G4B4", k_pf_a4r4g4b4, D3DFMT_A4R4G4B4, 32},
    {"L8", k_pf_l8, D3DFMT_L8, 16},                   {"A8L8", k_pf_a8l8, D3DFMT_A8L8, 32},
    {"A8", k_pf_a8, D3DFMT_A8, 16},                   {"DXT1", k_pf_dxt1, D3DFMT_DXT1, 8},
    {"DXT3", k_pf_dxt3, D3DFMT_DXT3, 16},             {"DXT5", k_pf_dxt5, D3DFMT_DXT5, 16},
    {"A16B16G16R16F", k_pf_a16b16g16r16f, D3DFMT_A16B16G16R16F, 128},
    {"A32B32G32R32F", k_pf_a32b32g32r32f, D3DFMT_A32B32G32R32F, 256},
};

TEST(DDS_Image, Reads_Each_Format_With_Its_Level_Sizes)
{
    for (const Format_Case& c : k_formats) {
        SCOPED_TRACE(c.name);
        // 4 x 4 with three levels: 4 x 4, 2 x 2, 1 x 1.
        const UINT sizes[3] = {c.bytes_4x4, Get_Format_Info(c.format).compressed ? c.bytes_4x4 : c.bytes_4x4 / 4,
                               Get_Format_Info(c.format).compressed ? c.bytes_4x4 : c.bytes_4x4 / 16};
        const std::vector<unsigned char> file =
            Make_DDS(4, 4, 3, c.pf, Counting_Bytes(sizes[0] + sizes[1] + sizes[2]));
        Image image;
        // A failed ASSERT leaves the whole test, so formats after the failing one are not run.
        ASSERT_EQ(D3D_OK, Parse_DDS(file.data(), file.size(), image));
        EXPECT_EQ(c.format, image.format);
        EXPECT_EQ(D3DRTYPE_TEXTURE, image.type);
        // Level() indexes without a bounds check, so the count must hold before the loop reads
        // three levels.
        ASSERT_EQ(3u, image.levels);
        // Pixel data starts after the 4-byte magic and the 124-byte header.
        std::size_t offset = 128;
        for (UINT l = 0; l < 3; ++l) {
            EXPECT_EQ(sizes[l], image.Level(0, l).slice_pitch);
            EXPECT_EQ(file.data() + offset, image.Level(0, l).data);
            offset += sizes[l];
        }
        // Width stays in pixels for compressed formats too; it is not rounded up to the 4-pixel
        // block.
        EXPECT_EQ(1u, image.Level(0, 2).width);
    }
}

TEST(DDS_Image, Reads_Cube_Faces_In_Order)
{
    // Six faces of 2 x 2 A8R8G8B8 with two levels each: (16 + 4) bytes per face.
    const std::vector<unsigned char> file = Make_DDS(2, 2, 2, k_pf_a8r8g8b8, Counting_Bytes(6 * 20), k_caps2_cube);
    Image image;
    ASSERT_EQ(D3D_OK, Parse_DDS(file.data(), file.size(), image));
    EXPECT_EQ(D3DRTYPE_CUBETEXTURE, image.type);
    ASSERT_EQ(6u, image.faces);
    // Each face stores its whole mip chain before the next face begins: face 5 starts at 128 + 100
    // = 228 and its second level at 244.
    EXPECT_EQ(file.data() + 128 + 5 * 20, image.Level(5, 0).data);
    EXPECT_EQ(file.data() + 128 + 5 * 20 + 16, image.Level(5, 1).data);
}

TEST(DDS_Image, Reads_Volume_Slices)
{
    // 2 x 2 x 4 L8, two levels: 16 bytes then 1 x 1 x 2 = 2 bytes.
    const std::vector<unsigned char> file = Make_DDS(2, 2, 2, k_pf_l8, Counting_Bytes(18), k_caps2_volume, 4);
    Image image;
    ASSERT_EQ(D3D_OK, Parse_DDS(file.data(), file.size(), image));
    EXPECT_EQ(D3DRTYPE_VOLUMETEXTURE, image.type);
    EXPECT_EQ(4u, image.Level(0, 0).depth);
    // Depth halves per level like width and height, so 2 x 2 x 4 becomes 1 x 1 x 2.
    EXPECT_EQ(2u, image.Level(0, 1).depth);
    // One slice only, 2 x 2 x 1 byte; the whole level is 4 slices, 16 bytes.
    EXPECT_EQ(4u, image.Level(0, 0).slice_pitch);

    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3D_OK, D3DXGetImageInfoFromFileInMemory(file.data(), UINT(file.size()), &info));
    EXPECT_EQ(4u, info.Depth);
    EXPECT_EQ(D3DRTYPE_VOLUMETEXTURE, info.ResourceType);
    EXPECT_EQ(D3DFMT_L8, info.Format);
}

TEST(DDS_Image, Refuses_Malformed_Files)
{
    const std::vector<unsigned char> good = Make_DDS(4, 4, 1, k_pf_a8r8g8b8, Counting_Bytes(64));
    struct Bad {
        const char* name;
        std::vector<unsigned char> file;
    };
    // Several cases carry ample payload so that size alone does not explain the refusal: a 4 x 4
    // image has only three levels, and 96 bytes would fill six 2 x 2 faces. The two 4 GiB cases
    // come to exactly 2^32 bytes (16384 x 16384 x 16, and 2 MiB slices x 2048), which a 32-bit
    // product would turn into 0.
    std::vector<Bad> cases = {
        {"truncated payload", std::vector<unsigned char>(good.begin(), good.end() - 1)},
        {"truncated header", std::vector<unsigned char>(good.begin(), good.begin() + 100)},
        {"too many levels", Make_DDS(4, 4, 4, k_pf_a8r8g8b8, Counting_Bytes(200))},
        {"unknown masks", Make_DDS(4, 4, 1, {0x40, 0, 32, 1, 2, 4, 8}, Counting_Bytes(64))},
        {"unknown fourcc", Make_DDS(4, 4, 1, {0x4, MAKEFOURCC('A', 'T', 'I', '2'), 0, 0, 0, 0, 0}, Counting_Bytes(64))},
        {"zero width", Make_DDS(0, 4, 1, k_pf_a8r8g8b8, Counting_Bytes(64))},
        {"huge", Make_DDS(65536, 65536, 1, k_pf_a32b32g32r32f, Counting_Bytes(64))},
        {"partial cube", Make_DDS(2, 2, 1, k_pf_a8r8g8b8, Counting_Bytes(96), 0x200 | 0x400)},
        // Sizes whose byte counts pass 4 GiB must not wrap around on a 32-bit build.
        {"level of 4 GiB", Make_DDS(16384, 16384, 1, k_pf_a32b32g32r32f, Counting_Bytes(64))},
        {"volume of 4 GiB", Make_DDS(1024, 512, 1, k_pf_a8r8g8b8, std::vector<unsigned char>(1024 * 512 * 4),
                                     k_caps2_volume, 2048)},
    };
    std::vector<unsigned char> bad_magic = good;
    // Only this byte differs from the well-formed file, so the refusal must come from the magic
    // check.
    bad_magic[0] = 'X';
    cases.push_back({"bad magic", bad_magic});
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        EXPECT_EQ(D3DXERR_INVALIDDATA, Parse_DDS(c.file.data(), c.file.size(), image));
        // The Image is new for each case, so any entry here would have been left by the failed
        // parse.
        EXPECT_TRUE(image.level_data.empty());
    }
}

} // namespace

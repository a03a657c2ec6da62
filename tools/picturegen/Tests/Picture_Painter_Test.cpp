// Tests of the menus' pictures: the locked page and the controls; the DDS file is what the texture
// reader expects; the description packs with the shared blocks it names; the screen pictures: menu
// layers that wrap (dim, the main menus' day lit), the title's emblem, the cursor and the brightness
// chart.
#include "Picture_Painter.h"

#include "Packer.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

using namespace Picture_Gen;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace {

u32 Word(const std::vector<u8>& bytes, size_t at)
{
    u32 v;
    std::memcpy(&v, &bytes[at], 4);
    return v;
}

} // namespace

// The gallery's pages and the loading pictures are views of the levels: Scenery_Test checks them
// on the world's description.
TEST(Picture_Painter_Test, The_Locked_Page_And_The_Controls_Are_Pictures_Of_Their_Own)
{
    const Picture locked = Paint_Locked_Picture(), pad = Paint_Controller_Picture(true);
    ASSERT_EQ(size_t(locked.width) * locked.height * 4, locked.texels.size());
    EXPECT_NE(locked.texels, pad.texels);
    EXPECT_NE(pad.texels, Paint_Controller_Picture(false).texels);
    EXPECT_EQ(locked.texels, Paint_Locked_Picture().texels) << "the same each build";
}

// The pad and the keyboard are drawn in their 4:3 area of the frame and nowhere else: around it
// the frame stays clear, so the picture fills the shared box and the page around the area shows through.
TEST(Picture_Painter_Test, The_Controls_Are_Drawn_In_Their_Area_Of_A_Clear_Frame)
{
    EXPECT_NEAR(Controller_Area_Height / Controller_Area_Width, 0.75f, 0.001f);
    EXPECT_LE(Controller_Area_Left + Controller_Area_Width, float(Controller_Width));
    EXPECT_LE(Controller_Area_Top + Controller_Area_Height, float(Controller_Height));
    for (const bool pad : {true, false}) {
        SCOPED_TRACE(pad ? "pad" : "keyboard");
        const Picture p = Paint_Controller_Picture(pad);
        ASSERT_EQ(size_t(Controller_Width) * Controller_Height * 4, p.texels.size());
        u32 inside = 0, outside = 0;
        for (u32 y = 0; y < p.height; ++y)
            for (u32 x = 0; x < p.width; ++x) {
                if (p.texels[(size_t(y) * p.width + x) * 4 + 3] == 0)
                    continue;
                const bool in_area = float(x) + 1.0f > Controller_Area_Left &&
                                     float(x) < Controller_Area_Left + Controller_Area_Width &&
                                     float(y) + 1.0f > Controller_Area_Top &&
                                     float(y) < Controller_Area_Top + Controller_Area_Height;
                ++(in_area ? inside : outside);
            }
        EXPECT_EQ(0u, outside);
        EXPECT_GT(inside, u32(Controller_Area_Width * Controller_Area_Height / 4)) << "a quarter of the area at least";
    }
}

TEST(Picture_Painter_Test, Dds_File_Holds_The_Picture_Under_An_A8R8G8B8_Header)
{
    const Picture p = Paint_Controller_Picture(true);
    const std::vector<u8> file = DDS_File(p);
    ASSERT_EQ(128 + p.texels.size(), file.size());
    EXPECT_EQ(0, std::memcmp(file.data(), "DDS ", 4));
    const struct {
        size_t at;
        u32 value;
    } fields[] = {{4, 124}, {12, p.height}, {16, p.width}, {80, 0x41}, {88, 32}, {92, 0xFF0000}, {104, 0xFF000000}};
    for (const auto& f : fields)
        EXPECT_EQ(f.value, Word(file, f.at)) << "at " << f.at;
    EXPECT_EQ(0, std::memcmp(&file[128], p.texels.data(), p.texels.size()));
}

TEST(Picture_Painter_Test, Description_Packs_Scenes_Under_Their_Manifest_Ids)
{
    char dir_template[] = "/tmp/picturegen_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir_template));
    const std::string dir = dir_template;
    const std::vector<Picture_Entry> entries = {{"a.dds", "pic_a", "id:0x9FE8B3E4", 1.0f, 0.6f},
                                                {"b.dds", "pic_b", "\"MENU.CONCEPT_ART.PIC_4\"", 1.0f, 0.75f}};
    for (const Picture_Entry& e : entries) {
        const std::vector<u8> bytes = DDS_File(Paint_Locked_Picture());
        std::ofstream(dir + "/" + e.file_name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                        std::streamsize(bytes.size()));
    }
    const std::string shared = "block menu_picture_shader SHDR\n  u32 0\nblock quad_indices IDAT\n  u16 0 1 2 2 1 3\n";
    JQZ_Packer::Pack_Result packed;
    const bool ok = JQZ_Packer::Pack_Description(Picture_Description(entries) + shared, dir, packed);
    for (const Picture_Entry& e : entries)
        std::remove((dir + "/" + e.file_name).c_str());
    rmdir(dir.c_str());
    ASSERT_TRUE(ok) << packed.m_error;
    std::set<std::string> names;
    for (const JQZ_Packer::Packed_Block& b : packed.m_blocks)
        names.insert(b.m_name);
    for (const char* expected : {"pic_a_scene", "pic_a_texture", "pic_b_material", "pic_b_quad", "pic_b_geom"})
        EXPECT_EQ(1u, names.count(expected)) << expected;
    // The manifest (block 0) lists the fixed id and the minimd5 of the scene name in category 0.
    const std::vector<u8>& manifest = packed.m_blocks.front().m_payload;
    bool fixed_id_found = false;
    for (size_t at = 0; at + 4 <= manifest.size(); at += 4)
        fixed_id_found |= Word(manifest, at) == 0x9FE8B3E4u;
    EXPECT_TRUE(fixed_id_found);
}

TEST(Picture_Painter_Test, Screen_Pictures_Are_Dim_Wrapping_Menu_Layers_A_Page_An_Emblem_And_A_Chart)
{
    EXPECT_EQ(Loading_Picture_Count, std::set<u32>(Loading_Picture_Ids, Loading_Picture_Ids + Loading_Picture_Count).size());

    auto texel = [](const Picture& p, u32 x, u32 y) { return Word(p.texels, (size_t(y) * p.width + x) * 4); };
    for (u32 k = 0; k < Menu_Background_Kinds; ++k) {
        SCOPED_TRACE(k);
        const Picture sky = Paint_Menu_Sky(k), hills = Paint_Menu_Hills(k);
        if (k == 1) {
            // The main menus' day: a lit sky behind their panels, on which the landmarks' dark
            // shapes read (its middle rows at least a mid blue), and no texel so bright that the
            // white prompts and titles drawn over it without a panel would fade.
            const u32 middle = sky.height / 2;
            for (u32 x = 0; x < sky.width; x += 8) {
                const u8* t = &sky.texels[(size_t(middle) * sky.width + x) * 4];
                ASSERT_GE(t[0], 0x60) << "column " << x << ": a dark sky";
            }
            for (const Picture* p : {&sky, &hills})
                for (size_t t = 0; t < p->texels.size(); t += 4)
                    ASSERT_LE(std::max({p->texels[t], p->texels[t + 1], p->texels[t + 2]}), 0xA0) << t;
        } else {
            // Dim enough for any text to read over them.
            for (const Picture* p : {&sky, &hills})
                for (size_t t = 0; t < p->texels.size(); t += 4)
                    ASSERT_LE(std::max({p->texels[t], p->texels[t + 1], p->texels[t + 2]}), 0x24) << t;
        }
        // The sky is opaque; the hills clear above them and solid at the bottom, and their outline
        // meets itself across the edges, so that a drifting layer shows no seam.
        EXPECT_EQ(255, sky.texels[3]);
        EXPECT_EQ(0u, texel(hills, 0, 0) >> 24);
        EXPECT_EQ(255u, texel(hills, hills.width / 2, hills.height - 1) >> 24);
        auto top = [&](u32 x) {
            u32 y = 0;
            while (y < hills.height && (texel(hills, x, y) >> 24) == 0)
                ++y;
            return int(y);
        };
        EXPECT_LE(std::abs(top(0) - top(hills.width - 1)), 2);
    }
    EXPECT_NE(Paint_Menu_Hills(0).texels, Paint_Menu_Hills(1).texels);
    // The book's page: opaque and dim everywhere (the pages' lines read on it), its gilt edges the
    // brightest part, none in the middle where the maps lie.
    const Picture page = Paint_Menu_Page();
    ASSERT_EQ(Menu_Page_Width, page.width);
    ASSERT_EQ(Menu_Page_Height, page.height);
    for (size_t t = 0; t < page.texels.size(); t += 4) {
        ASSERT_EQ(255, page.texels[t + 3]) << t;
        ASSERT_LE(std::max({page.texels[t], page.texels[t + 1], page.texels[t + 2]}), 0x60) << t;
    }
    const u32 middle = texel(page, page.width / 2, page.height / 2), frame = texel(page, page.width / 2, 2);
    EXPECT_LT((middle >> 16) & 0xFF, 0x30u);
    EXPECT_GT((frame >> 16) & 0xFF, 0x50u) << "the frame's gilt";
    EXPECT_GT((frame >> 16) & 0xFF, frame & 0xFF) << "gilt: red over blue";
    const Picture emblem = Paint_Title_Emblem();
    EXPECT_EQ(0u, texel(emblem, 0, 0) >> 24);
    EXPECT_EQ(255u, texel(emblem, Emblem_Size / 2, Emblem_Size / 2) >> 24);
    // The cursor's arrow points up the picture: one texel wide near the top, wide near the bottom,
    // clear in the corners; gold inside.
    const Picture arrow = Paint_Cursor_Arrow();
    auto width_at = [&](u32 y) {
        u32 n = 0;
        for (u32 x = 0; x < arrow.width; ++x)
            n += (texel(arrow, x, y) >> 24) != 0;
        return n;
    };
    EXPECT_LT(width_at(Cursor_Arrow_Size / 8), Cursor_Arrow_Size / 8);
    EXPECT_GT(width_at(Cursor_Arrow_Size * 3 / 4), Cursor_Arrow_Size / 2);
    EXPECT_EQ(0u, texel(arrow, 0, Cursor_Arrow_Size - 1) >> 24);
    EXPECT_EQ(0u, texel(arrow, Cursor_Arrow_Size - 1, 0) >> 24);
    const u32 gold = texel(arrow, Cursor_Arrow_Size / 2, Cursor_Arrow_Size * 2 / 3);
    EXPECT_GT((gold >> 16) & 0xFF, gold & 0xFF) << "red over blue";
    // The brightness chart: opaque grey steps from black to white, each with a disc only a few
    // levels off its step (seen or not by the brightness a player sets).
    const Picture chart = Paint_Gamma_Chart();
    ASSERT_EQ(Gamma_Chart_Width, chart.width);
    ASSERT_EQ(Gamma_Chart_Height, chart.height);
    const u32 step = Gamma_Chart_Width / Gamma_Chart_Steps;
    int last = -1;
    for (u32 i = 0; i < Gamma_Chart_Steps; ++i) {
        const u32 field = texel(chart, i * step + 1, 1), disc = texel(chart, i * step + step / 2, Gamma_Chart_Height / 2);
        EXPECT_EQ(255u, field >> 24);
        EXPECT_EQ(field & 0xFF, (field >> 8) & 0xFF) << "grey";
        EXPECT_GT(int(field & 0xFF), last) << "step " << i << " is lighter than the one before";
        last = int(field & 0xFF);
        const int apart = std::abs(int(disc & 0xFF) - int(field & 0xFF));
        EXPECT_GE(apart, 2) << "step " << i;
        EXPECT_LE(apart, 6) << "step " << i;
    }
    EXPECT_EQ(0u, texel(chart, 1, 1) & 0xFF) << "black at the left";
    EXPECT_EQ(255u, texel(chart, Gamma_Chart_Width - 2, 1) & 0xFF) << "white at the right";

    // The description packs each picture as a mesh of the generated-mesh table's kind.
    char dir_template[] = "/tmp/picturegen_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir_template));
    const std::string dir = dir_template;
    const std::vector<u8> bytes = DDS_File(emblem);
    std::ofstream(dir + "/e.dds", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                         std::streamsize(bytes.size()));
    JQZ_Packer::Pack_Result packed;
    const bool ok = JQZ_Packer::Pack_Description(
        Screen_Picture_Description({{"e.dds", "emblem"}}) + "block screen_picture_shader SHDR\n  u32 0\n", dir, packed);
    std::remove((dir + "/e.dds").c_str());
    rmdir(dir.c_str());
    ASSERT_TRUE(ok) << packed.m_error;
    std::set<std::string> names;
    for (const JQZ_Packer::Packed_Block& b : packed.m_blocks)
        names.insert(b.m_name);
    for (const char* expected : {"emblem_texture", "emblem_material", "emblem_mesh"})
        EXPECT_EQ(1u, names.count(expected)) << expected;
}

// The main menu's journey: each picture keeps the landmarks of the one before and adds one, standing
// on the day sky's far range and rising above the highest crest of the hills in front, so that it
// is seen wherever the layers have drifted; clear elsewhere and no brighter than the day's sun.
TEST(Picture_Painter_Test, Each_Chapter_Reached_Adds_A_Landmark_On_The_Main_Menus_Far_Range)
{
    auto alpha = [](const Picture& p, u32 x, u32 y) { return p.texels[(size_t(y) * p.width + x) * 4 + 3]; };
    const Picture sky = Paint_Menu_Sky(1), hills = Paint_Menu_Hills(1);
    u32 hills_crest = hills.height;
    for (u32 x = 0; x < hills.width; ++x)
        for (u32 y = 0; y < hills_crest; ++y)
            if (alpha(hills, x, y) != 0) {
                hills_crest = y;
                break;
            }
    // The crest the landmarks stand on is the one the sky shows: lighter sky above it, the range's
    // greener stone under it.
    for (u32 x = 0; x < sky.width; x += 16) {
        const u32 top = Menu_Ridge_Top(x);
        ASSERT_GT(top, 3u);
        ASSERT_LT(top + 2, sky.height);
        EXPECT_GT(sky.texels[(size_t(top - 3) * sky.width + x) * 4], sky.texels[(size_t(top + 2) * sky.width + x) * 4])
            << "column " << x;
    }

    // No landmark's texel outshines the day's brightest (its sun).
    u8 sky_brightest = 0;
    for (size_t t = 0; t < sky.texels.size(); t += 4)
        sky_brightest = std::max({sky_brightest, sky.texels[t], sky.texels[t + 1], sky.texels[t + 2]});
    Picture before = Paint_Menu_Progress(0);
    ASSERT_EQ(std::vector<u8>(before.texels.size(), 0), before.texels) << "nothing reached: nothing drawn";
    for (u32 p = 1; p <= Menu_Progress_Count; ++p) {
        SCOPED_TRACE(p);
        const Picture now = Paint_Menu_Progress(p);
        ASSERT_EQ(Menu_Background_Width, now.width);
        ASSERT_EQ(Menu_Background_Height, now.height);
        size_t drawn = 0;
        u32 new_texels = 0, new_in_half[2] = {0, 0}, top_in_half[2] = {now.height, now.height};
        bool on_the_range = false;
        for (u32 x = 0; x < now.width; ++x) {
            u32 lowest = 0;
            bool any = false;
            for (u32 y = 0; y < now.height; ++y) {
                const size_t at = (size_t(y) * now.width + x) * 4;
                if (alpha(now, x, y) == 0)
                    continue;
                ++drawn;
                ASSERT_LE(std::max({now.texels[at], now.texels[at + 1], now.texels[at + 2]}), sky_brightest) << x << ", " << y;
                if (alpha(before, x, y) != 0) {
                    ASSERT_EQ(0, std::memcmp(&before.texels[at], &now.texels[at], 4)) << "kept from before: " << x << ", " << y;
                    continue;
                }
                ++new_texels;
                const int half = x < now.width / 2 ? 0 : 1;
                ++new_in_half[half];
                top_in_half[half] = std::min(top_in_half[half], y);
                lowest = y;
                any = true;
            }
            on_the_range |= any && lowest >= Menu_Ridge_Top(x);
        }
        EXPECT_GT(new_texels, 40u) << "a landmark more than the picture before";
        EXPECT_TRUE(on_the_range) << "it stands on the range, not in the air";
        EXPECT_LT(drawn, now.texels.size() / 4 / 8) << "clear elsewhere";
        // Told in both halves of the picture: a screen's width apart, one of each is always in sight.
        for (int half = 0; half < 2; ++half) {
            EXPECT_GT(new_in_half[half], 20u) << half;
            EXPECT_LT(top_in_half[half] + 12, hills_crest) << "it rises above the hills in front, " << half;
        }
        // The picture wraps with the sky: nothing at its left and right edges to show a seam.
        for (u32 y = 0; y < now.height; ++y) {
            EXPECT_EQ(0, alpha(now, 0, y));
            EXPECT_EQ(0, alpha(now, now.width - 1, y));
        }
        before = now;
    }
}

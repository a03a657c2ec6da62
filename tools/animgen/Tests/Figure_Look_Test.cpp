// Tests of the figures' look: each box becomes an outlined, shaded shape whose mesh blocks pack and
// whose counts agree with its vertex and index data; a faulty look is refused naming its line.
#include "Figure_Look.h"
#include "Figure_Writer.h"

#include "Packer.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace {

const char* const Looked_Figure = R"(figure doll doll_material
look outline=101010 width=0.05
bone root - 0 0
bone body root 0 1 SHAPE box -0.5 -1 0.5 0.5 C08040
bone arm body 0.4 0.3 box -0.1 -0.6 0.1 0 808080 -0.01
pose rest
main main
anim idle raw 1
key 0 rest
key 1 rest
function main
body
  push @idle
  ret
)";

std::string With_Shape(const std::string& shape)
{
    // A fresh copy, so that callers can go on editing the description without touching the shared
    // text.
    std::string d = Looked_Figure;
    // 5 is the length of "SHAPE". An empty shape just leaves two spaces between the bone's place
    // and its box.
    d.replace(d.find("SHAPE"), 5, shape);
    return d;
}

// The words of a block's lines from its header to the next block's, without the directives.
std::vector<std::string> Block_Words(const std::string& text, const std::string& header, const char* directive)
{
    std::vector<std::string> words;
    // The newline closes the search, so the header must be the whole rest of the block's line and
    // a longer one does not match.
    const size_t at = text.find("block " + header + "\n");
    // EXPECT and a plain return, because gtest's ASSERT macros return nothing and cannot stand in
    // a function with a result. A caller then gets an empty list.
    EXPECT_NE(at, std::string::npos) << header;
    if (at == std::string::npos)
        return words;
    // The space after "block" matters: without it the search would stop at the first "blockid"
    // line inside the block. For the last block the search gives npos and the text runs to its
    // end.
    const size_t end = text.find("block ", at + 1);
    std::istringstream lines(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string first;
        in >> first;
        // The directive is compared as a whole word, so u32 and f32 lines of one vertex block can
        // be fetched apart, colours by one call and places by another.
        if (first != directive)
            continue;
        for (std::string w; in >> w;)
            words.push_back(w);
    }
    return words;
}

// Integer weights 3, 6 and 1 for red, green and blue, with alpha left out: 0xFF808080 gives 128 *
// 10 = 1280. The sum serves to compare two colours and is not scaled back to 0..255.
unsigned Luma(unsigned argb) { return ((argb >> 16) & 0xFF) * 3 + ((argb >> 8) & 0xFF) * 6 + (argb & 0xFF); }

// The error a figure with the lines put before its rest pose is refused with ("" when written).
std::string Refusal_With(const char* lines)
{
    std::string description = With_Shape("");
    description.replace(description.find("pose rest"), 0, lines);
    std::string text, error;
    EXPECT_FALSE(Anim_Gen::Write_Figure(description, text, error));
    return error;
}

// A written figure packs, with the material and index blocks its meshes name.
void Expect_Packs(const std::string& text)
{
    JQZ_Packer::Pack_Result packed;
    // The figure's text names these two blocks but does not write them, so stand-alone packing has
    // to append them. The six indices are a quad's two triangles, sharing the edge between corners
    // 1 and 2.
    EXPECT_TRUE(JQZ_Packer::Pack_Description(
        text + "block doll_material \"MAT \"\n  u32 0\nblock quad_indices IDAT\n  u16 0 1 2 2 1 3\n", ".", packed))
        << packed.m_error;
}

} // namespace

TEST(Figure_Look_Test, Every_Shape_Packs_With_Counts_That_Match_Its_Vertices_And_Indices)
{
    // The empty entry is a bone under a look that names no shape, so the default is covered too.
    const char* shapes[] = {"", "shape=box", "shape=round", "shape=oval", "shape=diamond", "shape=round eyes=F0F0FF"};
    for (const char* shape : shapes) {
        SCOPED_TRACE(shape);
        std::string text, error;
        ASSERT_TRUE(Anim_Gen::Write_Figure(With_Shape(shape), text, error)) << error;
        JQZ_Packer::Pack_Result packed;
        // No quad_indices block is added here, unlike in Expect_Packs: under a look the body's
        // mesh brings its own index block.
        ASSERT_TRUE(JQZ_Packer::Pack_Description(text + "block doll_material \"MAT \"\n  u32 0\n", ".", packed))
            << packed.m_error;
        // The geometry record's counts: triangles against the indices, vertices against the data.
        const std::vector<std::string> head = Block_Words(text, "doll_body_quads MGEO", "u32");
        // The four words read below must exist before they are indexed: primitive type, triangle
        // count, bytes per vertex and vertex count. The 16 bytes are three 4-byte floats and one
        // 4-byte colour, which is why the data must hold three f32 and one u32 a vertex.
        ASSERT_GE(head.size(), 4u);
        EXPECT_EQ("4", head[0]) << "a triangle list";
        EXPECT_EQ("16", head[2]) << "position and colour";
        const size_t triangles = std::stoul(head[1]), vertices = std::stoul(head[3]);
        const std::vector<std::string> indices = Block_Words(text, "doll_body_indices IDAT", "u16");
        const std::vector<std::string> colours = Block_Words(text, "doll_body_vertices VDAT", "u32");
        const std::vector<std::string> places = Block_Words(text, "doll_body_vertices VDAT", "f32");
        EXPECT_EQ(triangles * 3, indices.size());
        EXPECT_EQ(vertices, colours.size());
        EXPECT_EQ(vertices * 3, places.size());
        for (const std::string& i : indices)
            EXPECT_LT(std::stoul(i), vertices);
        // Two plain quads, one for an outline and one for a fill, would come to 8 vertices and
        // leave none for shading.
        EXPECT_GT(vertices, 8u) << "more than a quad";
        // The mesh's box holds every vertex and reaches the outline beyond the box.
        const std::vector<std::string> bounds = Block_Words(text, "doll_body_geom GEOM", "f32");
        // Three minimum values come first, then three maximum ones, so bounds[k] pairs with
        // bounds[3 + k]. The loop compares x and y and skips z.
        ASSERT_EQ(6u, bounds.size());
        for (size_t v = 0; v < vertices; ++v)
            for (int k = 0; k < 2; ++k) {
                const float p = std::stof(places[v * 3 + static_cast<size_t>(k)]);
                EXPECT_LE(std::stof(bounds[static_cast<size_t>(k)]), p);
                EXPECT_GE(std::stof(bounds[3 + static_cast<size_t>(k)]), p);
            }
        // The box's left edge -0.5 less the width 0.05 is -0.55, and its top 0.5 plus 0.05 is
        // 0.55. The last digits leave room for float rounding and for the written decimals.
        EXPECT_LE(std::stof(bounds[0]), -0.5499f);
        EXPECT_GE(std::stof(bounds[4]), 0.5499f);
        // The scene's box (the game object's body) is the boxes', whatever the look.
        EXPECT_NE(text.find("block doll_scene SCNE\n  pointer node_0\n  f32 -1 0 -1  1 2 1\n"), std::string::npos) << text;
    }
}

TEST(Figure_Look_Test, The_Outline_Lies_Behind_A_Shape_Shaded_Light_Above_And_Dark_Below)
{
    Anim_Gen::Figure_Look look;
    look.m_outline = 0x101010;
    look.m_width = 0.05f;
    Anim_Gen::Shape_Part part;
    // The box is centred on the origin, so its middle vertex can be looked for at exactly (0, 0).
    // The mid grey leaves room for both lighter and darker shades.
    part.m_min[0] = -0.5f;
    part.m_min[1] = -1.0f;
    part.m_max[0] = 0.5f;
    part.m_max[1] = 1.0f;
    part.m_colour = 0x808080;
    for (const Anim_Gen::Part_Shape shape :
         {Anim_Gen::Part_Shape::Box, Anim_Gen::Part_Shape::Round, Anim_Gen::Part_Shape::Oval, Anim_Gen::Part_Shape::Diamond}) {
        SCOPED_TRACE(static_cast<int>(shape));
        part.m_shape = shape;
        const Anim_Gen::Shaded_Mesh mesh = Anim_Gen::Make_Shaded_Mesh(look, part);
        ASSERT_FALSE(mesh.m_indices.empty());
        // Drawn in order without depth: the first triangles are the outline's, reaching past the box.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(0xFF101010u, mesh.m_argb[mesh.m_indices[static_cast<size_t>(k)]]);
        EXPECT_LE(mesh.m_min[0], -0.5499f);
        EXPECT_GE(mesh.m_max[1], 1.0499f);
        // Caps the growth below twice the width, which also holds a diamond's sharp corners in
        // check.
        EXPECT_GT(mesh.m_min[0], -0.6f) << "grown by about the outline's width";
        // The shape's own vertices: the middle in the box's colour, the top lighter than the bottom.
        unsigned top = 0, bottom = 0;
        // Starting values outside the mesh on either side, so the first vertex that is not the
        // outline's replaces both.
        float top_y = -10.0f, bottom_y = 10.0f;
        std::set<unsigned> colours;
        bool middle_kept = false;
        for (size_t v = 0; v < mesh.m_argb.size(); ++v) {
            // The outline is told apart by its colour alone, so the test's outline colour must
            // differ from the shades the shape can take.
            if (mesh.m_argb[v] == 0xFF101010u)
                continue;
            colours.insert(mesh.m_argb[v]);
            const float x = mesh.m_xy[2 * v], y = mesh.m_xy[2 * v + 1];
            middle_kept = middle_kept || (x == 0.0f && y == 0.0f && mesh.m_argb[v] == 0xFF808080u);
            if (y > top_y) {
                top_y = y;
                top = mesh.m_argb[v];
            }
            if (y < bottom_y) {
                bottom_y = y;
                bottom = mesh.m_argb[v];
            }
        }
        EXPECT_TRUE(middle_kept);
        EXPECT_GT(Luma(top), Luma(0xFF808080u));
        EXPECT_LT(Luma(bottom), Luma(0xFF808080u));
        // The checks above already imply three colours: the middle, a lighter top and a darker
        // bottom. A fourth proves a step in between.
        EXPECT_GE(colours.size(), 4u) << "bands of shade, not one colour";
    }

    // Eyes add their colour, inside the shape.
    part.m_shape = Anim_Gen::Part_Shape::Round;
    part.m_eyes = true;
    part.m_eye_colour = 0x40C8FF;
    const Anim_Gen::Shaded_Mesh eyed = Anim_Gen::Make_Shaded_Mesh(look, part);
    const auto eye = std::find(eyed.m_argb.begin(), eyed.m_argb.end(), 0xFF40C8FFu);
    ASSERT_NE(eye, eyed.m_argb.end());
    // Colours hold one entry a vertex and places two, so the colour's position doubled finds its x
    // and y. The first vertex in the eye colour stands for the rest.
    const size_t v = static_cast<size_t>(eye - eyed.m_argb.begin());
    EXPECT_LT(std::abs(eyed.m_xy[2 * v]), 0.5f);
    EXPECT_LT(std::abs(eyed.m_xy[2 * v + 1]), 1.0f);
}

TEST(Figure_Look_Test, A_Faulty_Look_Is_Refused_Naming_Its_Line)
{
    // One edit and the refusal it must cause: the text at from is replaced by to, and error is a
    // part of the expected message, line number included.
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        const char* error;
    };
    const Case cases[] = {
        {"an unknown shape", "SHAPE", "shape=star", "line 4: shape= is box, round, oval or diamond"},
        {"eyes of no colour", "SHAPE", "eyes=blue", "line 4: colour RRGGBB expected"},
        {"a shape without the look", "look outline=101010 width=0.05", "", "line 4: shape= and eyes= need the figure's look"},
        {"a look given twice", "look outline=101010 width=0.05", "look\nlook", "line 3: look is given once"},
        {"an outline too wide", "width=0.05", "width=2", "line 2: a look's width, shade and flat"},
        {"a middle flat to the rim", "width=0.05", "flat=1", "line 2: a look's width, shade and flat"},
        {"an unknown look word", "width=0.05", "thick", "line 2: look [outline=RRGGBB]"},
        {"a shape on a bone without a box", "bone root - 0 0", "bone root - 0 0 shape=oval", "line 3: shape= and eyes= shape a box"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases that edit another line give the body an oval, so that taking the look away leaves
        // a shape to refuse.
        std::string description = With_Shape(std::string(c.from) == "SHAPE" ? c.to : "shape=oval");
        if (std::string(c.from) != "SHAPE") {
            const size_t at = description.find(c.from);
            // Replacing at npos would throw, so a case whose text no longer occurs in the figure
            // must stop here.
            ASSERT_NE(at, std::string::npos);
            description.replace(at, std::string(c.from).size(), c.to);
        }
        std::string text, error;
        EXPECT_FALSE(Anim_Gen::Write_Figure(description, text, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(Figure_Look_Test, A_Tinted_Subset_Draws_Its_Copies_In_Meshes_Of_Their_Own_Moved_Toward_Its_Colour)
{
    for (const bool looked : {true, false}) {
        SCOPED_TRACE(looked ? "shaded shapes" : "flat boxes");
        // No shape is named, because a shape without the look is itself refused and the flat pass
        // removes the look.
        std::string description = With_Shape("");
        if (!looked)
            description.replace(description.find("look outline=101010 width=0.05"), 30, "");
        description.replace(description.find("pose rest"), 0, "subsets dark light\nsubset_tint dark 000000\n");
        std::string text, error;
        ASSERT_TRUE(Anim_Gen::Write_Figure(description, text, error)) << error;
        // The dark copy of the body's box points at the tinted mesh, the light one at the box's own.
        const size_t dark = text.find("  label box_1_0\n"), light = text.find("  label box_1_1\n");
        ASSERT_NE(dark, std::string::npos);
        ASSERT_NE(light, std::string::npos);
        // The mesh name must come before the next label, which proves it belongs to this node. A
        // missing name gives npos and fails, while a missing next label gives npos and passes.
        EXPECT_LT(text.find("blockid doll_body_tint_0_geom", dark), text.find("  label", dark + 1));
        EXPECT_LT(text.find("blockid doll_body_geom", light), text.find("  label", light + 1));
        // Halfway from C08040 to black.
        const std::vector<std::string> colours = Block_Words(text, "doll_body_tint_0_vertices VDAT", "u32");
        EXPECT_NE(std::find(colours.begin(), colours.end(), "0xFF604020"), colours.end()) << text;
        Expect_Packs(text);
    }

    const char* faults[][2] = {
        {"subsets dark\nsubset_tint light 000000\n", "subset_tint names a subset"},
        {"subsets dark\nsubset_tint dark 000000\nsubset_tint dark 101010\n", "subset 'dark' tinted twice"},
        {"subsets dark\nsubset_tint dark 000000 2\n", "a tint's amount lies between 0 and 1"},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault[1]);
        const std::string error = Refusal_With(fault[0]);
        EXPECT_NE(error.find(fault[1]), std::string::npos) << error;
    }
}

// Enemy kinds of different flows share one figure: a variant is a scene of its own on the same
// animation, whose every box (and every tinted subset copy) draws in meshes moved toward its colour,
// while the figure's own scene keeps its colours.
TEST(Figure_Look_Test, A_Variant_Is_A_Scene_Of_Its_Own_On_The_Same_Animation_In_Recoloured_Meshes)
{
    for (const bool looked : {true, false}) {
        SCOPED_TRACE(looked ? "shaded shapes" : "flat boxes");
        std::string description = With_Shape("");
        if (!looked)
            description.replace(description.find("look outline=101010 width=0.05"), 30, "");
        description.replace(description.find("pose rest"), 0,
                            "subsets dark light\nsubset_tint dark 000000\nvariant dusk 0040C0 0.75\n");
        std::string text, error;
        ASSERT_TRUE(Anim_Gen::Write_Figure(description, text, error)) << error;

        // Both scenes play the one animation; each names its own meshes and no other's.
        const size_t own = text.find("block doll_scene SCNE\n"), dusk = text.find("block dusk_scene SCNE\n");
        ASSERT_NE(own, std::string::npos);
        ASSERT_NE(dusk, std::string::npos);
        // Cuts one scene's block out of the text, so that a name found in it cannot come from the
        // other scene. The position must be valid, hence the two checks before.
        const auto scene_text = [&](size_t at) { return text.substr(at, text.find("\nblock ", at + 1) - at); };
        const std::string own_scene = scene_text(own), dusk_scene = scene_text(dusk);
        for (const std::string* scene : {&own_scene, &dusk_scene}) {
            EXPECT_NE(scene->find("depends doll_anim\n"), std::string::npos);
            EXPECT_NE(scene->find("blockid doll_anim\n"), std::string::npos);
        }
        EXPECT_NE(own_scene.find("blockid doll_body_geom\n"), std::string::npos) << own_scene;
        EXPECT_EQ(own_scene.find("_variant_"), std::string::npos) << own_scene;
        EXPECT_NE(dusk_scene.find("blockid doll_body_variant_1_geom\n"), std::string::npos) << dusk_scene;
        EXPECT_NE(dusk_scene.find("blockid doll_body_variant_1_tint_0_geom\n"), std::string::npos) << dusk_scene;
        EXPECT_EQ(dusk_scene.find("blockid doll_body_geom\n"), std::string::npos) << dusk_scene;
        EXPECT_EQ(dusk_scene.find("blockid doll_body_tint_0_geom\n"), std::string::npos) << dusk_scene;

        // Three quarters of the way from C08040 to 0040C0 (30 50 A0), and that halfway to black for
        // the dark subset's copy (18 28 50).
        const auto has_colour = [&](const std::string& block, const char* colour) {
            const std::vector<std::string> colours = Block_Words(text, block + " VDAT", "u32");
            return std::find(colours.begin(), colours.end(), colour) != colours.end();
        };
        // The variant's move comes first and the subset's tint second. Red goes from 192 to 48,
        // green from 128 to 80 and blue from 64 to 160, and halving gives 24, 40 and 80. In the
        // other order the dark copy would come out as 184098.
        EXPECT_TRUE(has_colour("doll_body_variant_1_vertices", "0xFF3050A0"));
        EXPECT_TRUE(has_colour("doll_body_variant_1_tint_0_vertices", "0xFF182850"));
        EXPECT_TRUE(has_colour("doll_body_vertices", "0xFFC08040"));
        EXPECT_FALSE(has_colour("doll_body_vertices", "0xFF3050A0"));

        Expect_Packs(text);
    }

    // A variant called doll would write a second doll_scene block. An amount of 0 would leave the
    // colours as they are, so it is refused here, though a subset's tint may take it.
    const char* faults[][2] = {
        {"variant dusk\n", "line 6: variant NAME RRGGBB [AMOUNT]"},
        {"variant doll 0040C0\n", "line 6: a variant's name differs from the figure's"},
        {"variant dusk 0040C0\nvariant dusk 104010\n", "line 7: variant 'dusk' given twice"},
        {"variant dusk 0040C0 0\n", "line 6: a variant's amount lies above 0 and up to 1"},
        {"variant dusk 0040C0 1.5\n", "line 6: a variant's amount lies above 0 and up to 1"},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault[1]);
        const std::string error = Refusal_With(fault[0]);
        // Found at position 0, so the message must begin with the line number, where the subset
        // test accepts its text anywhere.
        EXPECT_EQ(error.find(fault[1]), 0u) << error;
    }
}

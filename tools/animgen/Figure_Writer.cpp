// Figure_Writer: bones, boxes and poses become listing lines, scene nodes and box meshes.
#include "Figure_Writer.h"

#include "Anim_Script_Assembler.h"
#include "Figure_Look.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <tuple>
#include <utility>
#include <vector>

namespace Anim_Gen {
namespace {

struct Bone {
    std::string m_name;
    int m_parent = -1;
    float m_x = 0.0f, m_y = 0.0f, m_z = 0.0f;
    float m_angle = 0.0f; ///< rest turn about z in degrees; poses turn from it
    bool m_box = false;
    float m_box_min[2] = {}, m_box_max[2] = {};
    unsigned m_colour = 0;
    float m_depth = 0.0f; ///< the box's z (the camera looks from negative z)
    bool m_stays = false; ///< the box gives no flying piece when its figure bursts
    std::string m_mesh;   ///< the box's mesh name (the game shows or hides meshes by it), or none
    std::string m_tag;    ///< the "item_name" the bone's node carries (a name or a 0x id), or none
    std::string m_part;   ///< the "item_id" the box's node carries (a name), by which the game finds that mesh
    Part_Shape m_shape = Part_Shape::Box; ///< the box's shape where the figure has a look
    bool m_shaped = false;                ///< shape= or eyes= given (they need the figure's look)
    bool m_eyes = false;
    unsigned m_eye_colour = 0;
    int m_line = 0; ///< the description's line
};

// The node parameter key under which the game finds a mesh's id.
const char* const mesh_id_key = "0xE2B11470";
// The node parameter key under which the game finds the subset a mesh belongs to.
const char* const subset_key = "0x1ED1C242";

struct Placement {
    float m_angle = 0.0f, m_dx = 0.0f, m_dy = 0.0f;
};

struct Failure {
    std::string m_text;
};

[[noreturn]] void Fail(int line, const std::string& what)
{
    throw Failure{"line " + std::to_string(line) + ": " + what};
}

float Number(const std::string& text, int line)
{
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    if (text.empty() || *end != 0 || !std::isfinite(v))
        Fail(line, "number expected, not '" + text + "'");
    return v;
}

std::string Text(float v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", static_cast<double>(v));
    return buffer;
}

// A box node's matrix (the sixteen numbers): the box moved to its depth, then turned back by the
// owner's quarter turns about y (the turn the owner puts on the whole scene undoes it). Quarter turns
// only, so that the numbers are exact in any build.
std::string Box_Matrix(int quarters, float depth)
{
    static const int cosines[4] = {1, 0, -1, 0}, sines[4] = {0, 1, 0, -1};
    const int c = cosines[quarters & 3], s = sines[quarters & 3];
    // Row vectors: x goes to (c, 0, -s), z to (s, 0, c), the depth along the turned z.
    const auto n = [](float v) { return Text(v + 0.0f); };
    return n(float(c)) + " 0 " + n(float(-s)) + " 0  0 1 0 0  " + n(float(s)) + " 0 " + n(float(c)) + " 0  " +
           n(depth * float(s)) + " 0 " + n(depth * float(c)) + " 1";
}

unsigned Colour(const std::string& text, int line)
{
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 16);
    if (text.size() != 6 || *end != 0 || text[0] == '-' || text[0] == '+')
        Fail(line, "colour RRGGBB expected");
    return static_cast<unsigned>(v);
}

// The colour moved toward another by amount (0: as it is, 1: the other).
unsigned Mix_Colour(unsigned from, unsigned to, float amount)
{
    unsigned out = 0;
    for (int shift : {16, 8, 0}) {
        const float a = static_cast<float>((from >> shift) & 0xFFu), b = static_cast<float>((to >> shift) & 0xFFu);
        out |= static_cast<unsigned>(a + (b - a) * amount + 0.5f) << shift;
    }
    return out;
}

std::vector<std::string> Split(const std::string& text, char by)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, by))
        parts.push_back(part);
    return parts;
}

// The box meshes of one bone: geometry, mesh, quad and vertex blocks (the shared quad indices).
std::string Box_Blocks(const std::string& prefix, const std::string& material, const Bone& b)
{
    const std::string n = prefix + "_" + b.m_name;
    const std::string bounds = "  f32 " + Text(b.m_box_min[0]) + " " + Text(b.m_box_min[1]) + " -1  " +
                               Text(b.m_box_max[0]) + " " + Text(b.m_box_max[1]) + " 1\n";
    char colour[16];
    std::snprintf(colour, sizeof colour, "0xFF%06X", b.m_colour & 0xFFFFFFu);
    std::string s = "block " + n + "_geom GEOM\n" + bounds + "  u32 1\n  blockid " + n + "_mesh\n  depends " + n +
                    "_mesh\n";
    s += "block " + n + "_mesh MESH\n  u32 0 0 0xDEAF\n  link " + material + "\n  link " + n + "_quads\n  u32 0\n";
    s += "block " + n + "_quads MGEO\n  u32 4 2 16 4\n  pointer elements\n  pointer elements_end\n  zero 16\n  link " + n +
         "_vertices\n  link quad_indices\n  zero 40\n  label elements\n  u32 0 0 2 0 0 0\n  u32 0 12 4 0 10 0\n"
         "  u32 255 0 17 0 0 0\n  label elements_end\n";
    s += "block " + n + "_vertices VDAT\n";
    const float xs[4] = {b.m_box_min[0], b.m_box_max[0], b.m_box_min[0], b.m_box_max[0]};
    const float ys[4] = {b.m_box_max[1], b.m_box_max[1], b.m_box_min[1], b.m_box_min[1]};
    for (int i = 0; i < 4; ++i)
        s += "  f32 " + Text(xs[i]) + " " + Text(ys[i]) + " 0\n  u32 " + colour + "\n";
    return s;
}

struct Figure {
    std::string m_name, m_material;
    std::vector<Bone> m_bones;
    bool m_has_bounds = false; ///< the scene's bounds given, not worked out from the boxes
    std::vector<std::string> m_subsets; ///< each box is drawn once per subset, tagged with it; none: once
    /// Per subset: whether its copies are tinted, toward which colour (RRGGBB) and how far (0 to 1).
    std::vector<bool> m_tinted;
    std::vector<unsigned> m_tint;
    std::vector<float> m_tint_amount;
    /// Whole recoloured copies of the figure: each a scene of its own (NAME_scene) on the same skeleton
    /// and animation, every box moved toward the colour, so that kinds sharing one figure show apart.
    struct Variant {
        std::string m_name;
        unsigned m_colour = 0;
        float m_amount = 0.5f;
    };
    std::vector<Variant> m_variants;
    float m_bounds[4] = {};    ///< min x, min y, max x, max y
    /// The boxes of the figure's collision mesh (min x, min y, max x, max y), on its root node.
    std::vector<std::array<float, 4>> m_collision;
    /// Further entries of the root node: kind and the name of a block the including file writes.
    std::vector<std::pair<unsigned, std::string>> m_root_entries;
    /// Tagged points held still on a bone: nodes of their own below the bone's node, placed by their
    /// own matrix (not bones, which only the animation places), so that they stand where they belong
    /// before a figure's animation ever runs.
    struct Mark {
        std::string m_name;
        int m_bone = 0;
        float m_x = 0.0f, m_y = 0.0f, m_z = 0.0f;
        std::string m_tag;
        /// The point's place on a path the game reads by index (its node's "particle"), or -1: a
        /// tagged point instead.
        int m_particle = -1;
    };
    std::vector<Mark> m_marks;
    bool m_has_look = false;   ///< boxes drawn as shaded, outlined shapes (else flat boxes)
    /// How far about y the figure's owner turns it, in quarter turns (0 to 3): each box is laid turned
    /// back by as much, so that it faces the camera once its owner has turned it.
    int m_owner_quarters = 0;
    int m_owner_turn_line = 0;
    /// A figure that never moves: its scene carries no animation, so that a game object that waits
    /// on its animation's events (a button, a switch) goes on at once, as it does without one.
    bool m_still = false;
    int m_still_line = 0;      ///< the still line, for a fault that names it
    int m_animated_line = 0;   ///< the first pose, animation or script line, if any
    Figure_Look m_look;
    std::string m_listing;
    std::vector<int> m_origin; ///< the description line of each listing line
};

// Reads the description: the figure's bones and the assembler listing it stands for.
Figure Read_Figure(const std::string& description)
{
    Figure figure;
    {
        std::string& name = figure.m_name;
        std::string& material = figure.m_material;
        std::vector<Bone>& bones = figure.m_bones;
        std::map<std::string, std::vector<Placement>> poses;
        std::string& listing = figure.m_listing;
        bool skeleton_written = false;
        std::istringstream in(description);
        std::string text;
        int line = 0;
        auto bone_index = [&](const std::string& bone, int at) {
            for (size_t i = 0; i < bones.size(); ++i)
                if (bones[i].m_name == bone)
                    return static_cast<int>(i);
            Fail(at, "unknown bone '" + bone + "'");
        };
        // The skeleton is known once poses, animations or code begin; it heads the listing.
        std::string skeleton;
        auto write_skeleton = [&](int at) {
            if (skeleton_written)
                return;
            if (bones.empty())
                Fail(at, "bones come first");
            std::string parents = "parents", nodes = "nodes";
            for (const Bone& b : bones) {
                parents += " " + std::to_string(b.m_parent < 0 ? 0 : b.m_parent);
                nodes += " " + b.m_name;
            }
            skeleton = "bones " + std::to_string(bones.size()) + "\n" + parents + "\n" + nodes + "\n";
            skeleton_written = true;
        };
        // Appends listing lines standing for description line at.
        auto emit = [&](const std::string& lines, int at) {
            listing += lines;
            for (char c : lines)
                if (c == '\n')
                    figure.m_origin.push_back(at);
        };
        // Animations by name ("@name" in code stands for the index), from a first pass.
        std::map<std::string, int> anims;
        {
            std::istringstream scan(description);
            int index = 0;
            for (std::string l; std::getline(scan, l);) {
                std::istringstream words(l.substr(0, l.find('#')));
                std::string first, second;
                words >> first >> second;
                if (first == "anim")
                    anims.emplace(second, index++);
            }
        }
        auto anim_value = [&](const std::string& token, int at) {
            if (token.size() < 2 || token[0] != '@')
                return token;
            auto found = anims.find(token.substr(1));
            if (found == anims.end())
                Fail(at, "unknown animation '" + token + "'");
            return std::to_string(found->second);
        };
        int picks = 0;
        while (std::getline(in, text)) {
            ++line;
            std::string code = text.substr(0, text.find('#'));
            std::istringstream words(code);
            std::vector<std::string> t;
            for (std::string w; words >> w;)
                t.push_back(w);
            if (t.empty()) {
                emit("\n", line);
                continue;
            }
            if (t[0] == "figure") {
                if (t.size() != 3)
                    Fail(line, "figure NAME MATERIAL");
                name = t[1];
                material = t[2];
                emit("\n", line);
            } else if (t[0] == "bone") {
                float z = 0.0f, angle = 0.0f;
                std::string mesh, tag, part;
                Part_Shape shape = Part_Shape::Box;
                bool shaped = false, eyes = false;
                unsigned eye_colour = 0;
                for (bool more = true; more && t.size() > 5;) {
                    more = false;
                    // Options that name something: a part of the object, a tag of the bone's node.
                    for (auto [prefix, value, what] :
                         {std::tuple<std::string, std::string*, const char*>{"part=", &part, "part=NAME names a part"},
                          {"tag=", &tag, "tag=NAME names a tag"}})
                        if (t[5].rfind(prefix, 0) == 0) {
                            *value = t[5].substr(prefix.size());
                            if (value->empty() || value->find('"') != std::string::npos)
                                Fail(line, what);
                            t.erase(t.begin() + 5);
                            more = true;
                            break;
                        }
                    if (more)
                        continue;
                    if (t[5].rfind("shape=", 0) == 0) {
                        if (!Parse_Part_Shape(t[5].substr(6), shape))
                            Fail(line, "shape= is box, round, oval or diamond");
                        shaped = true;
                        t.erase(t.begin() + 5);
                        more = true;
                        continue;
                    }
                    if (t[5].rfind("eyes=", 0) == 0) {
                        eye_colour = Colour(t[5].substr(5), line);
                        eyes = shaped = true;
                        t.erase(t.begin() + 5);
                        more = true;
                        continue;
                    }
                    if (t[5].rfind("mesh=", 0) == 0) {
                        mesh = t[5].substr(5);
                        if (mesh.empty() || mesh.find('"') != std::string::npos)
                            Fail(line, "mesh=NAME names a mesh");
                        t.erase(t.begin() + 5);
                        more = true;
                        continue;
                    }
                    for (auto [prefix, value] : {std::pair<const char*, float*>{"z=", &z}, {"angle=", &angle}})
                        if (t[5].rfind(prefix, 0) == 0) {
                            *value = Number(t[5].substr(std::strlen(prefix)), line);
                            t.erase(t.begin() + 5);
                            more = true;
                            break;
                        }
                }
                if (skeleton_written)
                    Fail(line, "bones come before poses and animations");
                Bone b;
                if (t.size() >= 11 && t.back() == "stays") {
                    b.m_stays = true;
                    t.pop_back();
                }
                if (t.size() != 5 && t.size() != 11 && t.size() != 12)
                    Fail(line, "bone NAME PARENT X Y [z=Z] [angle=A] [mesh=MESH] [tag=TAG] [part=PART] [box X0 Y0 X1 Y1 RRGGBB [DEPTH] "
                               "[stays]]");
                b.m_name = t[1];
                if (t[2] == "-") {
                    if (!bones.empty())
                        Fail(line, "only the first bone is the root");
                } else {
                    b.m_parent = bone_index(t[2], line);
                }
                if (bones.empty() && b.m_parent >= 0)
                    Fail(line, "the first bone is the root (parent -)");
                b.m_x = Number(t[3], line);
                b.m_y = Number(t[4], line);
                b.m_z = z;
                b.m_angle = angle;
                b.m_mesh = mesh;
                b.m_tag = tag;
                b.m_part = part;
                b.m_shape = shape;
                b.m_shaped = shaped;
                b.m_eyes = eyes;
                b.m_eye_colour = eye_colour;
                b.m_line = line;
                if (t.size() >= 11) {
                    if (t.size() == 12)
                        b.m_depth = Number(t[11], line);
                    if (t[5] != "box")
                        Fail(line, "'box' expected");
                    b.m_box = true;
                    b.m_box_min[0] = Number(t[6], line);
                    b.m_box_min[1] = Number(t[7], line);
                    b.m_box_max[0] = Number(t[8], line);
                    b.m_box_max[1] = Number(t[9], line);
                    b.m_colour = Colour(t[10], line);
                    if (!(b.m_box_min[0] < b.m_box_max[0] && b.m_box_min[1] < b.m_box_max[1]))
                        Fail(line, "a box has its minimum below its maximum");
                }
                for (const Bone& other : bones)
                    if (other.m_name == b.m_name)
                        Fail(line, "bone '" + b.m_name + "' given twice");
                if (!b.m_mesh.empty() && !b.m_box)
                    Fail(line, "mesh= names the mesh of a box");
                if (b.m_shaped && !b.m_box)
                    Fail(line, "shape= and eyes= shape a box");
                if (!b.m_part.empty() && !b.m_box)
                    Fail(line, "part= names the part a box draws");
                bones.push_back(b);
                emit("\n", line);
            } else if (t[0] == "subsets") {
                // subsets NAME ..: every box once per subset, its node tagged with the subset's id,
                // for a game object that shows one subset of its figure at a time.
                if (t.size() < 2 || !figure.m_subsets.empty())
                    Fail(line, "subsets NAME [NAME ..], once");
                for (size_t k = 1; k < t.size(); ++k) {
                    if (std::count(t.begin() + 1, t.begin() + static_cast<long>(k), t[k]) != 0)
                        Fail(line, "subset '" + t[k] + "' given twice");
                    figure.m_subsets.push_back(t[k]);
                }
                figure.m_tinted.assign(figure.m_subsets.size(), false);
                figure.m_tint.assign(figure.m_subsets.size(), 0u);
                figure.m_tint_amount.assign(figure.m_subsets.size(), 0.0f);
                emit("\n", line);
            } else if (t[0] == "subset_tint") {
                // subset_tint NAME RRGGBB [AMOUNT]: that subset's copies of every box are moved toward
                // the colour (by half, or by AMOUNT), so that a figure showing one subset at a time
                // shows it in its own colour.
                if (t.size() != 3 && t.size() != 4)
                    Fail(line, "subset_tint NAME RRGGBB [AMOUNT]");
                const auto found = std::find(figure.m_subsets.begin(), figure.m_subsets.end(), t[1]);
                if (found == figure.m_subsets.end())
                    Fail(line, "subset_tint names a subset of the subsets line before it");
                const size_t k = static_cast<size_t>(found - figure.m_subsets.begin());
                if (figure.m_tinted[k])
                    Fail(line, "subset '" + t[1] + "' tinted twice");
                figure.m_tinted[k] = true;
                figure.m_tint[k] = Colour(t[2], line);
                figure.m_tint_amount[k] = t.size() == 4 ? Number(t[3], line) : 0.5f;
                if (!(figure.m_tint_amount[k] >= 0.0f && figure.m_tint_amount[k] <= 1.0f))
                    Fail(line, "a tint's amount lies between 0 and 1");
                emit("\n", line);
            } else if (t[0] == "variant") {
                // variant NAME RRGGBB [AMOUNT]: another scene, NAME_scene, of the same figure with every
                // box moved toward the colour (by half, or by AMOUNT).
                if (t.size() != 3 && t.size() != 4)
                    Fail(line, "variant NAME RRGGBB [AMOUNT]");
                if (name.empty())
                    Fail(line, "variant comes after the figure line");
                if (t[1] == name)
                    Fail(line, "a variant's name differs from the figure's");
                for (const Figure::Variant& other : figure.m_variants)
                    if (other.m_name == t[1])
                        Fail(line, "variant '" + t[1] + "' given twice");
                Figure::Variant v;
                v.m_name = t[1];
                v.m_colour = Colour(t[2], line);
                v.m_amount = t.size() == 4 ? Number(t[3], line) : 0.5f;
                if (!(v.m_amount > 0.0f && v.m_amount <= 1.0f))
                    Fail(line, "a variant's amount lies above 0 and up to 1");
                figure.m_variants.push_back(v);
                emit("\n", line);
            } else if (t[0] == "still") {
                // still: a figure without animation (no poses, animations or script).
                if (t.size() != 1 || figure.m_still)
                    Fail(line, "still, once, alone on its line");
                figure.m_still = true;
                figure.m_still_line = line;
                emit("\n", line);
            } else if (t[0] == "look") {
                // look [outline=RRGGBB] [width=W] [shade=S] [flat=F]: every box drawn as a shaded, outlined
                // shape (see Figure_Look).
                if (figure.m_has_look)
                    Fail(line, "look is given once");
                figure.m_has_look = true;
                for (size_t k = 1; k < t.size(); ++k) {
                    if (t[k].rfind("outline=", 0) == 0)
                        figure.m_look.m_outline = Colour(t[k].substr(8), line);
                    else if (t[k].rfind("width=", 0) == 0)
                        figure.m_look.m_width = Number(t[k].substr(6), line);
                    else if (t[k].rfind("shade=", 0) == 0)
                        figure.m_look.m_shade = Number(t[k].substr(6), line);
                    else if (t[k].rfind("flat=", 0) == 0)
                        figure.m_look.m_flat = Number(t[k].substr(5), line);
                    else
                        Fail(line, "look [outline=RRGGBB] [width=W] [shade=S] [flat=F]");
                }
                if (!(figure.m_look.m_width >= 0.0f && figure.m_look.m_width <= 1.0f) ||
                    !(figure.m_look.m_shade >= 0.0f && figure.m_look.m_shade <= 1.0f) ||
                    !(figure.m_look.m_flat >= 0.0f && figure.m_look.m_flat < 1.0f))
                    Fail(line, "a look's width, shade and flat lie between 0 and 1");
                emit("\n", line);
            } else if (t[0] == "bounds") {
                // bounds X0 Y0 X1 Y1: the scene's box (what a game object takes as its body), in
                // place of the boxes at rest widened for the poses' swings.
                if (t.size() != 5)
                    Fail(line, "bounds X0 Y0 X1 Y1");
                for (int k = 0; k < 4; ++k)
                    figure.m_bounds[k] = Number(t[static_cast<size_t>(k) + 1], line);
                if (!(figure.m_bounds[0] < figure.m_bounds[2] && figure.m_bounds[1] < figure.m_bounds[3]))
                    Fail(line, "bounds have their minimum below their maximum");
                figure.m_has_bounds = true;
                emit("\n", line);
            } else if (t[0] == "collision") {
                // collision X0 Y0 X1 Y1: a box of the figure's collision mesh, in the root's frame (a
                // game object that wants its scene's solid shape reads the mesh); one line a box.
                if (t.size() != 5)
                    Fail(line, "collision X0 Y0 X1 Y1");
                std::array<float, 4> box{};
                for (int k = 0; k < 4; ++k)
                    box[static_cast<size_t>(k)] = Number(t[static_cast<size_t>(k) + 1], line);
                if (!(box[0] < box[2] && box[1] < box[3]))
                    Fail(line, "a collision box has its minimum below its maximum");
                figure.m_collision.push_back(box);
                emit("\n", line);
            } else if (t[0] == "mark") {
                // mark NAME BONE X Y [z=Z] tag=TAG: a point held still on the bone, tagged as a bone can
                // be (its node's "item_name"), where a game object looks for it (a muzzle, a fruit's
                // branch) whether or not the figure animates. With particle=N in place of the tag, the
                // point is the Nth of a path the game reads (the golem's staff, its rocks' way).
                const char* const usage = "mark NAME BONE X Y [z=Z] tag=TAG|particle=N";
                if (t.size() != 6 && t.size() != 7)
                    Fail(line, usage);
                Figure::Mark m;
                m.m_name = t[1];
                m.m_bone = bone_index(t[2], line);
                m.m_x = Number(t[3], line);
                m.m_y = Number(t[4], line);
                for (size_t k = 5; k < t.size(); ++k) {
                    if (t[k].rfind("z=", 0) == 0 && t.size() == 7 && k == 5) {
                        m.m_z = Number(t[k].substr(2), line);
                    } else if (t[k].rfind("tag=", 0) == 0 && k + 1 == t.size()) {
                        m.m_tag = t[k].substr(4);
                        if (m.m_tag.empty() || m.m_tag.find('"') != std::string::npos)
                            Fail(line, "tag=NAME names a tag");
                    } else if (t[k].rfind("particle=", 0) == 0 && k + 1 == t.size()) {
                        const float index = Number(t[k].substr(9), line);
                        if (!(index >= 0.0f && index <= 1000.0f) || index != std::floor(index))
                            Fail(line, "particle=N is a whole number from 0 to 1000");
                        m.m_particle = static_cast<int>(index);
                    } else {
                        Fail(line, usage);
                    }
                }
                for (const Figure::Mark& other : figure.m_marks)
                    if (other.m_name == m.m_name)
                        Fail(line, "mark '" + m.m_name + "' given twice");
                for (const Figure::Mark& other : figure.m_marks)
                    if (m.m_particle >= 0 && other.m_particle == m.m_particle)
                        Fail(line, "path point " + std::to_string(m.m_particle) + " given twice");
                figure.m_marks.push_back(m);
                emit("\n", line);
            } else if (t[0] == "owner_turn") {
                // owner_turn DEGREES: the figure's owner shows it turned so far about y (a quarter
                // turn, a half): its boxes are laid turned back by as much, so that they face the
                // camera once turned. Its marks stay in the scene's frame, where the owner reads them.
                if (t.size() != 2 || figure.m_owner_turn_line != 0)
                    Fail(line, "owner_turn DEGREES, once");
                const float degrees = Number(t[1], line);
                if (!(std::fabs(degrees) <= 360.0f) || std::fmod(degrees, 90.0f) != 0.0f)
                    Fail(line, "an owner's turn is a whole number of quarter turns (90, -90, 180)");
                figure.m_owner_quarters = (static_cast<int>(degrees) / 90 % 4 + 4) % 4;
                figure.m_owner_turn_line = line;
                emit("\n", line);
            } else if (t[0] == "root_entry") {
                // root_entry KIND BLOCK: the root node also names BLOCK as an entry of that kind (a
                // blend mesh, 205, say), a block the file that includes the figure writes.
                if (t.size() != 3 || t[2].empty())
                    Fail(line, "root_entry KIND BLOCK");
                const float kind = Number(t[1], line);
                if (!(kind >= 1.0f && kind <= 1000.0f) || kind != std::floor(kind))
                    Fail(line, "a root entry's kind is a whole number from 1 to 1000");
                figure.m_root_entries.emplace_back(static_cast<unsigned>(kind), t[2]);
                emit("\n", line);
            } else if (t[0] == "pose") {
                if (figure.m_animated_line == 0)
                    figure.m_animated_line = line;
                write_skeleton(line);
                if (t.size() < 2 || poses.count(t[1]))
                    Fail(line, "pose NAME BONE:ANGLE[:DX:DY] .. (each pose named once)");
                std::vector<Placement> placed(bones.size());
                for (size_t i = 2; i < t.size(); ++i) {
                    const std::vector<std::string> p = Split(t[i], ':');
                    if (p.size() != 2 && p.size() != 4)
                        Fail(line, "BONE:ANGLE[:DX:DY] expected, not '" + t[i] + "'");
                    Placement& at = placed[static_cast<size_t>(bone_index(p[0], line))];
                    at.m_angle = Number(p[1], line);
                    if (p.size() == 4) {
                        at.m_dx = Number(p[2], line);
                        at.m_dy = Number(p[3], line);
                    }
                }
                poses[t[1]] = placed;
                emit("\n", line);
            } else if (t[0] == "key" && t.size() == 3 && poses.count(t[2])) {
                std::string key = "key " + t[1];
                const std::vector<Placement>& placed = poses[t[2]];
                for (size_t i = 0; i < bones.size(); ++i) {
                    const float half = (bones[i].m_angle + placed[i].m_angle) * 3.14159265f / 360.0f;
                    key += "  " + Text(bones[i].m_x + placed[i].m_dx) + " " + Text(bones[i].m_y + placed[i].m_dy) + " " +
                           Text(bones[i].m_z) + " 0 0 " + Text(std::sin(half)) + " " + Text(std::cos(half));
                }
                emit(key + "\n", line);
            } else if (t[0] == "pick") {
                // pick INPUT SYM[,SYM..] ANIM LOOP: when the input holds one of the symbols, local 0
                // takes the animation (@name, or var:NAME for a variable), local 1 the loop flag, and
                // the code goes on at the label "play".
                if (t.size() != 5)
                    Fail(line, "pick INPUT SYMBOL[,SYMBOL..] ANIM LOOP");
                const std::string skip = "pick_" + std::to_string(picks++);
                const std::vector<std::string> symbols = Split(t[2], ',');
                for (size_t i = 0; i < symbols.size(); ++i) {
                    emit("  input " + t[1] + "\n  push.key " + symbols[i] + "\n  fn eq\n", line);
                    if (i > 0)
                        emit("  fn or\n", line);
                }
                emit("  jf " + skip + "\n", line);
                emit(t[3].rfind("var:", 0) == 0 ? "  var " + t[3].substr(4) + "\n" : "  push " + anim_value(t[3], line) + "\n", line);
                emit("  set_local 0\n  drop\n  push " + t[4] + "\n  set_local 1\n  drop\n  jmp play\n" + skip + ":\n", line);
            } else {
                if (figure.m_animated_line == 0)
                    figure.m_animated_line = line;
                for (std::string& token : t)
                    token = anim_value(token, line);
                if (t[0] == "anim" || t[0] == "function" || t[0] == "main")
                    write_skeleton(line);
                std::string joined;
                for (const std::string& token : t)
                    joined += (joined.empty() ? "" : " ") + token;
                emit(joined + "\n", line);
            }
        }
        if (name.empty())
            throw Failure{"no figure line"};
        if (figure.m_still && figure.m_animated_line != 0)
            Fail(figure.m_animated_line, "a still figure (line " + std::to_string(figure.m_still_line) +
                                             ") has no poses, animations or script");
        // Only a pose places a bone: in a still figure each would stand at its parent's place.
        if (figure.m_still)
            for (const Bone& b : bones)
                if (b.m_x != 0.0f || b.m_y != 0.0f || b.m_z != 0.0f || b.m_angle != 0.0f)
                    Fail(b.m_line, "a still figure's bone stands at its parent's place, unturned (0 0, no z= or angle=)");
        for (const Bone& b : bones)
            if (b.m_shaped && !figure.m_has_look)
                Fail(b.m_line, "shape= and eyes= need the figure's look line");
        write_skeleton(line);
        listing = skeleton + listing;
        figure.m_origin.insert(figure.m_origin.begin(), 3, 0);
    }
    return figure;
}

} // namespace

// An assembler message "line N: ..." about the listing, told by the description's line.
std::string Description_Error(const Figure& figure, const std::string& message)
{
    int n = 0;
    char rest[2] = {};
    if (std::sscanf(message.c_str(), "line %d%1[:]", &n, rest) == 2 && n >= 1 &&
        static_cast<size_t>(n) <= figure.m_origin.size()) {
        const int at = figure.m_origin[static_cast<size_t>(n) - 1];
        return "line " + std::to_string(at) + message.substr(message.find(':'));
    }
    return message;
}

bool Figure_Listing(const std::string& description, std::string& listing, std::string& error)
{
    try {
        listing = Read_Figure(description).m_listing;
        return true;
    } catch (const Failure& f) {
        error = f.m_text;
        return false;
    }
}

bool Write_Figure(const std::string& description, std::string& packer_text, std::string& error)
{
    try {
        const Figure figure = Read_Figure(description);
        const std::string& name = figure.m_name;
        const std::string& material = figure.m_material;
        const std::vector<Bone>& bones = figure.m_bones;
        const std::vector<std::string>& subsets = figure.m_subsets;
        const std::string& listing = figure.m_listing;
        // A box's nodes: one per subset, or one; the name of copy k of box i.
        const size_t copies = std::max<size_t>(1, subsets.size());
        const auto box_label = [&](size_t i, size_t k) {
            return "box_" + std::to_string(i) + (subsets.empty() ? std::string() : "_" + std::to_string(k));
        };
        // The mesh blocks' name of copy k of a bone's box: a tinted subset's copies have their own.
        // A variant's meshes carry its number after the bone's name (v: 0 for the figure's own, else the
        // variant's place plus one).
        const auto copy_name = [&](const Bone& b, size_t k, size_t v) {
            const bool tinted = k < figure.m_tinted.size() && figure.m_tinted[k];
            return name + "_" + b.m_name + (v == 0 ? std::string() : "_variant_" + std::to_string(v)) +
                   (tinted ? "_tint_" + std::to_string(k) : std::string());
        };
        const bool still = figure.m_still;
        Anim_Test::Anim_Set_Image image;
        std::string assembly_error;
        if (!still && !Anim_Test::Assemble(listing, image, assembly_error))
            throw Failure{Description_Error(figure, assembly_error)};

        // Bounds: the boxes at rest, with room for the poses' swings.
        float lo[2] = {0.0f, 0.0f}, hi[2] = {0.0f, 0.0f};
        std::vector<float> at_x(bones.size()), at_y(bones.size());
        for (size_t i = 0; i < bones.size(); ++i) {
            const int p = bones[i].m_parent;
            at_x[i] = bones[i].m_x + (p < 0 ? 0.0f : at_x[static_cast<size_t>(p)]);
            at_y[i] = bones[i].m_y + (p < 0 ? 0.0f : at_y[static_cast<size_t>(p)]);
            if (bones[i].m_box)
                for (int k = 0; k < 2; ++k) {
                    const float base = k == 0 ? at_x[i] : at_y[i];
                    lo[k] = std::min(lo[k], base + bones[i].m_box_min[k]);
                    hi[k] = std::max(hi[k], base + bones[i].m_box_max[k]);
                }
        }
        const float room = 0.5f;
        const float* given = figure.m_bounds;
        const bool has = figure.m_has_bounds;
        // The scene of the figure (v 0) or of a variant (v its place plus one): the same nodes, animation
        // and parameters, with the variant's own meshes.
        bool any_stays = false;
        for (const Bone& b : bones)
            any_stays = any_stays || b.m_stays;
        // The scene: the root node, then one node per bone below its parent's node (the root bone is
        // the scene's root). Children are listed before the root's animation entry, so that their
        // items are known when the component binds its bones.
        // The node each bone's boxes, marks and child bones hang on. A still figure's bone stands at
        // its parent's place and nothing moves it, so one without a tag (by which the game finds its
        // node) is no node of its own: its things hang on its nearest ancestor's node, and the scene
        // graph carries two nodes fewer along each step its owner moves it.
        std::vector<size_t> host(bones.size());
        for (size_t i = 0; i < bones.size(); ++i)
            host[i] = i == 0 || !still || !bones[i].m_tag.empty() ? i : host[static_cast<size_t>(bones[i].m_parent)];
        std::vector<std::vector<size_t>> node_children(bones.size());
        for (size_t i = 1; i < bones.size(); ++i)
            if (host[i] == i)
                node_children[host[static_cast<size_t>(bones[i].m_parent)]].push_back(i);
        const auto scene_block = [&](const std::string& scene, size_t v) {
            std::string s = "block " + scene + "_scene SCNE\n  pointer node_0\n  f32 " + Text(has ? given[0] : lo[0] - room) +
                            " " + Text(has ? given[1] : lo[1]) + " -1  " + Text(has ? given[2] : hi[0] + room) + " " +
                            Text(has ? given[3] : hi[1] + room) + " 1\n"
                            "  u32 0 0 0 0 0 0 0 0\n" + (still ? std::string() : "  depends " + name + "_anim\n");
            for (const Bone& b : bones) {
                if (b.m_box) {
                    s += "  depends " + copy_name(b, copies, v) + "_geom\n";
                    for (size_t k = 0; k < figure.m_tinted.size(); ++k)
                        if (figure.m_tinted[k])
                            s += "  depends " + copy_name(b, k, v) + "_geom\n";
                }
                if (!b.m_mesh.empty())
                    s += "  depends " + name + "_" + b.m_name + "_mesh_id\n";
                if (!b.m_tag.empty())
                    s += "  depends " + name + "_" + b.m_name + "_tag\n";
                if (!b.m_part.empty())
                    s += "  depends " + name + "_" + b.m_name + "_part\n";
            }
            if (any_stays)
                s += "  depends " + name + "_stays\n";
            for (const Figure::Mark& m : figure.m_marks)
                s += "  depends " + name + "_" + m.m_name + "_mark\n";
            if (!figure.m_collision.empty())
                s += "  depends " + name + "_collision\n";
            for (const auto& entry : figure.m_root_entries)
                s += "  depends " + entry.second + "\n";
            for (size_t k = 0; k < subsets.size(); ++k)
                s += "  depends " + name + "_subset_" + std::to_string(k) + "\n";
            // A bone's box hangs on a child node of its own, moved to the box's depth: the renderer sorts
            // a figure's boxes by their nodes' places, so each box gets its own sort position (boxes on
            // the bone's node itself would all share the bone's and be drawn in no settled order).
            for (size_t i = 0; i < bones.size(); ++i) {
                if (host[i] != i)
                    continue;
                const Bone& b = bones[i];
                const bool collision = i == 0 && !figure.m_collision.empty();
                size_t marks = 0, boxes = 0;
                for (const Figure::Mark& m : figure.m_marks)
                    marks += host[static_cast<size_t>(m.m_bone)] == i ? 1 : 0;
                for (size_t j = 0; j < bones.size(); ++j)
                    boxes += host[j] == i && bones[j].m_box ? copies : 0;
                // Every node but a still figure's root names its animation (the root) or its bone.
                const size_t entries = node_children[i].size() + marks + (i == 0 && still ? 0 : 1) + boxes +
                                       (b.m_tag.empty() ? 0 : 1) + (collision ? 1 : 0) +
                                       (i == 0 ? figure.m_root_entries.size() : 0);
                s += "  label node_" + std::to_string(i) + "\n  u16 0 " + std::to_string(entries + 1) +
                     "\n  u32 0\n  f32 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1\n";
                for (size_t c : node_children[i])
                    s += "  u32 2\n  pointer node_" + std::to_string(c) + "\n";
                for (size_t k = 0; k < figure.m_marks.size(); ++k)
                    if (host[static_cast<size_t>(figure.m_marks[k].m_bone)] == i)
                        s += "  u32 2\n  pointer mark_" + std::to_string(k) + "\n";
                for (size_t j = 0; j < bones.size(); ++j)
                    if (host[j] == i && bones[j].m_box)
                        for (size_t k = 0; k < copies; ++k)
                            s += "  u32 2\n  pointer " + box_label(j, k) + "\n";
                if (!b.m_tag.empty())
                    s += "  u32 50\n  blockid " + name + "_" + b.m_name + "_tag\n";
                if (collision)
                    s += "  u32 150\n  blockid " + name + "_collision\n";
                if (i == 0)
                    for (const auto& entry : figure.m_root_entries)
                        s += "  u32 " + std::to_string(entry.first) + "\n  blockid " + entry.second + "\n";
                if (i == 0 && !still)
                    s += "  u32 111\n  blockid " + name + "_anim\n";
                else if (i != 0)
                    s += "  u32 103\n  pointer item_" + std::to_string(i) + "\n";
            }
            for (size_t i = 0; i < bones.size(); ++i) {
                const Bone& b = bones[i];
                if (!b.m_box)
                    continue;
                for (size_t k = 0; k < copies; ++k) {
                    s += "  label " + box_label(i, k) + "\n  u16 0 " +
                         std::to_string(2 + (b.m_stays ? 1 : 0) + (b.m_mesh.empty() ? 0 : 1) + (subsets.empty() ? 0 : 1) +
                                        (b.m_part.empty() ? 0 : 1)) +
                         "\n  u32 0\n  f32 " + Box_Matrix(figure.m_owner_quarters, b.m_depth) + "\n  u32 200\n  blockid " +
                         copy_name(b, k, v) + "_geom\n";
                    if (b.m_stays)
                        s += "  u32 50\n  blockid " + name + "_stays\n";
                    if (!b.m_mesh.empty())
                        s += "  u32 50\n  blockid " + name + "_" + b.m_name + "_mesh_id\n";
                    if (!subsets.empty())
                        s += "  u32 50\n  blockid " + name + "_subset_" + std::to_string(k) + "\n";
                    if (!b.m_part.empty())
                        s += "  u32 50\n  blockid " + name + "_" + b.m_name + "_part\n";
                }
            }
            // A mark's node: its place in its bone's frame, and its tag.
            for (size_t k = 0; k < figure.m_marks.size(); ++k) {
                const Figure::Mark& m = figure.m_marks[k];
                s += "  label mark_" + std::to_string(k) + "\n  u16 0 2\n  u32 0\n  f32 1 0 0 0  0 1 0 0  0 0 1 0  " +
                     Text(m.m_x) + " " + Text(m.m_y) + " " + Text(m.m_z) + " 1\n  u32 50\n  blockid " + name + "_" +
                     m.m_name + "_mark\n";
            }
            for (size_t i = 1; i < bones.size(); ++i) {
                if (host[i] != i)
                    continue;
                // A bone named 0x... carries that id itself (as the animation script reads it).
                const std::string& bone = bones[i].m_name;
                s += "  label item_" + std::to_string(i) + "\n" +
                     (bone.rfind("0x", 0) == 0 ? "  u32 " + bone : "  minimd5 \"" + bone + "\"") + "\n";
            }
            return s;
        };
        std::string s = scene_block(name, 0);
        for (size_t v = 0; v < figure.m_variants.size(); ++v)
            s += scene_block(figure.m_variants[v].m_name, v + 1);
        // The node parameter that keeps a box out of the figure's flying pieces (an integer 0).
        if (any_stays)
            s += "block " + name + "_stays CLDB\n  u32 0 0\n  pointer stays_end\n  pointer stays_end\n"
                 "  pointer stays_entries\n  pointer stays_end\n  label stays_entries\n  u32 0 0x2EF248BF 1 0\n"
                 "  label stays_end\n";
        // A block of node parameters holding one entry (its lines), labelled at.
        const auto param_block = [&](const std::string& block, const std::string& at, const std::string& entry) {
            s += "block " + block + " CLDB\n  u32 0 0\n  pointer " + at + "_end\n  pointer " + at + "_end\n  pointer " + at +
                 "_entries\n  pointer " + at + "_end\n  label " + at + "_entries\n" + entry + "  label " + at + "_end\n";
        };
        // The node parameter that names the subset of a box's copy (an integer: the name's minimd5 id).
        for (size_t k = 0; k < subsets.size(); ++k) {
            const std::string at = "subset_" + std::to_string(k);
            param_block(name + "_" + at, at, std::string("  u32 0 ") + subset_key + " 1\n  minimd5 \"" + subsets[k] + "\"\n");
        }
        for (size_t i = 0; i < bones.size(); ++i) {
            const Bone& b = bones[i];
            const std::string bone = name + "_" + b.m_name;
            // The node parameter that names a box's mesh (an integer: the name's minimd5 id).
            if (!b.m_mesh.empty())
                param_block(bone + "_mesh_id", "mesh_id_" + std::to_string(i),
                            std::string("  u32 0 ") + mesh_id_key + " 1\n  minimd5 \"" + b.m_mesh + "\"\n");
            // The node parameter that tags a bone's node (its "item_name": the tag's id).
            if (!b.m_tag.empty())
                param_block(bone + "_tag", "tag_" + std::to_string(i),
                            "  u32 0\n  minimd5 \"item_name\"\n  u32 1\n" +
                                (b.m_tag.rfind("0x", 0) == 0 ? "  u32 " + b.m_tag : "  minimd5 \"" + b.m_tag + "\"") + "\n");
            // The node parameter that names a box's node as a part of the object (its "item_id").
            if (!b.m_part.empty())
                param_block(bone + "_part", "part_" + std::to_string(i),
                            "  u32 0\n  minimd5 \"item_id\"\n  u32 1\n  minimd5 \"" + b.m_part + "\"\n");
        }
        for (size_t k = 0; k < figure.m_marks.size(); ++k) {
            const Figure::Mark& m = figure.m_marks[k];
            param_block(name + "_" + m.m_name + "_mark", "mark_" + std::to_string(k),
                        m.m_particle >= 0
                            ? "  u32 0\n  minimd5 \"particle\"\n  u32 1 " + std::to_string(m.m_particle) + "\n"
                            : "  u32 0\n  minimd5 \"item_name\"\n  u32 1\n" +
                                  (m.m_tag.rfind("0x", 0) == 0 ? "  u32 " + m.m_tag : "  minimd5 \"" + m.m_tag + "\"") +
                                  "\n");
        }
        if (!figure.m_collision.empty()) {
            s += "block " + name + "_collision OBBT\n  collision_mesh surface=0\n";
            for (const std::array<float, 4>& box : figure.m_collision)
                s += "  collision_box " + Text(box[0]) + " " + Text(box[1]) + " " + Text(box[2]) + " " + Text(box[3]) + "\n";
        }
        if (!still)
            s += "block " + name + "_anim ALSC\n" + Anim_Test::Packer_Payload_Lines(image);
        // Each box's meshes: its own colour, and each tinted subset's.
        const auto box_meshes = [&](const Bone& b, const std::string& mesh_name, unsigned colour) {
            if (!figure.m_has_look) {
                Bone tinted = b;
                tinted.m_name = mesh_name.substr(name.size() + 1);
                tinted.m_colour = colour;
                return Box_Blocks(name, material, tinted);
            }
            Shape_Part part;
            std::copy(b.m_box_min, b.m_box_min + 2, part.m_min);
            std::copy(b.m_box_max, b.m_box_max + 2, part.m_max);
            part.m_colour = colour;
            part.m_shape = b.m_shape;
            part.m_eyes = b.m_eyes;
            part.m_eye_colour = b.m_eye_colour;
            return Shaded_Mesh_Blocks(mesh_name, material, Make_Shaded_Mesh(figure.m_look, part));
        };
        for (const Bone& b : bones) {
            if (!b.m_box)
                continue;
            for (size_t v = 0; v <= figure.m_variants.size(); ++v) {
                const unsigned colour =
                    v == 0 ? b.m_colour
                           : Mix_Colour(b.m_colour, figure.m_variants[v - 1].m_colour, figure.m_variants[v - 1].m_amount);
                s += box_meshes(b, copy_name(b, copies, v), colour);
                for (size_t k = 0; k < figure.m_tinted.size(); ++k)
                    if (figure.m_tinted[k])
                        s += box_meshes(b, copy_name(b, k, v), Mix_Colour(colour, figure.m_tint[k], figure.m_tint_amount[k]));
            }
        }
        packer_text = "# Written by tessery_animgen from the figure's description; edit that instead.\n" + s;
        return true;
    } catch (const Failure& f) {
        error = f.m_text;
        return false;
    }
}

} // namespace Anim_Gen

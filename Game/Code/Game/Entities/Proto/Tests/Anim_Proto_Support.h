// Test support: "proto_a" with an animation script on its root. The script reports its inputs and
// what its functions did as events each update: 500 the "stance" symbol, 501 the "speed" number,
// 502 whether "poke" was called (1) or not (0); and it raises the event named "ready". Its skeleton
// has a root and a "hand"; calling "go" plays an animation that holds the hand at (1, 2).
#pragma once

#include "Proto_Test_Support.h"

#include "Anim_Script_Assembler.h"

#include <cstddef>
#include <cstring>
#include <set>
#include <string>

namespace Proto_Test {

using JQZ_ORVO::s32;

inline std::string Anim_Listing()
{
    return std::string(R"(
version 15
slot_words 6
bones 2
parents 0 0
nodes )") + std::to_string(Md5("root_bone")) + " " + std::to_string(Md5("hand")) + R"(
layer replace
input stance symbol calm angry
input speed number 0
variable poked 0
main main
anim reach raw 1.0
key 0.0  0 0 0 0 0 0 1  1 2 0 0 0 0 1
key 1.0  0 0 0 0 0 0 1  1 2 0 0 0 0 1

function poke
body
  push 1
  set_var poked
  ret

# Plays animation param 0 on its own clock (local 0).
function playing params 2 locals 2 mask 1 duration 1
body
  local 0
  fn dt
  fn add
  set_local 0
  param 0
  local 0
  fn play
  drop
  ret

# Starts "reach": its hand bone sits at (1, 2) from the root.
function go
body
  push 0
  push 0
  push 0
  push 1
  false
  push.f 0
  true
  push 0
  true
  false
  enter playing
  ret

function main
body
  push 1
  emit )" + std::to_string(Md5("ready")) + R"(
  drop
  input stance
  emit 500
  drop
  input speed
  emit 501
  drop
  var poked
  emit 502
  ret
)";
}

/// The payload lines of an assembled set: its reference fields become relocated payload offsets.
inline std::string Anim_Block_Lines(Anim_Test::Anim_Set_Image& image)
{
    using JQZ_ORVO::u8;
    const u8* base = image.Data();
    const u32 size = image.Size();
    std::set<u32> fields;
    auto word = [&](u32 at) {
        u32 v;
        std::memcpy(&v, base + at, 4);
        return v;
    };
    auto offset_of = [&](u32 at) { return image.Offset_Of(word(at)); };
    auto field = [&](u32 at) {
        if (word(at) != 0)
            fields.insert(at);
    };
    const Anim_Stm_Data* set = image.Set();
    field(offsetof(Anim_Stm_Data, m_animations));
    field(offsetof(Anim_Stm_Data, m_masks));
    field(offsetof(Anim_Stm_Data, m_script));
    for (s32 i = 0; set->m_animations && i < set->m_animation_count; ++i) {
        const u32 entry = offset_of(offsetof(Anim_Stm_Data, m_animations)) + 4 * static_cast<u32>(i);
        field(entry);
        if (word(entry) != 0)
            for (u32 f = offsetof(Bone_Animation_Record, m_parents_begin); f < sizeof(Bone_Animation_Record); f += 4)
                field(offset_of(entry) + f);
    }
    for (s32 i = 0; set->m_masks && i < set->m_mask_count; ++i)
        field(offset_of(offsetof(Anim_Stm_Data, m_masks)) + 4 * static_cast<u32>(i));

    std::string lines;
    u32 at = 0;
    for (; at + 4 <= size; at += 4)
        lines += fields.count(at) ? "  pointer " + std::to_string(offset_of(at)) + "\n"
                                  : "  u32 " + std::to_string(word(at)) + "\n";
    for (; at < size; ++at)
        lines += "  u8 " + std::to_string(base[at]) + "\n";
    return lines;
}

/// The description of "proto_a" with an animation component (kind 109) on its root over the
/// assembled script (Anim_Listing unless another listing is given).
inline std::string Anim_Proto_Description(const std::string& listing = Anim_Listing())
{
    Anim_Test::Anim_Set_Image image;
    std::string error;
    EXPECT_TRUE(Anim_Test::Assemble(listing, image, error)) << error;
    std::string s = Proto_A_Description();
    auto replace = [&s](const std::string& from, const std::string& to) {
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            s.replace(at, from.size(), to);
    };
    replace("  depends params_tag\n", "  depends params_tag\n  depends anim\n");
    replace("label root\n  u16 0 5\n", "label root\n  u16 0 6\n");
    replace("  u32 2\n  pointer tagged\n", "  u32 2\n  pointer tagged\n  u32 109\n  blockid anim\n");
    return s + "block anim ALSC\n" + Anim_Block_Lines(image);
}

} // namespace Proto_Test

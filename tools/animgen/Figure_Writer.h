// Figure_Writer: a figure description (bones with boxes, poses, animations, script) to packer text.
#pragma once

#include <string>

namespace Anim_Gen {

/// Turns a figure description into the packer blocks of a scene of coloured boxes on a skeleton and
/// its animation set; false with error ("line N: ...") when the description is wrong.
///
/// The description is an animation listing (see Anim_Test::Assemble) with these lines in addition:
///   figure NAME MATERIAL                  block names start with NAME; boxes draw with MATERIAL
///   bone NAME PARENT X Y [z=Z] [angle=A] [mesh=MESH] [tag=TAG] [part=PART] [box X0 Y0 X1 Y1 RRGGBB [DEPTH] [stays]]
///                                         a bone at (X, Y, Z) from its parent (- for the root,
///                                         which comes first) turned A degrees about z at rest,
///                                         with a box in its own frame at z DEPTH (default 0; the
///                                         camera looks from negative z); the box's node carries
///                                         MESH's minimd5 id as its mesh id, by which the game
///                                         shows and hides it; the bone's node carries TAG (a
///                                         name, or a 0x id as it is) as its "item_name", by which
///                                         the game finds a tagged node; the box's node carries
///                                         PART as its "item_id", by which the game finds that
///                                         part's mesh (a switch its lamp)
///   look [outline=RRGGBB] [width=W] [shade=S] [flat=F]
///                                         every box drawn as a shaded shape in an outline (see
///                                         Figure_Look; F is the share of its size left flat in
///                                         the middle); a bone's box then also takes
///                                         shape=box|round|oval|diamond and eyes=RRGGBB (with
///                                         its other options, before "box"); without the line,
///                                         flat boxes
///   subsets NAME ..                       every box drawn once per subset, its node carrying the
///                                         subset's minimd5 id as its subset id: a game object that
///                                         shows one subset at a time shows each box once
///   subset_tint NAME RRGGBB [AMOUNT]      that subset's copies of every box moved toward the colour
///                                         (by half, or AMOUNT from 0 to 1), in meshes of their own
///   variant NAME RRGGBB [AMOUNT]          one more scene, NAME_scene, on the same skeleton, animation
///                                         and nodes, every box moved toward the colour (by half, or
///                                         AMOUNT above 0 up to 1) in meshes of its own: kinds that
///                                         share a figure show apart
///   bounds X0 Y0 X1 Y1                    the scene's box (a game object's body), in place of the
///                                         boxes at rest widened by half a unit for the poses
///   collision X0 Y0 X1 Y1                 a box of the scene's collision mesh (kind 150 on the
///                                         root), one line a box: the solid shape a game object
///                                         reads from its scene
///   still                                 a figure that never moves: no poses, animations or
///                                         script, and its scene carries no animation, so that a
///                                         game object that waits on animation events goes on;
///                                         its bones stand at their parent's place, and one
///                                         without a tag has no node of its own (its boxes, marks
///                                         and child bones hang on its parent's)
///   mark NAME BONE X Y [z=Z] tag=TAG|particle=N
///                                         a point held at (X, Y, Z) in the bone's frame: a node
///                                         of its own below the bone's, placed by its own matrix
///                                         (the animation places bones only), carrying TAG as its
///                                         "item_name"; where a game object looks for a point
///                                         that must stand in place before any animation ran.
///                                         With particle=N it carries N as its "particle": the
///                                         Nth point of a path the game reads (the golem's rocks)
///   owner_turn DEGREES                    the figure's owner shows it turned so far about y (whole
///                                         quarter turns): each box's node is turned back by as
///                                         much, so that the boxes face the camera once turned;
///                                         marks stay in the scene's frame
///   root_entry KIND BLOCK                 the root node also names BLOCK, a block the including
///                                         file writes, as an entry of that kind (205 a blend mesh)
///   pose NAME BONE:ANGLE[:DX:DY] ..       turns in degrees about z from the rest turn, offsets from
///                                         the rest place; bones not named keep their rest place
///   key TIME POSE                         a key of the current animation in that pose
/// The bones make the listing's skeleton ("bones", "parents" and "nodes" by bone name). The scene's
/// root carries the animation component (kind 111) and a child node per bone below its parent's, each
/// naming itself as a scene item whose first word is the bone name's minimd5 id.
bool Write_Figure(const std::string& description, std::string& packer_text, std::string& error);

/// The animation listing a figure description stands for (its skeleton, keys and script), as
/// Anim_Test::Assemble reads it; false with error when the description is wrong.
bool Figure_Listing(const std::string& description, std::string& listing, std::string& error);

} // namespace Anim_Gen

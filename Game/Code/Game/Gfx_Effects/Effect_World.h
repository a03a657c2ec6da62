// Effect_World: the render world and generated-mesh table that a level's effects make their meshes in.
#pragma once

class Protoscene_Source;

namespace JQZ_Ombrelite_Jul_2007 {
class Minidex;
struct Generated_Mesh_Desc;
} // namespace JQZ_Ombrelite_Jul_2007

/// The gameplay level's render world of source, or null without a source or a level. base gets the master stream's generated-mesh table when the stream is ready.
JQZ_Ombrelite_Jul_2007::Minidex* Get_Effect_World(Protoscene_Source* source,
                                                  JQZ_Ombrelite_Jul_2007::Generated_Mesh_Desc& base);

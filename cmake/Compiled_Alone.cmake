# Sources compiled alone rather than in their folder's batch (cmake/Tessery.cmake): each repeats a
# file-local name of another source in its folder. The list shrinks as such names are made the
# file's own or moved into one shared place.
set(TESSERY_COMPILED_ALONE
  # Its byte writers repeat the packer's own.
  tools/packer/Collision_Mesh_Writer.cpp
)
# A source that writes the build's date and time into the program (__DATE__, __TIME__) never comes
# from the compiler cache: compiled alone, it misses by itself rather than with a batch.
list(APPEND TESSERY_COMPILED_ALONE libs/Ombrelite/Impl/Engine/Sys_Info.cpp)
# OpenAL declares its extension functions only where AL_ALEXT_PROTOTYPES comes before the first
# OpenAL header of the unit, which in a batch is another source's.
list(APPEND TESSERY_COMPILED_ALONE libs/Platform/Sound/openal/AL_Output.cpp)

# Sources compiled alone rather than in their folder's batch (cmake/Tessery.cmake): each repeats a
# file-local name of another source in its folder. The list shrinks as such names are made the
# file's own or moved into one shared place.
set(TESSERY_COMPILED_ALONE
)

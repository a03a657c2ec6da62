# Lua 5.1 built from Debian's source (fetched into .deps by tools/setup.sh) as the static library
# lua51, with 32-bit float numbers printed as "%.14f". Lua's own files are used as fetched: the
# number settings come from a generated header, forced in ahead of Lua's luaconf.h. Lua is
# compiled as C++ so that its errors unwind the host's C++ frames (destructors run) instead of
# jumping over them. Lua's messages print whole numbers ("%d") as such: see Lua_Messages.cpp.

set(TESSERY_LUA_DIR "${CMAKE_SOURCE_DIR}/.deps/lua5.1" CACHE PATH "Lua 5.1 source tree (Debian's lua5.1 source package)")
set(_lua_src "${TESSERY_LUA_DIR}/src")
if(NOT EXISTS "${_lua_src}/lua.h" OR NOT EXISTS "${_lua_src}/luaconf.h")
  message(FATAL_ERROR
    "Lua 5.1 source not found in ${TESSERY_LUA_DIR}. Run tools/setup.sh in the source tree "
    "(it fetches Debian's lua5.1 source package into .deps/lua5.1), or set TESSERY_LUA_DIR.")
endif()

set(_lua_gen "${CMAKE_BINARY_DIR}/lua51")
# Debian's luaconf.h names the multiarch triplet through this header, which its own build writes.
file(WRITE "${_lua_gen}/lua5.1-deb-multiarch.h.in"
  "/* Written by Tessery's build: the multiarch triplet Debian's luaconf.h expects. */\n"
  "#define DEB_HOST_MULTIARCH \"${CMAKE_LIBRARY_ARCHITECTURE}\"\n")
configure_file("${_lua_gen}/lua5.1-deb-multiarch.h.in" "${_lua_gen}/lua5.1-deb-multiarch.h" COPYONLY)

# Read first (its include guard then keeps lua.h from reading it again), then the number settings
# are replaced. LUAI_UACNUMBER stays double: that is what a float becomes when passed to printf.
# luaconf.h is found on Lua's include path, not named by its path: a header that held the tree's
# path would differ in every clone, and the compiler cache could not reuse its direct results.
file(WRITE "${_lua_gen}/lua51_config.h.in" "\
/* Written by Tessery's build: Lua's configuration with 32-bit float numbers. */
#ifndef TESSERY_LUA51_CONFIG_H
#define TESSERY_LUA51_CONFIG_H
#include \"luaconf.h\"
#undef LUA_NUMBER_DOUBLE
#undef LUA_NUMBER
#define LUA_NUMBER float
#undef LUA_NUMBER_SCAN
#define LUA_NUMBER_SCAN \"%f\"
#undef LUA_NUMBER_FMT
#define LUA_NUMBER_FMT \"%.14f\"
/* \"%.14f\" of the largest float takes 55 characters: the buffer is sized for it, and bounded. */
#undef LUAI_MAXNUMBER2STR
#define LUAI_MAXNUMBER2STR 64
#undef lua_number2str
#define lua_number2str(s,n) snprintf((s), LUAI_MAXNUMBER2STR, LUA_NUMBER_FMT, (double)(n))
#undef lua_str2number
#define lua_str2number(s,p) strtof((s), (p))
#undef lua_number2int
#define lua_number2int(i,d) ((i)=(int)(d))
#undef lua_number2integer
#define lua_number2integer(i,d) ((i)=(lua_Integer)(d))
#endif
")
configure_file("${_lua_gen}/lua51_config.h.in" "${_lua_gen}/lua51_config.h" COPYONLY)

# Lua's own float-to-integer conversions, needed only where Lua's core uses them (ltable.c and
# lapi.c): kept out of the header every user of Lua reads.
file(WRITE "${_lua_gen}/lua51_core_config.h.in" "\
/* Written by Tessery's build: Lua's number conversions, for Lua's own files only. */
#ifndef TESSERY_LUA51_CORE_CONFIG_H
#define TESSERY_LUA51_CORE_CONFIG_H
#include \"lua51_config.h\"
/* Conversions defined for every float (a plain cast of NaN or of a value past the target's range
   is undefined). lua_number2int decides whether a table key is a whole int: NaN, values past the
   int range and INT_MIN (luaH_getnum computes key - 1) give 0, which then fails Lua's own check
   that the key equals it, so such keys go to the hash part as other numbers do. lua_number2integer
   (lua_tointeger, luaL_checkinteger) gives 0 for NaN and the nearest bound past the range; our
   bindings refuse both through their own checked-number helper. */
#include <stddef.h>
#include <stdint.h>
static inline int Tessery_Lua_Number_To_Int(float d)
{
  return (d > -2147483648.0f && d < 2147483648.0f) ? (int)d : 0;
}
static inline ptrdiff_t Tessery_Lua_Number_To_Integer(float d)
{
  if (!(d == d))
    return 0;
  if (d >= (float)PTRDIFF_MAX) /* rounds up to a power of two: past the range */
    return PTRDIFF_MAX;
  if (d <= (float)PTRDIFF_MIN)
    return PTRDIFF_MIN;
  return (ptrdiff_t)d;
}
#undef lua_number2int
#define lua_number2int(i,d) ((i)=Tessery_Lua_Number_To_Int(d))
#undef lua_number2integer
#define lua_number2integer(i,d) ((i)=(lua_Integer)Tessery_Lua_Number_To_Integer(d))
#endif
")
configure_file("${_lua_gen}/lua51_core_config.h.in" "${_lua_gen}/lua51_core_config.h" COPYONLY)

# The core and the libraries the program opens: base (with coroutine), table, string, math, debug.
set(_lua_files
  lapi.c lcode.c ldebug.c ldo.c ldump.c lfunc.c lgc.c llex.c lmem.c lobject.c lopcodes.c
  lparser.c lstate.c lstring.c ltable.c ltm.c lundump.c lvm.c lzio.c
  lauxlib.c lbaselib.c ltablib.c lstrlib.c lmathlib.c ldblib.c)
list(TRANSFORM _lua_files PREPEND "${_lua_src}/")

set_source_files_properties(${_lua_files} PROPERTIES LANGUAGE CXX)
# Lua's message formatter prints a "%d" through the number format ("bad argument #3.00000000000000"
# with ours): lobject.c's own is renamed out of the way and Lua_Messages.cpp stands in for it.
# Lua_Table_Walk.cpp adds a walk of a table by position (Game/Code/Scripting/Support/Lua_Table_Walk.h).
set_source_files_properties("${_lua_src}/lobject.c" PROPERTIES
  COMPILE_DEFINITIONS "luaO_pushvfstring=Lua_Replaced_Pushvfstring;luaO_pushfstring=Lua_Replaced_Pushfstring")
add_library(lua51 STATIC ${_lua_files} "${CMAKE_CURRENT_LIST_DIR}/Lua_Messages.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/Lua_Table_Walk.cpp")
target_include_directories(lua51 SYSTEM PUBLIC "${_lua_src}" "${_lua_gen}")
# Every user of Lua's headers must see the same number type as Lua itself.
target_compile_options(lua51 PUBLIC "SHELL:-include ${_lua_gen}/lua51_config.h")
target_compile_options(lua51 PRIVATE "SHELL:-include ${_lua_gen}/lua51_core_config.h")
# The configuration is read before Lua's files define LUA_CORE, so its core section needs it here.
target_compile_definitions(lua51 PRIVATE "LUA_CORE=")
# Lua's own code is not held to the project's warning settings.
target_compile_options(lua51 PRIVATE -w)
# UBSan leaves float-to-integer conversions past the range unchecked unless asked: Lua's own number
# conversions are checked in the sanitized builds.
if(TESSERY_SANITIZE)
  target_compile_options(lua51 PRIVATE -fsanitize=float-cast-overflow -fno-sanitize-recover=float-cast-overflow)
endif()
target_link_libraries(lua51 PUBLIC m)

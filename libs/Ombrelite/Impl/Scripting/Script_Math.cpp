// The script maths types: Vec3, Mtx44 and Quat userdata, their metamethods and the global builders.
#include "Scripting/Script_Math.h"

#include "K_Olva/Default/Transforms_Default.h"
#include "Lua_Raise.h"

#include "lauxlib.h"
#include "lua.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_ORVO::Mtx44;
using JQZ_ORVO::Quat;
using JQZ_ORVO::Vec3;

namespace {

// Single precision, like the components of the types below.
constexpr float k_Pi = 3.1415927f;

// Counts the whole stack, so it has to run before the function pushes anything.
void Check_Arity(lua_State* L, const char* name, int expected)
{
    const int got = lua_gettop(L);
    if (got != expected)
        Lua_Raise(L, "Kolva function '%s' expects %d args, got %d.", name, expected, got);
}

// These return null on a mismatch where the Arg_ functions raise, which lets an overloaded
// function try one type after another.
Vec3* Test_Vec3(lua_State* L, int arg) { return static_cast<Vec3*>(Lua_Test_Udata(L, arg, Vec3_Metatable_Name)); }
Mtx44* Test_Mtx44(lua_State* L, int arg) { return static_cast<Mtx44*>(Lua_Test_Udata(L, arg, Mtx44_Metatable_Name)); }
Quat* Test_Quat(lua_State* L, int arg) { return static_cast<Quat*>(Lua_Test_Udata(L, arg, Quat_Metatable_Name)); }

// The T userdata at arg; anything else raises a Lua argument error with message.
template <class T>
T* Check_Udata(lua_State* L, int arg, const char* metatable_name, const char* message)
{
    T* p = static_cast<T*>(Lua_Test_Udata(L, arg, metatable_name));
    // luaL_argerror does not return, so the pointer handed back is not null.
    if (!p)
        luaL_argerror(L, arg, message);
    return p;
}

// The maths functions' own argument checks (their texts differ from the binding helpers').
Vec3 Arg_Vec3(lua_State* L, int arg) { return *Check_Udata<Vec3>(L, arg, Vec3_Metatable_Name, "Vec3 expected"); }
// Returned by value: what the function computes with is a copy, apart from the script's object.
Mtx44 Arg_Mtx44(lua_State* L, int arg) { return *Check_Udata<Mtx44>(L, arg, Mtx44_Metatable_Name, "Mtx44 expected"); }
Quat Arg_Quat(lua_State* L, int arg)
{
    return *Check_Udata<Quat>(L, arg, Quat_Metatable_Name, "Quat<float> expected");
}

// luaL_checknumber also takes a numeric string, so "2" works as 2 here, whereas Is_Number looks at
// the type alone and refuses it.
float Arg_Number(lua_State* L, int arg) { return static_cast<float>(luaL_checknumber(L, arg)); }

bool Is_Number(lua_State* L, int arg) { return lua_type(L, arg) == LUA_TNUMBER; }

// The returned 1 is the count of results that a Lua C function reports, so callers can return this
// directly.
int Push_Result(lua_State* L, const Vec3& v) { Lua_Push_Vec3(L, v); return 1; }
int Push_Result(lua_State* L, const Mtx44& m) { Lua_Push_Mtx44(L, m); return 1; }
int Push_Result(lua_State* L, const Quat& q) { Lua_Push_Quat(L, q); return 1; }

// ---- Vec3 ------------------------------------------------------------------------------------

int Vec3_Add(lua_State* L)
{
    Check_Arity(L, "Vec3_Add", 2);
    return Push_Result(L, Arg_Vec3(L, 1) + Arg_Vec3(L, 2));
}

int Vec3_Sub(lua_State* L)
{
    Check_Arity(L, "Vec3_Sub", 2);
    return Push_Result(L, Arg_Vec3(L, 1) - Arg_Vec3(L, 2));
}

int Vec3_Neg(lua_State* L)
{
    // Lua 5.1 passes the operand of a unary minus twice, hence two arguments; only the first is
    // used.
    Check_Arity(L, "Vec3_Neg", 2);
    return Push_Result(L, -Arg_Vec3(L, 1));
}

int Vec3_Mul(lua_State* L)
{
    Check_Arity(L, "Vec3_Mul", 2);
    // Both operands are tested because Lua also calls this for number * vector, with the number
    // first.
    const Vec3* a = Test_Vec3(L, 1);
    const Vec3* b = Test_Vec3(L, 2);
    if (a && Is_Number(L, 2))
        return Push_Result(L, *a * static_cast<float>(lua_tonumber(L, 2)));
    if (b && Is_Number(L, 1))
        return Push_Result(L, static_cast<float>(lua_tonumber(L, 1)) * *b);
    // A vector times a matrix has the vector on the left. Vector * vector matches no case and
    // raises; Dot and Cross cover those products.
    if (a) {
        if (const Mtx44* m = Test_Mtx44(L, 2))
            return Push_Result(L, *a * *m);
    }
    Lua_Raise(L, "Bad args for Vec3 mul. Try: Vec*Num, Num*Vec or Vec*Mtx.");
}

int Vec3_Eq(lua_State* L)
{
    Check_Arity(L, "Vec3_Eq", 2);
    const Vec3 d = Arg_Vec3(L, 1) - Arg_Vec3(L, 2);
    // Equal means closer than about 0.000316, the root of 1e-7: a gap of 0.0003 on one axis
    // squares to 9e-8 and passes, 0.0004 squares to 1.6e-7 and fails. A NaN component compares
    // unequal.
    lua_pushboolean(L, JQZ_ORVO::Length_Sq(d) < 1e-7f);
    return 1;
}

// The key as text (a number key becomes its decimal text, converted in place); null for other kinds.
const char* Key_Text(lua_State* L, int arg)
{
    const int type = lua_type(L, arg);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return nullptr;
    // The conversion changes this call's copy of the key, not the script's variable.
    return lua_tostring(L, arg);
}

// 0, 1 or 2 for a key that names a component by its first character, else -1.
int Component_Of(const char* key)
{
    // Only the first character counts. Key 1 arrives as "1" and gives 1, the y component; an empty
    // key starts with the terminator and gives -1.
    switch (key[0]) {
    case '0': case 'x': return 0;
    case '1': case 'y': return 1;
    case '2': case 'z': return 2;
    default: return -1;
    }
}

// Any index other than 0 and 1 selects z, so callers rule out -1 first.
float& Component(Vec3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

int Vec3_Len(lua_State* L)
{
    Check_Arity(L, "Vec3_Len", 1);
    lua_pushnumber(L, JQZ_ORVO::Length(Arg_Vec3(L, 1)));
    return 1;
}

int Vec3_Elems(lua_State* L)
{
    Check_Arity(L, "Vec3_Elems", 1);
    const Vec3 v = Arg_Vec3(L, 1);
    // Three separate results, for use as "local x, y, z = v:Elems()".
    lua_pushnumber(L, v.x);
    lua_pushnumber(L, v.y);
    lua_pushnumber(L, v.z);
    return 3;
}

int Vec3_Unit(lua_State* L)
{
    Check_Arity(L, "Vec3_Unit", 1);
    const Vec3 v = Arg_Vec3(L, 1);
    // An infinite or NaN component raises here; Vec3_Unit_Or_Zero goes on without this test.
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        Lua_Raise(L, "Error: Trying to unit a nonvalid vector (%f,%f,%f).", v.x, v.y, v.z);
    return Push_Result(L, JQZ_ORVO::Normalise(v));
}

int Vec3_Unit_Or_Zero(lua_State* L)
{
    Check_Arity(L, "Vec3_Unit_Or_Zero", 1);
    return Push_Result(L, JQZ_ORVO::Normalise(Arg_Vec3(L, 1)));
}

int Vec3_Cross(lua_State* L)
{
    Check_Arity(L, "Vec3_Cross", 2);
    return Push_Result(L, JQZ_ORVO::Cross(Arg_Vec3(L, 1), Arg_Vec3(L, 2)));
}

int Vec3_Dot(lua_State* L)
{
    Check_Arity(L, "Vec3_Dot", 2);
    lua_pushnumber(L, JQZ_ORVO::Dot(Arg_Vec3(L, 1), Arg_Vec3(L, 2)));
    return 1;
}

// Serves both v[key] and v(key), since __call points here too. Components are tried first, then
// methods.
int Vec3_Index(lua_State* L)
{
    Check_Arity(L, "Vec3_Index", 2);
    Vec3 v = Arg_Vec3(L, 1);
    const char* key = Key_Text(L, 2);
    if (!key)
        Lua_Raise(L, "Vec3[%s] is invalid.", luaL_typename(L, 2));
    const int i = Component_Of(key);
    // A method whose name begins with 0, 1, 2, x, y or z would be hidden by this test.
    if (i >= 0) {
        lua_pushnumber(L, Component(v, i));
        return 1;
    }
    static const luaL_Reg k_Methods[] = {
        {"Len", Vec3_Len}, {"Elems", Vec3_Elems}, {"Unit", Vec3_Unit},
        {"Unit_Or_Zero", Vec3_Unit_Or_Zero}, {"Cross", Vec3_Cross}, {"Dot", Vec3_Dot},
    };
    for (const luaL_Reg& method : k_Methods)
        if (std::strcmp(key, method.name) == 0) {
            // Hands out the bare function; in v:Len() the colon supplies the vector as its first
            // argument.
            lua_pushcfunction(L, method.func);
            return 1;
        }
    Lua_Raise(L, "Vec3[%s] is invalid.", key);
}

int Vec3_Assign(lua_State* L)
{
    Check_Arity(L, "Vec3_Assign", 3);
    // Works on the pointer, not on a copy, because the write has to reach the script's own object.
    // Every variable that refers to the same userdata sees the change.
    Vec3* v = Check_Udata<Vec3>(L, 1, Vec3_Metatable_Name, "Vec3 expected");
    const char* key = Key_Text(L, 2);
    if (!key)
        Lua_Raise(L, "Vec3[%s] is invalid.", luaL_typename(L, 2));
    const int i = Component_Of(key);
    if (i < 0)
        Lua_Raise(L, "Vec3[%s] is invalid.", key);
    Component(*v, i) = Arg_Number(L, 3);
    return 0;
}

// "%f" of a float takes at most 47 characters; the buffers below hold every component at that width.
int Vec3_To_String(lua_State* L)
{
    Check_Arity(L, "Vec3_To_String", 1);
    const Vec3 v = Arg_Vec3(L, 1);
    // Three components of 47 characters make 141; with 6 of punctuation and the terminator that is
    // 148 of the 152 bytes.
    char text[3 * 48 + 8];
    std::snprintf(text, sizeof text, "(%f, %f, %f)", v.x, v.y, v.z);
    lua_pushstring(L, text);
    return 1;
}

// ---- Mtx44 -----------------------------------------------------------------------------------

Mtx44 Scaled(const Mtx44& m, float s)
{
    Mtx44 r;
    // All 16 elements are scaled, the last row and column included.
    for (int i = 0; i < 16; ++i)
        r.m[i] = m.m[i] * s;
    return r;
}

int Mtx44_Mul(lua_State* L)
{
    Check_Arity(L, "Mtx44_Mul", 2);
    const Mtx44* a = Test_Mtx44(L, 1);
    const Mtx44* b = Test_Mtx44(L, 2);
    // Numbers are tried first, on either side. For two matrices the operand order is kept, as the
    // product depends on it.
    if (b && Is_Number(L, 1))
        return Push_Result(L, Scaled(*b, static_cast<float>(lua_tonumber(L, 1))));
    if (a && Is_Number(L, 2))
        return Push_Result(L, Scaled(*a, static_cast<float>(lua_tonumber(L, 2))));
    if (a && b)
        return Push_Result(L, *a * *b);
    if (b) {
        if (const Vec3* v = Test_Vec3(L, 1))
            return Push_Result(L, *v * *b);
    }
    Lua_Raise(L, "Bad args for Mtx44 mul. Try: Num*Mtx, Mtx*Num, Mtx*Mtx or Vec*Mtx.");
}

int Mtx44_Div(lua_State* L)
{
    Check_Arity(L, "Mtx44_Div", 2);
    // The matrix may stand on either side, and number_arg then names the other one. Its elements
    // are divided by the number in both cases, so 2 / m gives the same as m / 2.
    const Mtx44* m = Test_Mtx44(L, 1);
    int number_arg = 2;
    if (!m) {
        m = Test_Mtx44(L, 2);
        number_arg = 1;
    }
    if (!m)
        luaL_argerror(L, 1, "Mtx44 expected");
    const float d = Arg_Number(L, number_arg);
    Mtx44 r;
    for (int i = 0; i < 16; ++i)
        r.m[i] = m->m[i] / d;
    return Push_Result(L, r);
}

int Mtx44_Neg(lua_State* L)
{
    // Two arguments for the same reason as in Vec3_Neg.
    Check_Arity(L, "Mtx44_Neg", 2);
    const Mtx44 m = Arg_Mtx44(L, 1);
    Mtx44 r;
    for (int i = 0; i < 16; ++i)
        r.m[i] = -m.m[i];
    return Push_Result(L, r);
}

int Mtx44_Eq(lua_State* L)
{
    Check_Arity(L, "Mtx44_Eq", 2);
    lua_pushboolean(L, Arg_Mtx44(L, 1) == Arg_Mtx44(L, 2));
    return 1;
}

int Mtx44_Inv(lua_State* L)
{
    Check_Arity(L, "Mtx44_Inv", 1);
    return Push_Result(L, JQZ_ORVO::Mtx44_Inverse(Arg_Mtx44(L, 1)));
}

int Mtx44_To_Components(lua_State* L)
{
    Check_Arity(L, "Mtx44_To_Components", 1);
    Vec3 scale, translation;
    Quat rotation;
    JQZ_ORVO::Mtx44_Decompose(Arg_Mtx44(L, 1), scale, rotation, translation);
    // The push order is the result order: "local s, r, t = m:Get_SRT()" receives scale, rotation,
    // translation.
    Lua_Push_Vec3(L, scale);
    Lua_Push_Quat(L, rotation);
    Lua_Push_Vec3(L, translation);
    return 3;
}

// A number picks one of the 16 elements, counted from 0, so m[12] is the x of the translation.
// "Inv" and "Get_SRT" give the methods.
int Mtx44_1D_Index(lua_State* L)
{
    Check_Arity(L, "Mtx44_1D_Index", 2);
    const Mtx44 m = Arg_Mtx44(L, 1);
    if (Is_Number(L, 2)) {
        const int i = static_cast<int>(lua_tointeger(L, 2));
        if (i < 0 || i > 15)
            Lua_Raise(L, "Mtx44[%d] out of bounds.", i);
        lua_pushnumber(L, m.m[i]);
        return 1;
    }
    if (lua_type(L, 2) == LUA_TSTRING) {
        const char* key = lua_tostring(L, 2);
        if (std::strcmp(key, "Inv") == 0) {
            lua_pushcfunction(L, Mtx44_Inv);
            return 1;
        }
        if (std::strcmp(key, "Get_SRT") == 0) {
            lua_pushcfunction(L, Mtx44_To_Components);
            return 1;
        }
    }
    lua_pushvalue(L, 2); // any other key gives itself
    return 1;
}

// Called as m(r, c), with the matrix as the first argument and both indices counted from 0.
int Mtx44_2D_Index(lua_State* L)
{
    Check_Arity(L, "Mtx44_2D_Index", 3);
    const Mtx44 m = Arg_Mtx44(L, 1);
    const int r = static_cast<int>(luaL_checkinteger(L, 2));
    const int c = static_cast<int>(luaL_checkinteger(L, 3));
    if (r < 0 || r > 3 || c < 0 || c > 3)
        Lua_Raise(L, "Mtx44(%d,%d) out of bounds.", r, c);
    // Elements are stored row by row: m(3, 1) reads 4 * 3 + 1 = 13, the y of the translation.
    lua_pushnumber(L, m.m[4 * r + c]);
    return 1;
}

int Mtx44_To_String(lua_State* L)
{
    Check_Arity(L, "Mtx44_To_String", 1);
    const Mtx44 m = Arg_Mtx44(L, 1);
    const float* e = m.m;
    // Sixteen elements of 47 characters make 752; with 40 of punctuation and the terminator that
    // is 793 of the 816 bytes.
    char text[16 * 48 + 48];
    std::snprintf(text, sizeof text,
                  "([%f, %f, %f, %f], [%f, %f, %f, %f], [%f, %f, %f, %f], [%f, %f, %f, %f])",
                  e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8], e[9], e[10], e[11], e[12],
                  e[13], e[14], e[15]);
    lua_pushstring(L, text);
    return 1;
}

// ---- Quat ------------------------------------------------------------------------------------

int Quat_Add(lua_State* L)
{
    Check_Arity(L, "Quat_Add", 2);
    return Push_Result(L, Arg_Quat(L, 1) + Arg_Quat(L, 2));
}

int Quat_Neg(lua_State* L)
{
    // Two arguments for the same reason as in Vec3_Neg.
    Check_Arity(L, "Quat_Neg", 2);
    return Push_Result(L, -Arg_Quat(L, 1));
}

int Quat_Eq(lua_State* L)
{
    Check_Arity(L, "Quat_Eq", 2);
    lua_pushboolean(L, Arg_Quat(L, 1) == Arg_Quat(L, 2));
    return 1;
}

// Returns the angle in radians, then the axis. It expects a unit quaternion, whose w is the cosine
// of half the angle: w = 0.7071 gives 2 * 0.7854 = 1.5708, a quarter turn.
int Quat_Angle_Axis(lua_State* L)
{
    Check_Arity(L, "Lua_Quat_Angle_Axis", 1);
    const Quat q = Arg_Quat(L, 1);
    lua_pushnumber(L, 2.0f * std::acos(q.w));
    // One result from Push_Result plus the angle pushed before it makes two.
    return Push_Result(L, JQZ_ORVO::Normalise(Vec3{q.x, q.y, q.z})) + 1;
}

int Quat_1D_Index(lua_State* L)
{
    Check_Arity(L, "Quat_1D_Index", 2);
    const Quat q = Arg_Quat(L, 1);
    if (Is_Number(L, 2)) {
        const int i = static_cast<int>(lua_tointeger(L, 2));
        if (i < 0 || i > 3)
            Lua_Raise(L, "Quat[%d] out of bounds.", i);
        // Fixes the script's index order as x, y, z, w, so q[3] is w.
        const float c[4] = {q.x, q.y, q.z, q.w};
        lua_pushnumber(L, c[i]);
        return 1;
    }
    if (lua_type(L, 2) == LUA_TSTRING && std::strcmp(lua_tostring(L, 2), "Get_Angle_Axis") == 0) {
        lua_pushcfunction(L, Quat_Angle_Axis);
        return 1;
    }
    lua_pushvalue(L, 2); // any other key gives itself
    return 1;
}

int Quat_To_String(lua_State* L)
{
    Check_Arity(L, "Quat_To_String", 1);
    const Quat q = Arg_Quat(L, 1);
    // Four components of 47 characters make 188; with 9 of punctuation and the terminator that is
    // 198 of the 208 bytes.
    char text[4 * 48 + 16];
    std::snprintf(text, sizeof text, "(%f, %f, %f | %f)", q.x, q.y, q.z, q.w);
    lua_pushstring(L, text);
    return 1;
}

// ---- Metatables ------------------------------------------------------------------------------

const luaL_Reg k_Vec3_Meta[] = {
    {"__add", Vec3_Add}, {"__sub", Vec3_Sub}, {"__unm", Vec3_Neg}, {"__mul", Vec3_Mul},
    {"__eq", Vec3_Eq}, {"__index", Vec3_Index}, {"__newindex", Vec3_Assign},
    {"__call", Vec3_Index}, {"__tostring", Vec3_To_String}, {nullptr, nullptr},
};

// With no __newindex, assigning to an element from a script is a Lua error: matrices are read-only
// there, unlike vectors.
const luaL_Reg k_Mtx44_Meta[] = {
    {"__mul", Mtx44_Mul}, {"__div", Mtx44_Div}, {"__unm", Mtx44_Neg}, {"__eq", Mtx44_Eq},
    {"__index", Mtx44_1D_Index}, {"__call", Mtx44_2D_Index}, {"__tostring", Mtx44_To_String},
    {nullptr, nullptr},
};

// Read-only for scripts as well. The null pair ends the list for luaL_register.
const luaL_Reg k_Quat_Meta[] = {
    {"__add", Quat_Add}, {"__unm", Quat_Neg}, {"__eq", Quat_Eq}, {"__tostring", Quat_To_String},
    {"__index", Quat_1D_Index}, {nullptr, nullptr},
};

// Pushes a new userdata of size bytes copied from data, with the named metatable (made and
// filled on first use).
// The registry is read and written raw, and an entry that is no table (a script can reach the
// registry through the debug library) is made anew: a metatable must be a table.
void Push_Udata(lua_State* L, const void* data, size_t size, const char* metatable, const luaL_Reg* methods)
{
    void* block = lua_newuserdata(L, size);
    // A byte copy, so the type has to be trivially copyable. The data may lie inside another
    // userdata, as long as that one stays on the stack meanwhile.
    std::memcpy(block, data, size);
    lua_pushstring(L, metatable);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        // With a null library name luaL_register fills the table on top of the stack.
        luaL_register(L, nullptr, methods);
        lua_pushstring(L, metatable);
        // The store pops the name and this second reference, which leaves the table on top for
        // lua_setmetatable.
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_setmetatable(L, -2);
}

// ---- Global functions ------------------------------------------------------------------------

int Lua_Mtx44(lua_State* L)
{
    const int n = lua_gettop(L);
    if (n == 0)
        return Push_Result(L, Mtx44::Identity());
    // One argument is copied, turned into a rotation or turned into a translation, by its type.
    // Copying matters because plain assignment in Lua only shares the userdata.
    if (n == 1) {
        if (const Mtx44* m = Test_Mtx44(L, 1))
            return Push_Result(L, *m);
        if (const Quat* q = Test_Quat(L, 1))
            return Push_Result(L, JQZ_ORVO::Mtx44_From_Quat(*q));
        if (const Vec3* v = Test_Vec3(L, 1))
            return Push_Result(L, JQZ_ORVO::Mtx44_Translation(*v));
    }
    if (n == 16) {
        Mtx44 m;
        bool all_numbers = true;
        // The loop stops after the first argument that is not a number; the partly filled matrix
        // is then dropped and the error below is raised.
        for (int i = 0; i < 16 && all_numbers; ++i) {
            all_numbers = Is_Number(L, i + 1);
            m.m[i] = static_cast<float>(lua_tonumber(L, i + 1));
        }
        if (all_numbers)
            return Push_Result(L, m);
    }
    Lua_Raise(L, "Invalid constructor args. Use: Mtx44(), Mtx44(Mtx44), Mtx44(Quat), Mtx44(Vec3) or Mtx44(<16 floats>).");
}

int Lua_Vec3(lua_State* L)
{
    const int n = lua_gettop(L);
    if (n == 0)
        return Push_Result(L, Vec3{0.0f, 0.0f, 0.0f});
    if (n == 1) {
        // Nil gets a message of its own, apart from the general list of accepted forms.
        if (lua_isnil(L, 1))
            Lua_Raise(L, "Vec3(nil) called.");
        if (const Vec3* v = Test_Vec3(L, 1))
            return Push_Result(L, *v);
        // Elements 12 to 14 are the start of the fourth row, where the translation is kept.
        if (const Mtx44* m = Test_Mtx44(L, 1))
            return Push_Result(L, Vec3{m->m[12], m->m[13], m->m[14]});
        // A single number fills all three components: Vec3(2) is (2, 2, 2).
        if (Is_Number(L, 1)) {
            const float s = static_cast<float>(lua_tonumber(L, 1));
            return Push_Result(L, Vec3{s, s, s});
        }
    }
    if (n == 3 && Is_Number(L, 1) && Is_Number(L, 2) && Is_Number(L, 3))
        return Push_Result(L, Vec3{static_cast<float>(lua_tonumber(L, 1)), static_cast<float>(lua_tonumber(L, 2)),
                                   static_cast<float>(lua_tonumber(L, 3))});
    Lua_Raise(L, "Invalid constructor args. Use: Vec3(), Vec3(Vec3), Vec3(Mtx44), Vec3(num) or Vec3(<3 x num>).");
}

int Lua_Rot_X(lua_State* L)
{
    Check_Arity(L, "Lua_Rot_X", 1);
    return Push_Result(L, JQZ_ORVO::Mtx44_Rot_X(Arg_Number(L, 1)));
}

int Lua_Rot_Y(lua_State* L)
{
    Check_Arity(L, "Lua_Rot_Y", 1);
    return Push_Result(L, JQZ_ORVO::Mtx44_Rot_Y(Arg_Number(L, 1)));
}

int Lua_Rot_Z(lua_State* L)
{
    Check_Arity(L, "Lua_Rot_Z", 1);
    return Push_Result(L, JQZ_ORVO::Mtx44_Rot_Z(Arg_Number(L, 1)));
}

int Lua_Rot_Around(lua_State* L)
{
    Check_Arity(L, "Lua_Rot_Around", 2);
    const Vec3 axis = JQZ_ORVO::Normalise(Arg_Vec3(L, 1));
    // A quaternion holds the sine and cosine of half the angle, given in radians. A quarter turn
    // about z has half = 0.7854 and becomes (0, 0, 0.7071, 0.7071).
    const float half = Arg_Number(L, 2) * 0.5f;
    const float s = std::sin(half);
    const Quat q = JQZ_ORVO::Normalise(Quat{axis.x * s, axis.y * s, axis.z * s, std::cos(half)});
    return Push_Result(L, JQZ_ORVO::Mtx44_From_Quat(q));
}

int Lua_Scale(lua_State* L)
{
    Check_Arity(L, "Lua_Scale", 1);
    // One number scales the three axes alike; anything else has to be a Vec3.
    if (Is_Number(L, 1)) {
        const float s = static_cast<float>(lua_tonumber(L, 1));
        return Push_Result(L, JQZ_ORVO::Mtx44_Scale(Vec3{s, s, s}));
    }
    return Push_Result(L, JQZ_ORVO::Mtx44_Scale(Arg_Vec3(L, 1)));
}

int Lua_Translation(lua_State* L)
{
    const int n = lua_gettop(L);
    if (n == 1)
        return Push_Result(L, JQZ_ORVO::Mtx44_Translation(Arg_Vec3(L, 1)));
    // Three separate numbers stand for the components of one vector. Two arguments fit neither
    // form and raise.
    if (n == 3)
        return Push_Result(L, JQZ_ORVO::Mtx44_Translation(Vec3{Arg_Number(L, 1), Arg_Number(L, 2), Arg_Number(L, 3)}));
    Lua_Raise(L, "Kolva function 'Lua_Translation' expects 1 or 3 args, got %d.", n);
}

int Lua_Look_At(lua_State* L)
{
    Check_Arity(L, "Lua_Look_At", 3);
    return Push_Result(L, Make_Look_At(Arg_Vec3(L, 1), Arg_Vec3(L, 2), Arg_Vec3(L, 3)));
}

// Takes the caller's name so that an arity error names the function the script called. Row 3
// starts at element 12 and is the translation, which is how Lua_Mtx_Origin shares this code.
int Axis_Of(lua_State* L, const char* name, int row)
{
    Check_Arity(L, name, 1);
    const Mtx44 m = Arg_Mtx44(L, 1);
    return Push_Result(L, Vec3{m.m[4 * row], m.m[4 * row + 1], m.m[4 * row + 2]});
}

int Lua_Mtx_X_Axis(lua_State* L) { return Axis_Of(L, "Lua_Mtx_X_Axis", 0); }
int Lua_Mtx_Y_Axis(lua_State* L) { return Axis_Of(L, "Lua_Mtx_Y_Axis", 1); }
int Lua_Mtx_Z_Axis(lua_State* L) { return Axis_Of(L, "Lua_Mtx_Z_Axis", 2); }
int Lua_Mtx_Origin(lua_State* L) { return Axis_Of(L, "Lua_Mtx_Origin", 3); }

int Lua_Deg2Rad(lua_State* L)
{
    Check_Arity(L, "Lua_Deg2Rad", 1);
    lua_pushnumber(L, Arg_Number(L, 1) * k_Pi / 180.0f);
    return 1;
}

int Lua_Rad2Deg(lua_State* L)
{
    Check_Arity(L, "Lua_Rad2Deg", 1);
    lua_pushnumber(L, Arg_Number(L, 1) * 180.0f / k_Pi);
    return 1;
}

// Needs no null pair at the end, because Register_Script_Math walks it as an array and not through
// luaL_register.
const luaL_Reg k_Globals[] = {
    {"Mtx44", Lua_Mtx44}, {"Vec3", Lua_Vec3}, {"Rot_X", Lua_Rot_X}, {"Rot_Y", Lua_Rot_Y},
    {"Rot_Z", Lua_Rot_Z}, {"Rot_Around", Lua_Rot_Around}, {"Scale", Lua_Scale},
    {"Translation", Lua_Translation}, {"Look_At", Lua_Look_At}, {"Mtx_X_Axis", Lua_Mtx_X_Axis},
    {"Mtx_Y_Axis", Lua_Mtx_Y_Axis}, {"Mtx_Z_Axis", Lua_Mtx_Z_Axis}, {"Mtx_Origin", Lua_Mtx_Origin},
    {"Deg2Rad", Lua_Deg2Rad}, {"Rad2Deg", Lua_Rad2Deg},
};

} // namespace

void Lua_Push_Vec3(lua_State* state, const Vec3& v)
{
    // The name passed here has to be the one Lua_Test_Udata is asked for, since it keys the
    // metatable in the registry.
    Push_Udata(state, &v, sizeof v, Vec3_Metatable_Name, k_Vec3_Meta);
}

void Lua_Push_Mtx44(lua_State* state, const Mtx44& m)
{
    Push_Udata(state, &m, sizeof m, Mtx44_Metatable_Name, k_Mtx44_Meta);
}

void Lua_Push_Quat(lua_State* state, const Quat& q)
{
    Push_Udata(state, &q, sizeof q, Quat_Metatable_Name, k_Quat_Meta);
}

Vec3 Lua_Check_Vec3(lua_State* state, int arg)
{
    // Returns a copy, so the result stays valid after the userdata is collected.
    return *Check_Udata<Vec3>(state, arg, Vec3_Metatable_Name, "vec3_mt expected");
}

Mtx44 Lua_Check_Mtx44(lua_State* state, int arg)
{
    return *Check_Udata<Mtx44>(state, arg, Mtx44_Metatable_Name, "mtx44_mt expected");
}

// A userdata smaller than the type its metatable names is refused: through the debug library a
// script can give any userdata any metatable, or swap the registry's metatables.
void* Lua_Test_Udata(lua_State* state, int arg, const char* metatable_name)
{
    // Light userdata has another type tag and is refused at once. lua_getmetatable pushes nothing
    // when there is no metatable, so this early return leaves the stack level.
    if (lua_type(state, arg) != LUA_TUSERDATA || !lua_getmetatable(state, arg))
        return nullptr;
    lua_pushstring(state, metatable_name);
    lua_rawget(state, LUA_REGISTRYINDEX);
    // Identity decides: the value's metatable has to be the very table stored under the name. A
    // missing entry is nil and does not match.
    const bool same = lua_rawequal(state, -1, -2) != 0;
    lua_pop(state, 2);
    if (!same)
        return nullptr;
    // A name not listed here keeps 0 and passes at any size, so a new type needs its own line
    // below.
    size_t needed = 0;
    if (std::strcmp(metatable_name, Vec3_Metatable_Name) == 0)
        needed = sizeof(Vec3);
    else if (std::strcmp(metatable_name, Mtx44_Metatable_Name) == 0)
        needed = sizeof(Mtx44);
    else if (std::strcmp(metatable_name, Quat_Metatable_Name) == 0)
        needed = sizeof(Quat);
    return lua_objlen(state, arg) >= needed ? lua_touserdata(state, arg) : nullptr;
}

void Register_Script_Math(lua_State* state)
{
    // Sets only the builders; the metatables are made by Push_Udata when the first value of each
    // type is pushed.
    for (const luaL_Reg& global : k_Globals) {
        lua_pushcfunction(state, global.func);
        lua_setfield(state, LUA_GLOBALSINDEX, global.name);
    }
}

// Builds the placement of an object that sits at eye with its z axis towards the target, not the
// inverse of that matrix. With eye at the origin, target on +z and up along y, the result is the
// identity.
Mtx44 Make_Look_At(const Vec3& eye, const Vec3& target_in, const Vec3& up_in)
{
    Vec3 target = target_in;
    Vec3 forward = JQZ_ORVO::Normalise(target - eye);
    // A normalised direction has length 1, so one this short means there was no usable direction.
    // The target is shifted by a tiny uneven offset, mostly along x, and the direction is taken
    // again.
    if (JQZ_ORVO::Length_Sq(forward) < 1e-7f) {
        target += Vec3{1.1e-5f, 2.2e-6f, 3.3e-7f};
        forward = JQZ_ORVO::Normalise(target - eye);
    }
    Vec3 up = JQZ_ORVO::Normalise(up_in);
    const Vec3 k_Axes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    // The cross product vanishes when up is zero or within about 0.02 degrees of the line of
    // forward. The axes are then tried in turn: with up and forward both along x, the x axis fails
    // again and y is kept.
    for (int i = 0; i < 3 && JQZ_ORVO::Length_Sq(JQZ_ORVO::Cross(up, forward)) < 1e-7f; ++i)
        up = k_Axes[i];

    const Vec3 right = JQZ_ORVO::Normalise(JQZ_ORVO::Cross(up, forward));
    // The given up need not be at right angles to forward, so it is derived again from the other
    // two axes.
    const Vec3 true_up = JQZ_ORVO::Normalise(JQZ_ORVO::Cross(forward, right));
    Mtx44 r = Mtx44::Identity();
    const Vec3 rows[4] = {right, true_up, forward, eye};
    // Fills three elements in each row; the fourth keeps its identity value of 0, 0, 0 and 1.
    for (int i = 0; i < 4; ++i) {
        r.m[4 * i] = rows[i].x;
        r.m[4 * i + 1] = rows[i].y;
        r.m[4 * i + 2] = rows[i].z;
    }
    return r;
}

} // namespace JQZ_Ombrelite_Jul_2007

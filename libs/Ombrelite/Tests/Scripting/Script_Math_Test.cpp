// The script maths types seen from Lua: constructors, operators, indexing, texts and errors.
#include "Script_Test_Support.h"

#include <gmock/gmock.h>

namespace {

using Script_Test::Test_Instance;
using ::testing::HasSubstr;

class Script_Math : public ::testing::Test {
protected:
    // The empty script is started so that the maths types and functions are registered before a
    // chunk uses them.
    void SetUp() override { ASSERT_TRUE(m_instance.Start("")); }
    Test_Instance m_instance;
};

// A Lua chunk and its expected text. Values compares the whole text, while the error and metatable
// tests look for it as a part of the result.
struct Value_Case {
    const char* chunk;
    const char* expected;
};

// Vectors are rows and stand to the left of a matrix, so a product applies its factors from left
// to right: Scale(2) * Translation(1, 2, 3) scales first and leaves the offset at 1, 2, 3. The
// offset sits in the last row, at (3, 0) to (3, 2), or 12 to 14 with a single index. With this
// layout Rot_Z by 90 degrees turns the x axis to -y, and the sines at Rot_X[6] and Rot_Y[8] are
// negative.
TEST_F(Script_Math, Values)
{
    // Equality allows a small difference: vectors 0.0001 apart are equal, 0.001 apart are not. A
    // vector key is judged by its first character, so xylophone reads x, and 10 starts with '1'
    // and reads component 1, which is y. Unknown names on matrices and quaternions come back as
    // the key itself, where a vector raises an error. Elems returns three separate numbers: 1 + 2
    // * 10 + 3 * 100 = 321.
    const Value_Case cases[] = {
        // constructors
        {"return tostring(Vec3())", "(0.000000, 0.000000, 0.000000)"},
        {"return tostring(Vec3(1, 2, 3))", "(1.000000, 2.000000, 3.000000)"},
        {"return tostring(Vec3(2))", "(2.000000, 2.000000, 2.000000)"},
        {"return tostring(Vec3(Vec3(4, 5, 6)))", "(4.000000, 5.000000, 6.000000)"},
        {"return tostring(Vec3(Translation(7, 8, 9)))", "(7.000000, 8.000000, 9.000000)"},
        {"return tostring(Mtx44())",
         "([1.000000, 0.000000, 0.000000, 0.000000], [0.000000, 1.000000, 0.000000, 0.000000], "
         "[0.000000, 0.000000, 1.000000, 0.000000], [0.000000, 0.000000, 0.000000, 1.000000])"},
        {"return Mtx44(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16)[4]", "5.00000000000000"},
        {"return Mtx44(Vec3(1, 2, 3)) == Translation(Vec3(1, 2, 3))", "true"},
        {"local m = Rot_X(0.5) return Mtx44(m) == m", "true"},
        {"local _, q = Rot_Z(0.5):Get_SRT() return Vec3(1, 2, 3) * Mtx44(q) == Vec3(1, 2, 3) * Rot_Z(0.5)", "true"},
        // arithmetic
        {"return tostring(Vec3(1, 2, 3) + Vec3(1, 1, 1))", "(2.000000, 3.000000, 4.000000)"},
        {"return tostring(Vec3(1, 2, 3) - Vec3(1, 1, 1))", "(0.000000, 1.000000, 2.000000)"},
        {"return tostring(-Vec3(1, 2, 3))", "(-1.000000, -2.000000, -3.000000)"},
        {"return tostring(Vec3(1, 2, 3) * 2)", "(2.000000, 4.000000, 6.000000)"},
        {"return tostring(2 * Vec3(1, 2, 3))", "(2.000000, 4.000000, 6.000000)"},
        {"return tostring(Vec3(1, 2, 3) * Translation(10, 0, 0))", "(11.000000, 2.000000, 3.000000)"},
        {"return Vec3(1, 0, 0) * Rot_Z(Deg2Rad(90)) == Vec3(0, -1, 0)", "true"},
        {"return Vec3(0, 0, 0) == Vec3(0.0001, 0, 0)", "true"},
        {"return Vec3(0, 0, 0) == Vec3(0.001, 0, 0)", "false"},
        {"return (Scale(2) * Translation(1, 2, 3))(3, 0)", "1.00000000000000"},
        {"return Scale(2) * Translation(1, 2, 3) == Mtx44(2,0,0,0, 0,2,0,0, 0,0,2,0, 1,2,3,1)", "true"},
        {"local m = Rot_Y(0.3) return 2 / m == m / 2", "true"},
        {"return 2 * Scale(3) == Scale(3) * 2", "true"},
        {"return (-Scale(3))[0]", "-3.00000000000000"},
        {"return Translation(1, 2, 3):Inv() == Translation(-1, -2, -3)", "true"},
        {"local s, r, t = (Scale(2) * Translation(1, 2, 3)):Get_SRT() return tostring(s) .. tostring(r) .. tostring(t)",
         "(2.000000, 2.000000, 2.000000)(0.000000, 0.000000, 0.000000 | 1.000000)(1.000000, 2.000000, 3.000000)"},
        // indexing: the first character of the key decides
        {"local v = Vec3(1, 2, 3) return v[0] + v.x + v.xylophone + v('x') + v(0)", "5.00000000000000"},
        {"local v = Vec3(1, 2, 3) return v[1] .. ' ' .. v.z .. ' ' .. v[10]",
         "2.00000000000000 3.00000000000000 2.00000000000000"},
        {"local v = Vec3(1, 2, 3) v.x = 5 v[1] = 6 v.zed = 7 return tostring(v)", "(5.000000, 6.000000, 7.000000)"},
        {"local a = Vec3(1, 2, 3) local b = Vec3(a) b.x = 9 return a.x", "1.00000000000000"},
        {"return Vec3(3, 4, 0):Len()", "5.00000000000000"},
        {"local x, y, z = Vec3(1, 2, 3):Elems() return x + y * 10 + z * 100", "321.00000000000000"},
        {"return tostring(Vec3(0, 3, 4):Unit())", "(0.000000, 0.600000, 0.800000)"},
        {"return tostring(Vec3(0, 0, 0):Unit_Or_Zero())", "(0.000000, 0.000000, 0.000000)"},
        {"return tostring(Vec3(1, 0, 0):Cross(Vec3(0, 1, 0)))", "(0.000000, 0.000000, 1.000000)"},
        {"return Vec3(1, 2, 3):Dot(Vec3(4, 5, 6))", "32.00000000000000"},
        {"return Translation(1, 2, 3)(3, 3)", "1.00000000000000"},
        {"return Mtx44(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16)(3, 3)", "16.00000000000000"},
        {"return Mtx44().Unknown_Key", "Unknown_Key"},
        {"local _, q = Mtx44():Get_SRT() return q[3] .. ' ' .. q.Other", "1.00000000000000 Other"},
        {"local _, q = Mtx44():Get_SRT() return -q == q", "false"},
        {"local _, q = Mtx44():Get_SRT() return tostring(q + q)", "(0.000000, 0.000000, 0.000000 | 2.000000)"},
        {"local _, q = Rot_Around(Vec3(0, 0, 2), 1):Get_SRT() local a, axis = q:Get_Angle_Axis() "
         "return string.format('%.4f %.4f', a, math.abs(axis.z))", "1.0000 1.0000"},
        // builders
        {"return Rot_Around(Vec3(0, 0, 1), 0.7) == Rot_Z(0.7)", "true"},
        {"return tostring(Mtx_X_Axis(Scale(Vec3(2, 3, 4))) + Mtx_Y_Axis(Scale(Vec3(2, 3, 4))) + Mtx_Z_Axis(Scale(Vec3(2, 3, 4))))",
         "(2.000000, 3.000000, 4.000000)"},
        {"return tostring(Mtx_Origin(Translation(Vec3(5, 6, 7))))", "(5.000000, 6.000000, 7.000000)"},
        {"return Rot_X(0.25)[6] == -math.sin(0.25) and Rot_Y(0.25)[8] == -math.sin(0.25)", "true"},
        {"return string.format('%.4f %.4f', Deg2Rad(180), Rad2Deg(3.1415927))", "3.1416 180.0000"},
        {"return Look_At(Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(0, 1, 0)) == Mtx44()", "true"},
        {"return tostring(Mtx_Origin(Look_At(Vec3(1, 2, 3), Vec3(1, 2, 3), Vec3(0, 1, 0))))",
         "(1.000000, 2.000000, 3.000000)"},
        {"return Look_At(Vec3(0, 0, 0), Vec3(0, 5, 0), Vec3(0, 1, 0))[0] == Look_At(Vec3(0, 0, 0), Vec3(0, 5, 0), Vec3(0, 1, 0))[0]", "true"},
        // metatables live in the registry under their names
        {"local r = debug.getregistry() return getmetatable(Vec3()) == r.vec3_mt and getmetatable(Mtx44()) == r.mtx44_mt "
         "and select(2, Mtx44():Get_SRT()) ~= nil and getmetatable(select(2, Mtx44():Get_SRT())) == r.quat_mt", "true"},
    };
    // The Look_At case with the view direction along the up vector compares an element with
    // itself: a NaN is not equal to itself, so the case passes only if the element is a real
    // number. When eye and target coincide, the origin must still be the eye.
    for (const Value_Case& c : cases)
        EXPECT_EQ(m_instance.Eval(c.chunk), c.expected) << c.chunk;
}

TEST_F(Script_Math, Errors)
{
    // Vector times vector is refused, since Dot and Cross are the products on offer, and so is a
    // matrix to the left of a vector. Single indices run from 0 to 15 for a matrix and 0 to 3 for
    // a quaternion, row and column from 0 to 3. Unit refuses a vector with an infinite component.
    // Some messages name the function with a Lua_ prefix that scripts do not use, so a change to
    // those names shows up here.
    const Value_Case cases[] = {
        {"return Vec3(nil)", "Vec3(nil) called."},
        {"return Vec3('a')", "Invalid constructor args. Use: Vec3(), Vec3(Vec3), Vec3(Mtx44), Vec3(num) or Vec3(<3 x num>)."},
        {"return Vec3(1, 2)", "Invalid constructor args. Use: Vec3()"},
        {"return Mtx44(1, 2)", "Invalid constructor args. Use: Mtx44(), Mtx44(Mtx44), Mtx44(Quat), Mtx44(Vec3) or Mtx44(<16 floats>)."},
        {"return Mtx44(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 'x')", "Invalid constructor args. Use: Mtx44()"},
        {"return Deg2Rad(1, 2)", "Kolva function 'Lua_Deg2Rad' expects 1 args, got 2."},
        {"return Look_At(Vec3(), Vec3())", "Kolva function 'Lua_Look_At' expects 3 args, got 2."},
        {"return Translation(1, 2)", "Kolva function 'Lua_Translation' expects 1 or 3 args, got 2."},
        {"return Rot_Around(1, 2)", "(Vec3 expected)"},
        {"return Mtx_Origin(Vec3())", "(Mtx44 expected)"},
        {"return Vec3(1, 2, 3) + 1", "(Vec3 expected)"},
        {"return Vec3(1, 2, 3) * Vec3(1, 2, 3)", "Bad args for Vec3 mul. Try: Vec*Num, Num*Vec or Vec*Mtx."},
        {"return Mtx44() * Vec3(1, 2, 3)", "Bad args for Mtx44 mul. Try: Num*Mtx, Mtx*Num, Mtx*Mtx or Vec*Mtx."},
        {"return Mtx44() * 'x'", "Bad args for Mtx44 mul."},
        {"return Vec3().w", "Vec3[w] is invalid."},
        {"return Vec3()[{}]", "Vec3[table] is invalid."},
        {"local v = Vec3() v.w = 1", "Vec3[w] is invalid."},
        {"local v = Vec3() v.x = 'a'", "number expected"},
        {"return Vec3(1 / 0, 0, 0):Unit()", "Error: Trying to unit a nonvalid vector (inf,0.000000,0.000000)."},
        {"return Mtx44()[16]", "Mtx44[16] out of bounds."},
        {"return Mtx44()[-1]", "Mtx44[-1] out of bounds."},
        {"return Mtx44()(4, 0)", "Mtx44(4,0) out of bounds."},
        {"local _, q = Mtx44():Get_SRT() return q[4]", "Quat[4] out of bounds."},
        {"local _, q = Mtx44():Get_SRT() return q + 1", "(Quat<float> expected)"},
    };
    for (const Value_Case& c : cases) {
        const std::string result = m_instance.Eval(c.chunk);
        // Without this check, a chunk that returned the expected words as an ordinary value would
        // pass too.
        EXPECT_THAT(result, HasSubstr("error: ")) << c.chunk;
        EXPECT_THAT(result, HasSubstr(c.expected)) << c.chunk;
    }
}

// "%f" of the largest floats is 47 characters per component; the texts hold them whole.
TEST_F(Script_Math, Texts_Of_Huge_Components_Are_Whole)
{
    // Sign, 39 digits, point and 6 decimals. A vector's text is then 3 * 47 characters plus 4 for
    // the separators and 2 for the brackets, 147 in all.
    const std::string big = "-340282346638528859811704183484516925440.000000";
    EXPECT_EQ(m_instance.Eval("local b = -3.4028235e38 return tostring(Vec3(b, b, b))"),
              "(" + big + ", " + big + ", " + big + ")");
    // A row takes 4 * 47 + 6 + 2 = 196 characters and the whole matrix 4 * 196 + 6 + 2 = 792, so a
    // text buffer sized for everyday values would cut it short.
    std::string row = "[" + big + ", " + big + ", " + big + ", " + big + "]";
    EXPECT_EQ(m_instance.Eval("local t = {} for i = 1, 16 do t[i] = -3.4028235e38 end return tostring(Mtx44(unpack(t)))"),
              "(" + row + ", " + row + ", " + row + ", " + row + ")");

    lua_State* L = m_instance.Get_Lua_State();
    const float b = -3.4028235e38f;
    // The quaternion is pushed from the host with exact components; lua_setglobal then takes it
    // off the stack and makes it visible to the chunk as q. Its text is 197 characters long, as
    // its last separator is one longer.
    JQZ_Ombrelite_Jul_2007::Lua_Push_Quat(L, JQZ_ORVO::Quat{b, b, b, b});
    lua_setglobal(L, "q");
    EXPECT_EQ(m_instance.Eval("return tostring(q)"), "(" + big + ", " + big + ", " + big + " | " + big + ")");
}

int Check_Both(lua_State* L)
{
    // A failed check raises a Lua error and does not return, so the second check runs only when
    // argument 1 was a vector. That is why two matrices complain about vec3_mt and two vectors
    // about mtx44_mt.
    JQZ_Ombrelite_Jul_2007::Lua_Check_Vec3(L, 1);
    JQZ_Ombrelite_Jul_2007::Lua_Check_Mtx44(L, 2);
    return 0;
}

TEST_F(Script_Math, Binding_Helpers_Check_Their_Kind)
{
    using namespace JQZ_Ombrelite_Jul_2007;
    m_instance.Register_C_Function("check_both", Check_Both);
    EXPECT_THAT(m_instance.Eval("check_both(Mtx44(), Mtx44())"), HasSubstr("to 'check_both' (vec3_mt expected)"));
    EXPECT_THAT(m_instance.Eval("check_both(Vec3(), Vec3())"), HasSubstr("to 'check_both' (mtx44_mt expected)"));
    // Check_Both returns no results, so Eval's single result is nil.
    EXPECT_EQ(m_instance.Eval("return check_both(Vec3(), Mtx44())"), "nil");
    // A table posing with the same metatable is no userdata.
    EXPECT_THAT(m_instance.Eval("return check_both(setmetatable({}, getmetatable(Vec3())), Mtx44())"),
                HasSubstr("vec3_mt expected"));

    lua_State* L = m_instance.Get_Lua_State();
    Lua_Push_Quat(L, JQZ_ORVO::Quat{1, 2, 3, 4});
    // Unlike the Check functions, this one answers a mismatch with null and raises nothing, which
    // matters here because no protected call surrounds the test code.
    EXPECT_EQ(Lua_Test_Udata(L, -1, Vec3_Metatable_Name), nullptr);
    // The pointer leads into memory owned by Lua, so it is used while the value is still on the
    // stack and not after the pop below.
    auto* q = static_cast<JQZ_ORVO::Quat*>(Lua_Test_Udata(L, -1, Quat_Metatable_Name));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->w, 4.0f);
    lua_pop(L, 1);
}

// The debug library reaches the registry and every metatable: a userdata that is too small for
// the type its metatable names is refused, and a registry entry that is no table is made anew.
TEST_F(Script_Math, Metatables_Moved_By_The_Debug_Library_Stay_Safe)
{
    // In the first two cases a vector carries the metatable registered for matrices, but holds
    // three floats where a matrix needs sixteen. The size check therefore rejects it, and Mtx44
    // treats it as an offset; the new matrix then prints through the vector's metatable, which
    // shows the first three floats of its first row: 1, 0, 0. newproxy makes a userdata with no
    // room at all, so reading or writing components through it would run past its memory.
    const Value_Case cases[] = {
        {"debug.getregistry().mtx44_mt = getmetatable(Vec3()) return select(2, pcall(Mtx_Origin, Vec3(1, 2, 3)))",
         "(Mtx44 expected)"},
        // the vector is no matrix any more, so it builds a translation (shown through vec3_mt)
        {"debug.getregistry().mtx44_mt = getmetatable(Vec3()) return tostring(Mtx44(Vec3(1, 2, 3)))",
         "(1.000000, 0.000000, 0.000000)"},
        {"local u = newproxy() debug.setmetatable(u, getmetatable(Vec3())) return select(2, pcall(function() u.x = 5 end))",
         "(Vec3 expected)"},
        {"local u = newproxy() debug.setmetatable(u, getmetatable(Mtx44())) return select(2, pcall(tostring, u))",
         "(Mtx44 expected)"},
        {"debug.getregistry().quat_mt = 5 local _, q = Mtx44():Get_SRT() return tostring(q)",
         "(0.000000, 0.000000, 0.000000 | 1.000000)"},
        {"debug.getregistry().vec3_mt = nil return tostring(Vec3(1, 2, 3) + Vec3(1, 1, 1))", "(2.000000, 3.000000, 4.000000)"},
    };
    for (const Value_Case& c : cases) {
        // Each chunk changes the registry or a metatable, so every case begins with its own Start
        // and does not build on the changes of the one before.
        ASSERT_TRUE(m_instance.Start(""));
        EXPECT_THAT(m_instance.Eval(c.chunk), HasSubstr(c.expected)) << c.chunk;
    }
}

} // namespace

// Entities created from scripts: their bound classes, usage texts, argument checks, attributes,
// path points, and objects kept after their entity is gone or forged by a script.
#include "Bindings_Test_Support.h"

#include "Game/Entities/Actors/Obj_Mover.h"

#include <cstring>

using namespace JQZ_ORVO;
using namespace Bindings_Test;

namespace {

// Runs Lua chunks that create entities through ENTITY_create and then checks both what the script
// sees and what changed in the C++ entity. SetUp registers a small set of definition names; a test
// creates objects from them, keeps them in Lua globals, and reaches the entity behind them through
// m_entities. Push runs a chunk and gives back its error text, empty on success, while Eval gives
// an expression's value or error as text. Removal takes two steps, Kill and then Dispatch, and the
// test of removed entities depends on that order.
class Lua_Entity_Classes_Test : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // A definition is entered twice: the factory maps its id to an entity type, and the
        // services list it as known. The type numbers also serve the lookups below, which pass 53
        // for the spawner and 34 for the rock, so a change here has to be made there too.
        const struct {
            const char* name;
            u32 type;
        } definitions[] = {{"grunt", 54}, {"spawner", 53}, {"lift", 9}, {"ladder", 4}, {"wave", 13},
                           {"wheel", 44}, {"sign", 27},    {"trail", 48}, {"rock", 34}};
        for (const auto& d : definitions) {
            m_factory.types[Id(d.name)] = d.type;
            m_services.known_definitions.push_back(Id(d.name));
        }
    }
    // The entity behind the last object created by a chunk "obj = ENTITY_create(...)".
    Test_Entity* Last_Test_Entity()
    {
        // Keeps the highest occupied slot, which is the newest entity only while no later slot is
        // in use. The cast gives null when that entity is not a Test_Entity, as for a spawner's
        // Entity_Generator, so callers check the result before using it.
        Entity_Base* last = nullptr;
        for (u32 slot = 0; slot < m_entities->Get_Entities_Count(); ++slot)
            if (m_entities->Get_Slot(slot) != nullptr)
                last = m_entities->Get_Slot(slot);
        return dynamic_cast<Test_Entity*>(last);
    }
};

TEST_F(Lua_Entity_Classes_Test, Each_Entity_Type_Comes_Back_As_Its_Class)
{
    // The expected text is only the start of the usage, so a class may have more members than a
    // row lists.
    struct Case {
        const char* definition;
        const char* usage_head;
    };
    // The class name does not settle the members: lift and ladder are both Lua_Level_Obj, but the
    // second member is Add_Control_Node for one and Set_Size for the other. An argument count of
    // -1 means any number is taken.
    const Case cases[] = {
        {"grunt", "Lua_Actor_Enemy members:\n 1) FUNCTION 'Set_Obj_Param', 2 args:\n"},
        {"spawner", "Lua_Generator members:\n 1) FUNCTION 'Set_Obj_Param', 2 args:\n    Set_Obj_Param(attr_name, value) "
                    "Sets an object attribute\n\n 2) FUNCTION 'Add_Control_Node', 8 args:\n    Add_Control_Node(position, "
                    "rot_z, index, delay, adjust_mode, move_speed, move_time)\n\n"},
        {"lift", "Lua_Level_Obj members:\n 1) FUNCTION 'Set_Obj_Param', 2 args:\n    Set_Obj_Param(attr_name, value) "
                 "Sets an object attribute\n\n 2) FUNCTION 'Add_Control_Node', 8 args:\n"},
        {"ladder", "Lua_Level_Obj members:\n 1) FUNCTION 'Set_Obj_Param', 2 args:\n    Set_Obj_Param(attr_name, value) "
                   "Sets an object attribute\n\n 2) FUNCTION 'Set_Size', 2 args:\n    Set_Size(width, height) Sets the "
                   "object's bounding box size\n\n"},
        {"wave", "Lua_Spikes_Wave members:\n"},
        {"wheel", "Lua_Chaos_Wheel members:\n 1) FUNCTION 'Set_Obj_Param', 2 args:\n    Set_Obj_Param(attr_name, value) "
                  "Sets an object attribute\n\n 2) FUNCTION 'Add_Point', 4 args:\n    \n\n"},
        {"sign", "Lua_Text_Obj members:\n 1) FUNCTION 'Set_Obj_Param', 2 args:\n    Set_Obj_Param(attr_name, value) "
                 "Sets an object attribute\n\n 2) FUNCTION 'Set_Text', 1 args:\n    \n\n"},
        {"trail", "Lua_Trail members:\n 1) FUNCTION 'Set_Obj_Param', 2 args:\n    Set_Obj_Param(attr_name, value) "
                  "Sets an object attribute\n\n 2) FUNCTION 'Add_Point', -1 args:\n    \n\n"},
        {"rock", "Lua_Entity members:\n 1) FUNCTION 'Set_Obj_Param', 2 args:\n    Set_Obj_Param(attr_name, value) "
                 "Sets an object attribute\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        const std::string usage = Eval(std::string("ENTITY_create('") + c.definition + "', Vec3(1, 2, 0), 0.5).usage");
        // Cuts the usage to the length of the expected head, so for "wave" just the header line is
        // compared.
        EXPECT_EQ(usage.substr(0, std::strlen(c.usage_head)), c.usage_head);
    }
    // The rotation is left out here, which shows that it is optional. The whole text is compared
    // this time, so the trail must have exactly these two members.
    EXPECT_EQ(Eval("ENTITY_create('trail', Vec3(1, 2, 0)).usage"),
              "Lua_Trail members:\n 1) FUNCTION 'Set_Obj_Param', 2 args:\n    Set_Obj_Param(attr_name, value) Sets an "
              "object attribute\n\n 2) FUNCTION 'Add_Point', -1 args:\n    \n\n");
    // The rock came from the loop above, so its position and rotation show that the second and
    // third arguments of ENTITY_create reach the entity.
    Entity_Base* rock = m_entities->Find_Entity_By_Item_Id(34, 0);
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->Get_Position().x, 1.0f);
    EXPECT_EQ(rock->Get_Position().y, 2.0f);
    EXPECT_EQ(rock->Get_Rotation(), 0.5f);
}

TEST_F(Lua_Entity_Classes_Test, Unknown_Definitions_Give_Nil_Without_Reading_The_Rest)
{
    // The name is resolved first: 5 is no position, yet an unknown name returns nil before it is
    // looked at. With the known name 'rock' the same 5 raises an error.
    EXPECT_EQ(Eval("ENTITY_create('nothing', 5, 'x')"), "nil");
    EXPECT_EQ(Eval("ENTITY_create(nil)"), "nil");
    EXPECT_NE(Eval("ENTITY_create('rock', 5)").find("vec3_mt expected, got number"), std::string::npos);
    // Done last because the checks above need the entities.
    m_services.entities = nullptr;
    EXPECT_EQ(Eval("ENTITY_create('rock', Vec3(0, 0, 0))"), "nil") << "no level: nothing to create in";
}

TEST_F(Lua_Entity_Classes_Test, Member_Lookup_And_Call_Checks_Raise_Their_Texts)
{
    ASSERT_EQ(Push("obj = ENTITY_create('ladder', Vec3(0, 0, 0))"), "");
    // The depth is compared again at the end, so a failing chunk that leaves values behind is
    // noticed.
    const int top = lua_gettop(L);
    struct Case {
        const char* chunk;
        const char* error;
    };
    // Counts leave out self, so obj:Set_Size(1) got 1. The self check comes before the count: in
    // obj.Set_Size(1, 2) the 1 takes self's place and one argument remains, but the missing self
    // is what gets reported. A mode of 1.5 is refused and not truncated, and the 0/0 row matches
    // only the end of the message, leaving out how NaN is printed.
    const Case cases[] = {
        {"obj:Set_Size(1)",
         "Func 'Lua_Level_Obj'::'Set_Size' got 1 args, expected 2. Usage: Set_Size(width, height) Sets the object's "
         "bounding box size"},
        {"obj:Set_Obj_Param('flag', 1, 2)", "Func 'Lua_Level_Obj'::'Set_Obj_Param' got 3 args, expected 2."},
        {"obj.Set_Size(1, 2)",
         "Func 'Lua_Level_Obj'::'Set_Size' got did not get a 'self' pointer. Perhaps you called it with '.' instead of ':'?"},
        {"local x = obj.Nope", "No such member 'Nope' in given object."},
        {"local x = obj[{}]", "string expected, got table"},
        {"obj:Set_Size('wide', 2)", "number expected, got string"},
        {"local s = ENTITY_create('spawner', Vec3(0, 0, 0)); s:Add_Control_Node(1, 0, 1, 'a', 0, 0, 0, 0)",
         "vec3_mt expected"},
        {"local s = ENTITY_create('spawner', Vec3(0, 0, 0)); s:Add_Control_Node(Vec3(), 0, 1, {}, 0, 0, 0, 0)",
         "string or minimd5 expected, got table"},
        // A zero-sized userdata wearing the Vec3 metatable has no floats to read.
        {"local s = ENTITY_create('spawner', Vec3(0, 0, 0)); local u = newproxy(false); "
         "debug.setmetatable(u, getmetatable(Vec3())); s:Add_Control_Node(u, 0, 1, 'a', 0, 0, 0, 0)",
         "vec3_mt expected"},
        {"local s = ENTITY_create('spawner', Vec3(0, 0, 0)); s:Add_Control_Node(Vec3(), 'up', 1, 'a', 0, 0, 0, 0)",
         "number expected, got string"},
        {"local s = ENTITY_create('spawner', Vec3(0, 0, 0)); s:Add_Control_Node(Vec3(), 0, nil, 'a', 0, 0, 0, 0)",
         "number expected, got nil"},
        {"local s = ENTITY_create('spawner', Vec3(0, 0, 0)); s:Add_Control_Node(Vec3(), 0, 1, 'a', 0, 'fast', 0, 0)",
         "number expected, got string"},
        {"local s = ENTITY_create('spawner', Vec3(0, 0, 0)); s:Add_Control_Node(Vec3(), 0, 1, 'a', 0, 0, 0, {})",
         "number expected, got table"},
        {"local s = ENTITY_create('spawner', Vec3(0, 0, 0)); s:Add_Control_Node(Vec3(), 0, 99, 'a', 0, 0, 0, 0)",
         "Path point index 99 out of range (1 to 20)"},
        {"local s = ENTITY_create('spawner', Vec3(0, 0, 0)); s:Add_Control_Node(Vec3(), 0, 1, 'a', 0, 4, 0, 0)",
         "Interpolation kind 4 out of range (0 to 3)"},
        {"local s = ENTITY_create('spawner', Vec3(0, 0, 0)); s:Add_Control_Node(Vec3(), 0, 1, 'a', 0, -1, 0, 0)",
         "Interpolation kind -1 out of range (0 to 3)"},
        {"local s = ENTITY_create('spawner', Vec3(0, 0, 0)); s:Add_Control_Node(Vec3(), 0, 1, 'a', 0, 1.5, 0, 0)",
         "Interpolation kind 1.5 out of range (0 to 3)"},
        {"local s = ENTITY_create('spawner', Vec3(0, 0, 0)); s:Add_Control_Node(Vec3(), 0, 1, 'a', 0, 0/0, 0, 0)",
         "out of range (0 to 3)"},
        {"local w = ENTITY_create('wheel', Vec3(0, 0, 0)); w:Add_Point(Vec3(), 'a', 1, 'n')", "number expected, got string"},
        {"local t = ENTITY_create('sign', Vec3(0, 0, 0)); t:Set_Text(nil)", "string expected, got nil"},
    };
    for (const Case& c : cases) {
        const std::string error = Push(c.chunk);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.chunk << "\n got: " << error;
    }
    // The name data_pocket is known even on an object without one, so it reads as nil where
    // obj.Nope raises an error.
    EXPECT_EQ(Eval("obj.data_pocket"), "nil");
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(Lua_Entity_Classes_Test, Set_Obj_Param_Converts_By_The_Attribute_Kind)
{
    ASSERT_EQ(Push("obj = ENTITY_create('rock', Vec3(0, 0, 0))"), "");
    Test_Entity* rock = Last_Test_Entity();
    ASSERT_NE(rock, nullptr);
    // After each call all four fields are compared, so a row also shows that the attributes it did
    // not name were left alone.
    struct Case {
        const char* call;
        bool flag;
        s32 count;
        float speed;
        u32 target;
    };
    // The rows share one rock and build on each other: once 'count' is set to -2 the following
    // rows expect -2, so a row added or moved changes what later ones must state. The -5, -5.0 and
    // 5 of the first row are the entity's starting values. A flag is set by true, 1 or exactly
    // 'true'; 2, 'TRUE' and a table clear it. A string given to 'target' is turned into its id,
    // while 'many' given to 'count' is 0. Setting 'unbound' raises nothing and changes none of the
    // fields.
    const Case cases[] = {
        {"obj:Set_Obj_Param('flag', true)", true, -5, -5.0f, 5},
        {"obj:Set_Obj_Param('flag', 2)", false, -5, -5.0f, 5},
        {"obj:Set_Obj_Param('flag', 1)", true, -5, -5.0f, 5},
        {"obj:Set_Obj_Param('flag', 'TRUE')", false, -5, -5.0f, 5},
        {"obj:Set_Obj_Param('flag', 'true')", true, -5, -5.0f, 5},
        {"obj:Set_Obj_Param('flag', {})", false, -5, -5.0f, 5},
        {"obj:Set_Obj_Param('count', -2.75)", false, -2, -5.0f, 5},
        {"obj:Set_Obj_Param('count', 'many')", false, 0, -5.0f, 5},
        {"obj:Set_Obj_Param('speed', 2.5)", false, 0, 2.5f, 5},
        {"obj:Set_Obj_Param('speed', false)", false, 0, 0.0f, 5},
        {"obj:Set_Obj_Param('target', 12)", false, 0, 0.0f, 12},
        {"obj:Set_Obj_Param('target', 'door')", false, 0, 0.0f, Id("door")},
        {"obj:Set_Obj_Param('target', true)", false, 0, 0.0f, 0},
        {"obj:Set_Obj_Param('unbound', 3)", false, 0, 0.0f, 0},
        // Out-of-range numbers saturate and NaN is 0: no undefined conversion.
        {"obj:Set_Obj_Param('count', 1e30)", false, 2147483647, 0.0f, 0},
        {"obj:Set_Obj_Param('count', -1e30)", false, -2147483647 - 1, 0.0f, 0},
        {"obj:Set_Obj_Param('count', 0/0)", false, 0, 0.0f, 0},
        {"obj:Set_Obj_Param('target', 4294967040)", false, 0, 0.0f, 4294967040u},
        {"obj:Set_Obj_Param('target', 1e30)", false, 0, 0.0f, 0xFFFFFFFFu},
        {"obj:Set_Obj_Param('target', -1)", false, 0, 0.0f, 0xFFFFFFFFu},
        {"obj:Set_Obj_Param('target', 0/0)", false, 0, 0.0f, 0},
        // An id given as a minimd5 value, named or known only by its number.
        {"obj:Set_Obj_Param('target', generate_minimd5('gate'))", false, 0, 0.0f, Id("gate")},
        {"obj:Set_Obj_Param('target', minimd5_from_hex('0xF0A9D74A'))", false, 0, 0.0f, 0xF0A9D74Au},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // No conversion may raise an error; a value that does not fit the attribute becomes false
        // or 0 instead.
        ASSERT_EQ(Push(c.call), "");
        EXPECT_EQ(rock->m_flag, c.flag);
        EXPECT_EQ(rock->m_count, c.count);
        EXPECT_EQ(rock->m_speed, c.speed);
        EXPECT_EQ(rock->m_target, c.target);
    }
}

TEST_F(Lua_Entity_Classes_Test, Add_Control_Node_Sets_A_Path_Point_Of_The_Mover)
{
    // The arguments are position, rotation, index, name, wait time, mode, speed and duration.
    // Script indices start at 1, so 1 fills Point(0). An index of 0 appends: the list holds one
    // point by then, so 'second' becomes Point(1).
    ASSERT_EQ(Push("gen = ENTITY_create('spawner', Vec3(0, 0, 0))\n"
                   "gen:Add_Control_Node(Vec3(3, 4, 9), 0.5, 1, 'first', 2, ENUM_adjust_mode.spline, 6, 0)\n"
                   "gen:Add_Control_Node(Vec3(7, 8, 0), 0, 0, 'second', 0, ENUM_adjust_mode.linear, 0, 4)"),
              "");
    Entity_Generator* generator = dynamic_cast<Entity_Generator*>(m_entities->Find_Entity_By_Item_Id(53, 0));
    ASSERT_NE(generator, nullptr);
    Obj_Mover& mover = generator->Get_Mover();
    ASSERT_EQ(mover.Data().num_points, 2u);
    const Obj_Mover_Point& first = mover.Point(0);
    EXPECT_EQ(first.position.x, 3.0f);
    EXPECT_EQ(first.position.y, 4.0f);
    EXPECT_EQ(first.rotation, 0.5f);
    EXPECT_EQ(first.wait_time, 2.0f);
    // ENUM_adjust_mode.spline is 3, stored unchanged.
    EXPECT_EQ(first.interpolation, 3);
    EXPECT_EQ(first.speed, 6.0f);
    EXPECT_EQ(first.name_id, Id("first"));
    EXPECT_EQ(first.duration, 1.0f) << "a duration of 0 keeps the point's own";
    const Obj_Mover_Point& second = mover.Point(1);
    EXPECT_EQ(second.position.x, 7.0f);
    EXPECT_EQ(second.name_id, Id("second"));
    EXPECT_EQ(second.duration, 4.0f);
    // The inverse has to follow the duration: 4 gives 1 / 4 = 0.25.
    EXPECT_EQ(second.inv_duration, 0.25f);
}

TEST_F(Lua_Entity_Classes_Test, Add_Control_Node_Takes_Light_Id_Names_And_Defaults_For_Nil_Settings)
{
    ASSERT_EQ(Push("gen = ENTITY_create('spawner', Vec3(0, 0, 0))"), "");
    Entity_Generator* generator = dynamic_cast<Entity_Generator*>(m_entities->Find_Entity_By_Item_Id(53, 0));
    ASSERT_NE(generator, nullptr);
    Obj_Mover& mover = generator->Get_Mover();
    // Sets a default mode other than 0, so that a missing mode can be told apart from a given 0,
    // which is linear.
    mover.Reset(Interpolation_Approach, 0.0f, 0.0f);
    // The four nils are written out because the call must pass eight arguments, and Lua counts a
    // nil that is passed.
    ASSERT_EQ(Push("gen:Add_Control_Node(Vec3(1, 2, 0), 0, 1, generate_minimd5('gate'), 1, 0, 1, 1)\n"
                   "gen:Add_Control_Node(Vec3(5, 6, 0), 0, 2, minimd5_from_hex('0xF0A9D74A'), nil, nil, nil, nil)"),
              "");
    ASSERT_EQ(mover.Data().num_points, 2u);
    EXPECT_EQ(mover.Point(0).name_id, Id("gate"));
    EXPECT_EQ(mover.Point(0).interpolation, Interpolation_Linear) << "a given mode, even 0, is kept";
    const Obj_Mover_Point& second = mover.Point(1);
    EXPECT_EQ(second.name_id, 0xF0A9D74Au);
    EXPECT_EQ(second.interpolation, Interpolation_Approach) << "no mode: the mover's default";
    EXPECT_EQ(second.wait_time, 0.0f);
    EXPECT_EQ(second.speed, 0.0f);
    EXPECT_EQ(second.duration, 1.0f);
}

TEST_F(Lua_Entity_Classes_Test, Add_Control_Node_Index_Outside_The_List_Is_An_Error_Not_A_Write)
{
    ASSERT_EQ(Push("gen = ENTITY_create('spawner', Vec3(0, 0, 0))"), "");
    Entity_Generator* generator = dynamic_cast<Entity_Generator*>(m_entities->Find_Entity_By_Item_Id(53, 0));
    ASSERT_NE(generator, nullptr);
    Obj_Mover& mover = generator->Get_Mover();
    // A copy of the last point, compared byte by byte after the refused calls to show that none of
    // them wrote there.
    const Obj_Mover_Point guard = mover.Point(Obj_Mover::Max_Points - 1);
    // 21 is the first index past the end, 1000 is far past it, -5 lies below the 0 that appends,
    // and 0/0 is a NaN, which compares false with both ends of a range.
    for (const char* chunk : {"gen:Add_Control_Node(Vec3(1, 1, 0), 0, 21, 'x', 0, 0, 0, 0)",
                              "gen:Add_Control_Node(Vec3(1, 1, 0), 0, 1000, 'x', 0, 0, 0, 0)",
                              "gen:Add_Control_Node(Vec3(1, 1, 0), 0, -5, 'x', 0, 0, 0, 0)",
                              "gen:Add_Control_Node(Vec3(1, 1, 0), 0, 0/0, 'x', 0, 0, 0, 0)"}) {
        SCOPED_TRACE(chunk);
        EXPECT_NE(Push(chunk).find("out of range"), std::string::npos);
    }
    // A refused call must not raise the point count either.
    EXPECT_EQ(mover.Data().num_points, 0u);
    EXPECT_EQ(std::memcmp(&guard, &mover.Point(Obj_Mover::Max_Points - 1), sizeof(guard)), 0);
    EXPECT_EQ(Push("gen:Add_Control_Node(Vec3(1, 1, 0), 0, 20, 'x', 0, 0, 0, 0)"), "") << "the last place is still usable";
}

TEST_F(Lua_Entity_Classes_Test, Objects_Of_Removed_Entities_Reach_Nothing)
{
    ASSERT_EQ(Push("kept = ENTITY_create('rock', Vec3(0, 0, 0)); gen = ENTITY_create('spawner', Vec3(0, 0, 0))"), "");
    // Both globals still hold their Lua objects after this, so only the entities go away, not the
    // script's references to them.
    for (u32 slot = 0; slot < m_entities->Get_Entities_Count(); ++slot)
        if (Entity_Base* e = m_entities->Get_Slot(slot))
            e->Kill();
    // Kill alone leaves an entity in its slot; the removal has to go through before the slot can
    // be given to a new one.
    Dispatch();
    // A new entity in the freed slot must not answer to the old object.
    ASSERT_EQ(Push("ENTITY_create('rock', Vec3(0, 0, 0))"), "");
    Test_Entity* fresh = Last_Test_Entity();
    ASSERT_NE(fresh, nullptr);
    // Calls on objects whose entity is gone do nothing and raise nothing, for the plain member and
    // for the one that would reach into the mover.
    EXPECT_EQ(Push("kept:Set_Obj_Param('count', 9)\n"
                   "gen:Add_Control_Node(Vec3(), 0, 1, 'a', 0, 0, 0, 0)"),
              "");
    // -5 is the starting count, so the 9 did not land in the new rock.
    EXPECT_EQ(fresh->m_count, -5);
    EXPECT_NE(Push("kept:Set_Obj_Param('count')").find("got 1 args, expected 2"), std::string::npos)
        << "counts are still checked";
}

TEST_F(Lua_Entity_Classes_Test, Forged_Objects_And_Members_Are_Refused)
{
    ASSERT_EQ(Push("obj = ENTITY_create('ladder', Vec3(0, 0, 0))"), "");
    struct Case {
        const char* chunk;
        const char* error;
    };
    // debug.setmetatable is used because Lua's plain setmetatable takes only tables. The other
    // rows hand a real member a false self, once as a bare Vec3 and once inside a table with a
    // __udata field, or call the class's __index directly.
    const Case cases[] = {
        // A Vec3 wearing the class's metatable carries floats, not a bound object.
        {"local fake = Vec3(1, 2, 3); debug.setmetatable(fake, getmetatable(obj)); fake:Set_Size(1, 2)",
         "No such member 'Set_Size' in given object."},
        {"local f = obj.Set_Size; f(Vec3(1, 2, 3), 1, 2)", "did not get a 'self' pointer"},
        {"local f = obj.Set_Size; f({__udata = Vec3()}, 1, 2)", "did not get a 'self' pointer"},
        {"getmetatable(obj).__index(Vec3(), 'Set_Size')", "No such member 'Set_Size' in given object."},
    };
    for (const Case& c : cases) {
        const std::string error = Push(c.chunk);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.chunk << "\n got: " << error;
    }
    // The fakes are garbage by now. The one wearing the class's metatable is finalized through it,
    // so the finalizer too must cope with a block that holds only floats.
    EXPECT_EQ(Push("collectgarbage('collect')"), "");
    // The forging row depends on this function being there for scripts.
    EXPECT_EQ(Eval("type(debug.setmetatable)"), "function");
}

} // namespace

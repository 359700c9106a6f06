// Class registration: constructors, overloads, properties (static ones written from Lua),
// inheritance, enumerations, value and shared-pointer classes.

#include <memory>
#include <string>

#include "lua/class_builder.h"
#include "lua_test_support.h"

namespace {

// A small value type that the tests copy into and out of Lua.
struct Vec2 {
  Vec2() = default;
  Vec2(double x_, double y_) : x(x_), y(y_) {}
  // The sum of squares without a root, so 3 and 4 give exactly 25.
  double Length() const { return x * x + y * y; }
  Vec2 Scaled(double k) const { return {x * k, y * k}; }
  double x = 0;
  double y = 0;
};

// Its three adding methods are registered under the single Lua name "Add", which makes it the
// subject of the overload tests.
class Counter {
 public:
  Counter() = default;
  explicit Counter(int start) : m_value(start) {}

  int Add(int n) { return m_value += n; }
  int AddTwo(int a, int b) { return m_value += a + b; }
  // Appends to the label and returns the whole label, leaving the number alone: "ab" and then "cd"
  // return "ab" and "abcd".
  std::string AddText(const std::string& text) { return label += text; }
  int value() const { return m_value; }
  void setValue(int value) { m_value = value; }
  void SetLabel(const std::string& text) { label = text; }

  static int Twice(int n) { return 2 * n; }

  std::string label;
  // Being const, it is exposed to Lua as a read-only field. It also removes the copy assignment of
  // Counter, though copies can still be constructed.
  const int id = 7;
  // The two statics that are not const keep their values from one test to the next, so SetUp puts
  // them back.
  static inline bool s_flag = false;
  static inline int s_limit = 10;
  static inline const int s_fixed = 3;

 private:
  int m_value = 0;
};

// Mixes a virtual and a non-virtual method, so that a derived object in Lua exercises both dynamic
// dispatch and plain inherited calls.
class Shape {
 public:
  virtual ~Shape() = default;
  virtual std::string Who() const { return "shape"; }
  std::string ShapeOnly() const { return "shape only"; }
  int sides = 0;
};

class Square : public Shape {
 public:
  std::string Who() const override { return "square"; }
  std::string SquareOnly() const { return "square only"; }
};

// Lua sees these values as plain integers, and KindValue turns one back into the enumeration: 2
// becomes Large and returns 20.
enum class Kind { Small = 1, Large = 2 };

std::string Describe(const Shape& shape) { return "described " + shape.Who(); }
int KindValue(Kind kind) { return static_cast<int>(kind) * 10; }

// Registers the classes again for each test, after the base SetUp and before a script runs.
class ClassGlueTest : public luatest::VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    Counter::s_flag = false;
    Counter::s_limit = 10;
    lua::Class<Vec2>(vm, "ZvTest.Vec2", "Vec2")
        .Constructor<>()
        .Constructor<double, double>()
        .Field("x", &Vec2::x)
        .Field("y", &Vec2::y)
        .Method("Length", &Vec2::Length)
        .Method("Scaled", &Vec2::Scaled)
        .Metamethod("__add", [](const Vec2& a, const Vec2& b) { return Vec2(a.x + b.x, a.y + b.y); });
    // Repeating a name in Method adds an overload and does not replace the earlier one. Property
    // takes member functions or callables given the object, and leaving out the setter makes it
    // read-only.
    lua::Class<Counter>(vm, "ZvTest.Util.Counter", "Counter")
        .Constructor<>()
        .Constructor<int>()
        .Method("Add", &Counter::Add)
        .Method("Add", &Counter::AddTwo)
        .Method("Add", &Counter::AddText)
        .Method("SetLabel", &Counter::SetLabel)
        .Method("Doubled", [](const Counter& self) { return self.value() * 2; })
        .StaticMethod("Twice", &Counter::Twice)
        .Property("value", &Counter::value, &Counter::setValue)
        .Property("half", [](const Counter& self) { return self.value() / 2; })
        .Field("label", &Counter::label)
        .Field("id", &Counter::id)
        .StaticProperty("Flag", &Counter::s_flag)
        .StaticProperty(
            "Limit", [] { return Counter::s_limit; }, [](int limit) { Counter::s_limit = limit; })
        .StaticProperty("Fixed", &Counter::s_fixed)
        .Constant("Name", std::string("counter"))
        .Enum("Mode", {{"Off", 0}, {"On", 1}});
    // Registered ahead of Square, which names it as its base.
    lua::Class<Shape>(vm, "ZvTest.Shape", "Shape")
        .Constructor<>()
        .Method("Who", &Shape::Who)
        .Method("ShapeOnly", &Shape::ShapeOnly)
        .Field("sides", &Shape::sides);
    lua::Class<Square>(vm, "ZvTest.Square", "Square")
        .Base<Shape>()
        .Constructor<>()
        .Method("SquareOnly", &Square::SquareOnly);
    // Opens Vec2 a second time to add static methods. The constructors and fields from the first
    // registration stay, as the tests that use them with these ones show.
    lua::Class<Vec2>(vm, "ZvTest.Vec2", "Vec2")
        .StaticMethod("Describe", &Describe)
        .StaticMethod("KindValue", &KindValue);
    lua::Enum<Kind>(vm, "ZvTest.Kind", "Kind").Value("Small", Kind::Small).Value("Large", Kind::Large);
  }
};

TEST_F(ClassGlueTest, ClassesAreReachableByQualifiedAndShortName) {
  // Both names must give the same table, so that a static property written through one is seen
  // through the other.
  Run(R"lua(
    expect_eq(ZvTest.Util.Counter, Counter, "short name")
    expect_eq(ZvTest.Vec2, Vec2)
    expect_eq(Counter.Name, "counter", "constant")
  )lua");
}

TEST_F(ClassGlueTest, ConstructorsResolveByArgumentCount) {
  // Calling the class table and calling New both construct. Three numbers fit neither the empty
  // nor the two-number constructor, and the error names New even though the script called Vec2
  // directly.
  Run(R"lua(
    local a = Vec2()
    expect_eq(a.x, 0) expect_eq(a.y, 0)
    local b = Vec2.New(3, 4)
    expect_eq(b:Length(), 25)
    local c = ZvTest.Util.Counter(5)
    expect_eq(c.value, 5)
    expect_eq(Counter().value, 0)
  )lua");
  const std::string error = ErrorOf("Vec2(1, 2, 3)");
  EXPECT_NE(error.find("invalid arguments to method: ZvTest.Vec2.New"), std::string::npos) << error;
}

TEST_F(ClassGlueTest, OverloadsResolveByCountThenType) {
  // The steps build on each other: 1 + 2 = 3, then 3 + 10 + 20 = 33. The two string calls change
  // only the label, so Doubled still sees 33 and gives 66, and the last call gives 34.
  Run(R"lua(
    local c = Counter(1)
    expect_eq(c:Add(2), 3, "by count: one number")
    expect_eq(c:Add(10, 20), 33, "by count: two numbers")
    expect_eq(c:Add("ab"), "ab", "by type: a string")
    expect_eq(c:Add("cd"), "abcd")
    expect_eq(c:Doubled(), 66, "a callable taking the object")
    expect_eq(Counter.Twice(21), 42, "static")
    expect_eq(Counter.Add(c, 1), 34, "an instance method through the class table")
  )lua");
}

TEST_F(ClassGlueTest, NoFittingOverloadRaisesInvalidArgumentsWithDetailsWhenAsked) {
  // The switch takes no VM, so it is set here and does not rely on what an earlier test left.
  lua::SetDetailedErrors(true);
  // The count fits two overloads but a boolean fits neither type. The listed signatures leave out
  // the object, while the "received" list includes it as the first value.
  std::string error = ErrorOf("Counter(1):Add(true)");
  EXPECT_NE(error.find("invalid arguments to method: ZvTest.Util.Counter.Add"), std::string::npos) << error;
  EXPECT_NE(error.find("ZvTest.Util.Counter:Add(number)"), std::string::npos) << error;
  EXPECT_NE(error.find("ZvTest.Util.Counter:Add(string)"), std::string::npos) << error;
  EXPECT_NE(error.find("received: (ZvTest.Util.Counter, boolean)"), std::string::npos) << error;

  lua::SetDetailedErrors(false);
  error = ErrorOf("Counter(1):Add(1, 2, 3)");
  // Turned back on before the assertions, because a failing ASSERT leaves the test at once and
  // would keep the details off for later tests.
  lua::SetDetailedErrors(true);
  const std::string expected = "invalid arguments to method: ZvTest.Util.Counter.Add";
  // Guards the subtraction below: sizes are unsigned, so a shorter text would wrap to a huge
  // offset and substr would throw.
  ASSERT_GE(error.size(), expected.size());
  EXPECT_EQ(error.substr(error.size() - expected.size()), expected) << "production text ends with the name: " << error;
}

TEST_F(ClassGlueTest, SingleOverloadReportsTheBadArgumentInLuasWording) {
  struct Case {
    const char* code;
    const char* message;
  };
  // In a colon call the object is not counted, so the text given to SetLabel is argument 1. Called
  // with a dot, the object itself is argument 1.
  const Case cases[] = {
      {"Counter.Twice('x')", "bad argument #1 to 'Twice' (number expected, got string)"},
      {"Counter.Twice()", "bad argument #1 to 'Twice' (number expected, got no value)"},
      {"Counter(1):SetLabel(true)", "bad argument #1 to 'SetLabel' (string expected, got boolean)"},
      {"Counter.SetLabel(Vec2(), 'x')",
       "bad argument #1 to 'SetLabel' (ZvTest.Util.Counter expected, got ZvTest.Vec2)"},
      {"local v = Vec2() v.x = 'far'", "bad value for property 'ZvTest.Vec2.x' (number expected, got string)"},
  };
  for (const Case& c : cases) {
    const std::string error = ErrorOf(c.code);
    // Searches within the text, so a source position in front of the message does not matter.
    EXPECT_NE(error.find(c.message), std::string::npos) << c.code << " raised: " << error;
  }
}

TEST_F(ClassGlueTest, PropertiesAndFieldsReadAndWrite) {
  // Reading an unknown member of an object gives nil while writing one raises, so a misspelt
  // assignment is reported. The half of 12 comes from integer division in the getter.
  Run(R"lua(
    local c = Counter(8)
    expect_eq(c.value, 8)
    c.value = 12
    expect_eq(c.value, 12, "setter")
    expect_eq(c.half, 6, "getter-only callable")
    c.label = "tag"
    expect_eq(c.label, "tag", "field")
    expect_eq(c.id, 7, "const field")
    expect_error("property 'half' of ZvTest.Util.Counter is read-only", function() c.half = 1 end)
    expect_error("property 'id' of ZvTest.Util.Counter is read-only", function() c.id = 1 end)
    expect_error("ZvTest.Util.Counter has no property 'nothing' to set", function() c.nothing = 1 end)
    expect_eq(c.nothing, nil, "an unknown member reads as nil")
  )lua");
}

TEST_F(ClassGlueTest, StaticPropertiesWrittenFromLuaChangeTheCppStatics) {
  // Set after SetUp has registered the class, so Lua can see 25 only if the getter runs on each
  // read; a value saved at registration would be 10.
  Counter::s_limit = 25;
  Run(R"lua(
    expect_eq(Counter.Flag, false)
    Counter.Flag = true
    expect_eq(Counter.Limit, 25, "C++ value seen by Lua")
    ZvTest.Util.Counter.Limit = 40
    expect_eq(Counter.Fixed, 3)
    expect_error("static property 'Fixed' of ZvTest.Util.Counter is read-only", function() Counter.Fixed = 4 end)
    Counter.Extra = "script field"
    expect_eq(Counter.Extra, "script field", "other keys are stored in the class table")
  )lua");
  EXPECT_TRUE(Counter::s_flag);
  EXPECT_EQ(Counter::s_limit, 40);
  EXPECT_EQ(Counter::s_fixed, 3);
}

TEST_F(ClassGlueTest, DerivedUserdataFindsBaseMembers) {
  // Who is bound as a Shape member and still answers "square", because the call through the member
  // pointer is virtual. Conversion goes only from derived to base: a plain Shape is refused where
  // a Square is needed.
  Run(R"lua(
    local s = Square()
    expect_eq(s:Who(), "square", "virtual call")
    expect_eq(s:ShapeOnly(), "shape only", "base method")
    expect_eq(s:SquareOnly(), "square only")
    s.sides = 4
    expect_eq(s.sides, 4, "base field")
    expect_eq(Square.ShapeOnly(s), "shape only", "base method through the derived class table")
    expect_eq(Vec2.Describe(s), "described square", "derived passed as const Base&")
    expect_error("bad argument #1 to 'SquareOnly' (ZvTest.Square expected, got ZvTest.Shape)",
                 function() Square.SquareOnly(Shape()) end)
  )lua");
}

TEST_F(ClassGlueTest, EnumerationsAreTablesOfIntegers) {
  Run(R"lua(
    expect_eq(Kind.Small, 1)
    expect_eq(ZvTest.Kind.Large, 2)
    expect_eq(Counter.Mode.On, 1)
    expect_eq(Vec2.KindValue(Kind.Large), 20)
  )lua");
}

TEST_F(ClassGlueTest, ValuesAreCopiesOwnedByLua) {
  // Scaling (1, 2) by 3 makes a new object, so setting its x to 100 leaves the first at 1. No
  // equality metamethod is registered for Vec2, and equal coordinates do not make two objects
  // equal.
  Run(R"lua(
    local a = Vec2(1, 2)
    local b = a:Scaled(3)
    b.x = 100
    expect_eq(a.x, 1, "the returned value is a copy")
    local c = a + Vec2(10, 20)
    expect_eq(c.x, 11, "metamethod") expect_eq(c.y, 22)
    expect_eq(a == a, true)
    expect_eq(a == Vec2(1, 2), false, "two copies are two objects")
  )lua");
}

// Held by shared_ptr on both sides, unlike Vec2, so a change made in Lua reaches the object C++
// holds.
class Account {
 public:
  explicit Account(int balance) : m_balance(balance) {}
  int Balance() const { return m_balance; }
  void Deposit(int amount) { m_balance += amount; }

 private:
  int m_balance;
};

TEST_F(ClassGlueTest, SharedPointersShareTheObjectWithCpp) {
  // Created before the registration because the "Main" lambda captures a copy of this pointer,
  // which counts as one owner.
  auto account = std::make_shared<Account>(100);
  lua::Class<Account>(vm, "ZvTest.Account", "Account")
      .SharedConstructor<int>()
      .Method("Balance", &Account::Balance)
      .Method("Deposit", &Account::Deposit)
      .StaticMethod("Main", [account] { return account; })
      .StaticMethod("Same", [](std::shared_ptr<Account> a, std::shared_ptr<Account> b) { return a == b; });
  Run(R"lua(
    local a = Account.Main()
    a:Deposit(5)
    expect_eq(Account.Main() == a, true, "the same object pushed twice compares equal")
    expect_eq(Account.Same(a, Account.Main()), true)
    expect_eq(Account(7):Balance(), 7)
    expect_error("bad argument #2 to 'Same' (ZvTest.Account expected, got ZvTest.Vec2)", function() Account.Same(a, Vec2()) end)
  )lua");
  // 100 plus the deposit of 5. The Account(7) made in the script is a separate object and adds
  // nothing.
  EXPECT_EQ(account->Balance(), 105);
  // Needed before counting owners: userdata that Lua has dropped keep their shared_ptr until the
  // collector finalizes them.
  vm.Collect();
  EXPECT_EQ(account.use_count(), 2) << "the class's lambda and this test; Lua's copies were collected";
}

}  // namespace

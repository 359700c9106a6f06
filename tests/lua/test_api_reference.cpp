// The API reference written from the bindings: every kind of member with the Lua types derived
// from the C++ signatures, overloads, a base class, enumerations, and an order that depends on
// nothing but the names bound.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/event.h"
#include "lua/api_reference.h"
#include "lua/class_builder.h"
#include "lua/value.h"
#include "lua_test_support.h"

namespace {

class Shape {
 public:
  virtual ~Shape() = default;
  std::string Name() const { return "shape"; }
  int sides = 0;
};

}  // namespace

namespace apiref {
// Never published: a parameter of this type shows its C++ name.
struct Hidden {};
}  // namespace apiref

namespace {

class Gauge : public Shape {
 public:
  Gauge() = default;
  explicit Gauge(double start) : level(start) {}

  double Add(double amount) { return level += amount; }
  int Add(int a, int b) { return static_cast<int>(level += a + b); }
  void Watch(std::function<void(int, const std::string&)> listener) { listener(1, "x"); }
  std::tuple<bool, std::string> Check(std::optional<int> limit) const { return {limit.has_value(), "ok"}; }
  double GetLevel() const { return level; }
  void SetLevel(double value) { level = value; }

  static Gauge Parse(const std::string& text) { return Gauge(static_cast<double>(text.size())); }
  static lua::Value Any(const lua::Value& value) { return value; }
  static bool Touch(const apiref::Hidden&) { return true; }

  double level = 0;
  const int id = 7;
  static inline std::string s_unit = "bar";
  static inline const int s_max = 100;
  engine::Event<int, const std::string&> Changed;
  static inline engine::Event<bool> s_reset;
};

enum class Mode { Off = 0, On = 1, Auto = 2 };

void BindGauge(lua::Vm& vm) {
  lua::Class<Gauge>(vm, "ZvTest.Meters.Gauge", "Gauge")
      .Base<Shape>()
      .Constructor<>()
      .Constructor<double>()
      .Method("Add", static_cast<double (Gauge::*)(double)>(&Gauge::Add))
      .Method("Add", static_cast<int (Gauge::*)(int, int)>(&Gauge::Add))
      .Method("Watch", &Gauge::Watch)
      .Method("Check", &Gauge::Check)
      .StaticMethod("Parse", &Gauge::Parse)
      .StaticMethod("Any", &Gauge::Any)
      .StaticMethod("Touch", &Gauge::Touch)
      .StaticMethod("Keys", [](const std::map<std::string, int>& m) { return std::vector<std::string>(m.size()); })
      .StaticMethod("Digest", [](const std::vector<std::uint8_t>& bytes) { return bytes.size(); })
      .StaticMethod("Share", [] { return std::make_shared<Gauge>(); })
      .Field("level", &Gauge::level)
      .Field("id", &Gauge::id)
      .Property("Level", &Gauge::GetLevel, &Gauge::SetLevel)
      .Property("Twice", [](const Gauge& g) { return g.level * 2; })
      .StaticProperty("unit", &Gauge::s_unit)
      .StaticProperty("max", &Gauge::s_max)
      .StaticProperty("Now", [] { return 42; })
      .Event("Changed", &Gauge::Changed)
      .StaticEvent("Reset", &Gauge::s_reset)
      .Constant("MAX_READ", 1024)
      .Constant("Label", std::string("a \"quoted\" text"))
      .Constant("Ratio", 0.25)
      .Enum("Size", {{"Large", 2}, {"Small", 1}})
      .Metamethod("__add", [](const Gauge& a, const Gauge& b) { return Gauge(a.level + b.level); });
}

void BindShape(lua::Vm& vm) {
  lua::Class<Shape>(vm, "ZvTest.Shape").Method("Name", &Shape::Name).Field("sides", &Shape::sides);
}

void BindMode(lua::Vm& vm) {
  lua::Enum<Mode>(vm, "ZvTest.Mode", "Mode").Value("On", Mode::On).Value("Auto", Mode::Auto).Value("Off", Mode::Off);
}

constexpr const char* kExpected = R"md(# Lua API reference

Every class, enumeration and member the shell binds to Lua, as `zvshell --lua-api` prints it from the bindings themselves. Do not edit by hand: `scripts/lua_api.sh` regenerates this file.

Each member is listed as `Class.Member` followed by its kind and how a script calls it: `Class.Name(...)` for a static function, `obj:Name(...)` for a method of an object, `Class(...)` or `Class.New(...)` for a constructor, `obj.Name:Add(function)` and `obj.Name:Remove(id)` for an event. Overloads are listed one per line. Types are the Lua types the glue accepts and returns: `integer` is a number read without its fraction, `T?` is T or nil (left out at the end of a call), `function(...)` is a Lua function called with those arguments, `any` is any Lua value, and `-> T` is the result.

## Index

- [ZvTest](#zvtest): [Mode](#zvtestmode) [Shape](#zvtestshape)
- [ZvTest.Meters](#zvtestmeters): [Gauge](#zvtestmetersgauge)

## ZvTest

### ZvTest.Mode

An enumeration, global `Mode`.

- `Mode.Off` = 0
- `Mode.On` = 1
- `Mode.Auto` = 2

### ZvTest.Shape

- `ZvTest.Shape.Name` method: `obj:Name() -> string`
- `ZvTest.Shape.sides` field: integer

## ZvTest.Meters

### ZvTest.Meters.Gauge

Global `Gauge`. Derives from `ZvTest.Shape` (inherited members are reachable here too).

- `Gauge.New` constructor, 2 overloads:
  - `Gauge.New() -> Gauge` or `Gauge() -> Gauge`
  - `Gauge.New(number) -> Gauge` or `Gauge(number) -> Gauge`
- `Gauge.Add` method, 2 overloads:
  - `obj:Add(number) -> number`
  - `obj:Add(integer, integer) -> integer`
- `Gauge.Any` static: `Gauge.Any(any) -> any`
- `Gauge.Changed` event: `obj.Changed:Add(function(integer, string)) -> integer`, `obj.Changed:Remove(integer) -> boolean`
- `Gauge.Check` method: `obj:Check(integer?) -> boolean, string`
- `Gauge.Digest` static: `Gauge.Digest(Bytes) -> integer`
- `Gauge.Keys` static: `Gauge.Keys(Map<string, integer>) -> List<string>`
- `Gauge.Label` constant: string = `"a \"quoted\" text"`
- `Gauge.Level` property: number
- `Gauge.MAX_READ` constant: integer = `1024`
- `Gauge.Now` static property (read-only): integer
- `Gauge.Parse` static: `Gauge.Parse(string) -> Gauge`
- `Gauge.Ratio` constant: number = `0.25`
- `Gauge.Reset` static event: `Gauge.Reset:Add(function(boolean)) -> integer`, `Gauge.Reset:Remove(integer) -> boolean`
- `Gauge.Share` static: `Gauge.Share() -> Gauge`
- `Gauge.Size` enumeration: `Small` = 1, `Large` = 2
- `Gauge.Touch` static: `Gauge.Touch(apiref::Hidden) -> boolean`
- `Gauge.Twice` property (read-only): number
- `Gauge.Watch` method: `obj:Watch(function(integer, string))`
- `Gauge.__add` operator: `(Gauge, Gauge) -> Gauge`
- `Gauge.id` field (read-only): integer
- `Gauge.level` field: number
- `Gauge.max` static property (read-only): integer
- `Gauge.unit` static property: string

)md";

class ApiReferenceTest : public luatest::VmTest {};

TEST_F(ApiReferenceTest, DescribesEveryKindOfMemberWithLuaTypes) {
  BindShape(vm);
  BindGauge(vm);
  BindMode(vm);
  EXPECT_EQ(lua::ApiReferenceMarkdown(vm), kExpected);
}

// Another VM, the same bindings made in another order (the derived class before its base, the
// enumeration first): the same text, so nothing of hash or registration order leaks out.
TEST_F(ApiReferenceTest, TextDependsOnlyOnWhatIsBound) {
  BindShape(vm);
  BindGauge(vm);
  BindMode(vm);
  lua::Vm other;
  ASSERT_TRUE(other.Open());
  BindMode(other);
  BindGauge(other);
  BindShape(other);
  EXPECT_EQ(lua::ApiReferenceMarkdown(other), lua::ApiReferenceMarkdown(vm));
  other.Close();
}

}  // namespace

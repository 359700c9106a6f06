// Lists and maps: userdata with Count, indexing and pairs; Lua tables passed where C++ takes them.
// Also: each kind of the glue's userdata (class values, Bytes, lists, maps) is taken only where
// its own kind is expected.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lua/class_builder.h"
#include "lua_test_support.h"

namespace {

// An aggregate, so Point{1} sets x directly; the Lua constructor takes no arguments and leaves x
// at 0.
struct Point {
  int x = 0;
};

struct Store {};

// Each supplier returns a new container, so a script that changes or clears one does not affect a
// later call.
class ContainerTest : public luatest::VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    lua::Class<Point>(vm, "ZvTest.Point", "Point").Constructor<>().Field("x", &Point::x);
    lua::Class<Store>(vm, "ZvTest.Store", "Store")
        .StaticMethod("Names",
                      [] {
                        return std::vector<std::string>{"a", "b", "c"};
                      })
        .StaticMethod("Points",
                      [] {
                        return std::vector<Point>{Point{1}, Point{2}};
                      })
        .StaticMethod("Scores",
                      [] {
                        // Listed out of order on purpose: std::map sorts by key, so iteration must
                        // start with amy.
                        return std::map<std::string, int>{{"bob", 2}, {"amy", 1}, {"cid", 3}};
                      })
        .StaticMethod("Ints",
                      [] {
                        // Differs from Names only in its element type, which lets the last
                        // userdata test check that a list of strings is not taken as a list of
                        // integers.
                        return std::vector<int>{1, 2};
                      })
        .StaticMethod("Size", [](const std::vector<std::uint8_t>& bytes) { return static_cast<int>(bytes.size()); })
        .StaticMethod("X", [](const Point& point) { return point.x; })
        .StaticMethod("Total",
                      [](const std::vector<int>& values) {
                        int total = 0;
                        for (int v : values) total += v;
                        return total;
                      })
        .StaticMethod("Keys", [](const std::map<std::string, int>& map) {
          std::string keys;
          // Writes the entries in key order, so the result is one fixed string such as "x=1;y=2;"
          // whatever order Lua walked its table in.
          for (const auto& [key, value] : map) keys += key + "=" + std::to_string(value) + ";";
          return keys;
        });
  }
};

TEST_F(ContainerTest, ListsCountIndexFromZeroAndIterate) {
  // Userdata indices and pairs start at 0, while ToTable shifts the elements to start at 1.
  // Assignment only replaces existing elements; growing the list takes Add.
  Run(R"lua(
    local names = Store.Names()
    expect_eq(names.Count, 3) expect_eq(#names, 3)
    expect_eq(names[0], "a") expect_eq(names[2], "c") expect_eq(names[3], nil)
    names[1] = "B"
    names:Add("d")
    local seen = {}
    for i, name in pairs(names) do seen[#seen + 1] = i .. name end
    expect_eq(table.concat(seen, ","), "0a,1B,2c,3d")
    expect_eq(names:ToTable()[1], "a", "ToTable gives a Lua array from 1")
    expect_error("List index out of range", function() names[9] = "x" end)
    expect_error("bad List element (string expected, got table)", function() names[0] = {} end)
    names:Clear()
    expect_eq(names.Count, 0)
  )lua");
}

TEST_F(ContainerTest, ListElementsOfClassesAreCopies) {
  // The first write goes to a temporary copy and is lost. To change an element, a script must read
  // it, alter the copy and assign it back by index.
  Run(R"lua(
    local points = Store.Points()
    points[0].x = 50
    expect_eq(points[0].x, 1, "reading an element gives a copy")
    local p = Point() p.x = 9
    points[0] = p
    expect_eq(points[0].x, 9, "writing stores a copy of the value")
  )lua");
}

TEST_F(ContainerTest, MapsLookUpCountAndIterateInKeyOrder) {
  // Assigning nil removes an entry, so bob goes, dan is added, and amy, cid and dan remain.
  // Members and keys share the index syntax, so Get is the way to ask for a key named "Count"
  // without reaching the member.
  Run(R"lua(
    local scores = Store.Scores()
    expect_eq(scores.Count, 3)
    expect_eq(scores["bob"], 2) expect_eq(scores.amy, 1) expect_eq(scores.nobody, nil)
    expect_eq(scores:ContainsKey("cid"), true)
    scores.dan = 4
    scores.bob = nil
    local seen = {}
    for k, v in pairs(scores) do seen[#seen + 1] = k .. v end
    expect_eq(table.concat(seen, ","), "amy1,cid3,dan4")
    expect_eq(scores:Remove("amy"), true)
    expect_eq(scores:Get("Count"), nil, "a key named like a member is read with Get")
    expect_eq(Store.Keys(scores), "cid=3;dan=4;")
  )lua");
}

TEST_F(ContainerTest, LuaTablesPassAsListsAndMaps) {
  // One element that does not convert makes the whole table unfit, and the error names the
  // argument and not the element.
  Run(R"lua(
    expect_eq(Store.Total({1, 2, 3}), 6)
    expect_eq(Store.Keys({x = 1, y = 2}), "x=1;y=2;")
    expect_error("bad argument #1 to 'Total' (List expected, got table)", function() Store.Total({1, "two"}) end)
  )lua");
}

TEST_F(ContainerTest, EachKindOfUserdataIsTakenOnlyWhereItBelongs) {
  // Tries 4 methods with 7 values, and just 4 of the 28 calls may succeed. The file handle and the
  // proxy are userdata with metatables from elsewhere, so being userdata with a metatable must not
  // be enough to pass. The final true in find makes it a plain text search.
  Run(R"lua(
    local values = {
      bytes = Bytes.New(2), ints = Store.Ints(), names = Store.Names(), scores = Store.Scores(), point = Point(),
      file = io.stdout, proxy = newproxy(true),
    }
    -- the parameter, and the one value it takes
    local takes = { Size = "bytes", Total = "ints", Keys = "scores", X = "point" }
    for method, wanted in pairs(takes) do
      for name, value in pairs(values) do
        local ok, message = pcall(Store[method], value)
        expect_eq(ok, name == wanted, method .. "(" .. name .. ")")
        if not ok then
          expect_eq(message:find("expected, got", 1, true) ~= nil, true, message)
        end
      end
    end
  )lua");
}

TEST_F(ContainerTest, PairsStillIteratesPlainTables) {
  // Adds the values up because the order of pairs on a plain table is unspecified.
  Run(R"lua(
    local n = 0
    for k, v in pairs({a = 1, b = 2}) do n = n + v end
    expect_eq(n, 3)
  )lua");
}

}  // namespace

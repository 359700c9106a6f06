// Byte arrays: the Bytes userdata (indexed from 0), Lua byte strings, and sharing with C++.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lua/class_builder.h"
#include "lua_test_support.h"

namespace {

// Has no data and gets no constructor; it only gives the static methods below a class table to
// live in.
struct Codec {};

// Registers functions that pass byte arrays each way: by value, by const reference, as a
// ByteString and through a shared pointer.
class BytesTest : public luatest::VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    lua::Class<Codec>(vm, "ZvTest.Codec", "Codec")
        .StaticMethod("Make",
                      [] {
                        return std::vector<std::uint8_t>{1, 2, 255};
                      })
        .StaticMethod("Sum",
                      [](const std::vector<std::uint8_t>& bytes) {
                        // An int, so the total can pass 255 without wrapping at the size of a
                        // byte.
                        int sum = 0;
                        for (std::uint8_t b : bytes) sum += b;
                        return sum;
                      })
        .StaticMethod("Text", [](const std::vector<std::uint8_t>& bytes) { return lua::ByteString(bytes); })
        .StaticMethod("Shared", [this] { return shared; });
  }
  // The "Shared" lambda captures the fixture and returns this pointer on each call, so Lua and the
  // test reach one vector.
  lua::SharedBytes shared = std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{9, 8, 7});
};

TEST_F(BytesTest, BytesHaveALengthAndIndexFromZero) {
  // Reading outside the array gives nil but writing there raises, even at the index equal to the
  // length, so assignment cannot append. After b[1] = 200 the sum is 1 + 200 + 255 = 456.
  Run(R"lua(
    local b = Codec.Make()
    expect_eq(#b, 3) expect_eq(b.Length, 3)
    expect_eq(b[0], 1, "the first byte is at 0") expect_eq(b[2], 255)
    expect_eq(b[3], nil, "past the end") expect_eq(b[-1], nil)
    b[1] = 200
    expect_eq(b[1], 200)
    expect_eq(Codec.Sum(b), 456)
    expect_error("Bytes index 3 out of range (length 3, indices from 0)", function() b[3] = 1 end)
    expect_error("Bytes value must be an integer from 0 to 255", function() b[0] = 256 end)
    expect_error("Bytes value must be an integer from 0 to 255", function() b[0] = 1.5 end)
  )lua");
}

TEST_F(BytesTest, BytesAndLuaByteStringsConvert) {
  // The zero byte in the middle shows that the length travels with the data; text cut at the first
  // zero would have length 1.
  Run(R"lua(
    local b = Bytes.FromString("A\0B")
    expect_eq(#b, 3) expect_eq(b[1], 0)
    expect_eq(tostring(b), "A\0B", "tostring gives the bytes as a Lua string")
    expect_eq(Bytes.ToString(Bytes.New(2)), "\0\0")
    expect_eq(Codec.Sum("\1\2\3"), 6, "a Lua string passes as a byte array")
    local text = Codec.Text(Codec.Make())
    expect_eq(type(text), "string", "a ByteString is a plain Lua string")
    expect_eq(text, "\1\2\255")
    expect_eq(Codec.Make() == Codec.Make(), false, "two arrays")
  )lua");
}

TEST_F(BytesTest, SharedByteArraysAreOneArrayForCppAndLua) {
  Run(R"lua(
    local b = Codec.Shared()
    b[0] = 1
    expect_eq(Codec.Shared() == b, true, "the same array")
  )lua");
  // Read through the fixture's own pointer, so a copy made on the way to Lua would still hold 9
  // here.
  EXPECT_EQ((*shared)[0], 1) << "Lua wrote into the array C++ holds";
}

}  // namespace

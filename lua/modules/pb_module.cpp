// The "pb" module: protobuf messages to and from Lua tables, through protobuf's descriptor pool
// and dynamic messages. native_modules.h describes the Lua side.
//
// Each lua_State has its own pool, kept in a userdata in the registry, so closing the state frees
// it and two VMs never see each other's types. Lua errors are raised only at the call boundary,
// after the C++ objects of the call are destroyed: the workers return an error text instead.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>
#include <google/protobuf/stubs/common.h>

#include "lua/modules/native_modules.h"

namespace {

namespace gpb = google::protobuf;

constexpr const char* STATE_KEY = "zv.pb.state";
constexpr const char* STATE_METATABLE = "zv.pb.State";
// Deeper tables are taken for cycles; protobuf's parser has the same limit for nesting.
constexpr int MAX_DEPTH = 100;
// Integers up to this magnitude are exact in a Lua number (a double).
constexpr int64_t MAX_EXACT_INTEGER = int64_t{1} << 53;

// What one lua_State knows about protobuf types. SetLoader::Load replaces the three members
// together: pool holds what building files in order gives, and factory makes prototypes from that
// pool. A descriptor or prototype taken from here is valid only until the next successful load.
struct PbState {
  // Every file loaded so far, in build order: a load rebuilds the pool from these plus the new
  // set, and swaps it in only when the whole set built.
  std::vector<gpb::FileDescriptorProto> files;
  std::unique_ptr<gpb::DescriptorPool> pool = std::make_unique<gpb::DescriptorPool>();
  // Declared after the pool: its prototypes refer to the pool's descriptors, so it goes first.
  std::unique_ptr<gpb::DynamicMessageFactory> factory = std::make_unique<gpb::DynamicMessageFactory>(pool.get());
};

// The __gc metamethod. Lua sees the userdata as raw bytes and frees that block itself, so the
// destructor is called by hand to release the files, pool and factory, and nothing is deleted
// here.
int CollectState(lua_State* L) {
  static_cast<PbState*>(lua_touserdata(L, 1))->~PbState();
  return 0;
}

// Leaves nothing on the stack; creates the state on the first call for this lua_State.
void EnsureState(lua_State* L) {
  // A second luaopen_pb on the same lua_State finds the existing userdata and returns early, so
  // the types loaded so far survive.
  lua_getfield(L, LUA_REGISTRYINDEX, STATE_KEY);  // [state or nil]
  const bool exists = lua_isuserdata(L, -1);
  lua_pop(L, 1);  // []
  if (exists) return;
  void* memory = lua_newuserdata(L, sizeof(PbState));  // [userdata]
  new (memory) PbState();
  if (luaL_newmetatable(L, STATE_METATABLE)) {  // [userdata, metatable]
    lua_pushcfunction(L, CollectState);
    lua_setfield(L, -2, "__gc");
  }
  lua_setmetatable(L, -2);                        // [userdata]
  lua_setfield(L, LUA_REGISTRYINDEX, STATE_KEY);  // []
}

// Needs EnsureState to have run for this lua_State: luaL_checkudata raises on nil or on userdata
// of another type. Such a raise can skip C++ destructors, so the callers fetch the state before
// they create strings or messages.
PbState& GetState(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, STATE_KEY);  // [state]
  auto* state = static_cast<PbState*>(luaL_checkudata(L, -1, STATE_METATABLE));
  lua_pop(L, 1);  // []; the registry keeps the userdata alive
  return *state;
}

// ---------------------------------------------------------------------------------------------
// Loading descriptors

class CollectBuildErrors : public gpb::DescriptorPool::ErrorCollector {
 public:
  void AddError(const std::string& filename, const std::string& element_name, const gpb::Message*, ErrorLocation,
                const std::string& message) override {
    if (!m_text.empty()) m_text += "; ";
    m_text += filename + ": ";
    if (!element_name.empty()) m_text += element_name + ": ";
    m_text += message;
  }
  const std::string& text() const { return m_text; }

 private:
  std::string m_text;
};

// Performs one load: builds a fresh pool from the files already loaded plus the new set, and
// leaves m_state alone until everything has built. Load replays the old files, indexes the set by
// file name, then lets BuildWithImports walk the imports depth first. m_added collects the future
// file list, so a failure just drops local data.
class SetLoader {
 public:
  SetLoader(PbState& state, const gpb::FileDescriptorSet& set) : m_state(state), m_set(set) {}

  bool Load(std::string& error) {
    auto pool = std::make_unique<gpb::DescriptorPool>();
    for (const auto& file : m_state.files) {
      // These built together before, so they build again.
      if (!Build(*pool, file, error)) return false;
    }
    for (int i = 0; i < m_set.file_size(); ++i) {
      const std::string& name = m_set.file(i).name();
      if (m_index.count(name) == 0) m_index.emplace(name, i);
    }
    m_mark.assign(m_set.file_size(), Mark::NotBuilt);
    m_added = m_state.files;
    for (int i = 0; i < m_set.file_size(); ++i) {
      if (!BuildWithImports(*pool, i, error)) return false;
    }
    // Everything has built, so the swap starts here. The old factory goes first because its
    // prototypes refer to descriptors in the old pool, which the next assignment destroys.
    m_state.factory.reset();
    m_state.pool = std::move(pool);
    m_state.factory = std::make_unique<gpb::DynamicMessageFactory>(m_state.pool.get());
    m_state.files = std::move(m_added);
    return true;
  }

 private:
  enum class Mark { NotBuilt, Building, Built };

  static bool Build(gpb::DescriptorPool& pool, const gpb::FileDescriptorProto& file, std::string& error) {
    CollectBuildErrors errors;
    if (pool.BuildFileCollectingErrors(file, &errors) != nullptr) return true;
    error = "pb.load: cannot build \"" + file.name() + "\": " + errors.text();
    return false;
  }

  // Builds the imports that the set itself carries first, so the set's order does not matter.
  // An import that is neither in the set nor loaded before is reported by the pool.
  bool BuildWithImports(gpb::DescriptorPool& pool, int index, std::string& error) {
    // Built means an earlier import already pulled this file in; Building means it is still open
    // further up the call chain, which is a cycle. For a set [a, b] where a imports b, index 0
    // opens a, builds b, then a, and index 1 returns here at once.
    if (m_mark[index] == Mark::Built) return true;
    const gpb::FileDescriptorProto& file = m_set.file(index);
    if (m_mark[index] == Mark::Building) {
      error = "pb.load: \"" + file.name() + "\" imports itself through a cycle of imports";
      return false;
    }
    m_mark[index] = Mark::Building;
    for (const std::string& dependency : file.dependency()) {
      const auto found = m_index.find(dependency);
      if (found != m_index.end() && !BuildWithImports(pool, found->second, error)) return false;
    }
    // Asked before Build, since afterwards the answer would be yes for new files too. Known files
    // stay out of m_added; otherwise loading one set twice would store its files twice for later
    // loads to replay.
    const bool known = pool.FindFileByName(file.name()) != nullptr;
    // A file of that name already in the pool is accepted only when it is the same file.
    if (!Build(pool, file, error)) return false;
    // Appended after the file's imports, so imports stand before their importers in m_added. The
    // plain replay at the start of the next Load depends on that order.
    if (!known) m_added.push_back(file);
    m_mark[index] = Mark::Built;
    return true;
  }

  PbState& m_state;
  const gpb::FileDescriptorSet& m_set;
  std::map<std::string, int> m_index;
  std::vector<Mark> m_mark;
  std::vector<gpb::FileDescriptorProto> m_added;
};

const gpb::Descriptor* FindMessageType(const PbState& state, std::string_view name) {
  if (!name.empty() && name.front() == '.') name.remove_prefix(1);
  return state.pool->FindMessageTypeByName(std::string(name));
}

std::string UnknownTypeMessage(const char* function, std::string_view name) {
  return std::string("pb.") + function + ": unknown message type '" + std::string(name) +
         "' (load its descriptor set with pb.load first)";
}

// Whole numbers in full (2^64 rather than 1.8446744073709552e+19), others with every digit.
std::string FormatNumber(double value) {
  char text[64];
  // %.0f is used only below 1e21, where at most 21 digits and a sign fit the buffer; 1e300 would
  // need 301 characters. Infinity and NaN fail isfinite and go through %.17g.
  const bool whole = std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e21;
  snprintf(text, sizeof text, whole ? "%.0f" : "%.17g", value);
  return text;
}

// ---------------------------------------------------------------------------------------------
// Lua table -> message

class Encoder {
 public:
  Encoder(lua_State* L, PbState& state, const gpb::Descriptor* root) : m_L(L), m_state(state), m_root(root) {}

  // The table at the absolute stack index `table` fills `message`.
  bool FillMessage(int table, gpb::Message& message, int depth) {
    // Walks the Lua table rather than the declared fields, so a misspelled name is found instead
    // of passed over. Nested messages come back here through FillField and SetValue. On failure
    // the stack and m_path stay as they are, since EncodeResults then returns an error and drops
    // the encoder.
    const gpb::Descriptor* type = message.GetDescriptor();
    // The root is depth 0 and each nested message adds one, so a table that contains itself stops
    // at depth 101 instead of exhausting the C++ stack.
    if (depth > MAX_DEPTH) {
      return Fail("is nested deeper than " + std::to_string(MAX_DEPTH) + " levels (is the table cyclic?)");
    }
    // Four slots cover one level: this loop's key and value, plus the key and element that FillMap
    // holds at the same time. A nested message reserves its own four.
    if (!lua_checkstack(m_L, 4)) return Fail("is nested too deeply for the Lua stack");
    // One slot per oneof, holding the member met so far in this table. Setting a second member
    // through reflection would silently clear the first, and since lua_next has no defined order,
    // the survivor would be arbitrary.
    std::vector<const gpb::FieldDescriptor*> oneof_members(type->oneof_decl_count(), nullptr);
    lua_pushnil(m_L);                    // [nil]
    while (lua_next(m_L, table) != 0) {  // [key, value]
      // The type is tested before lua_tolstring, because that call turns a number into a string in
      // place, and a changed key would confuse the following lua_next.
      if (lua_type(m_L, -2) != LUA_TSTRING) {
        return Fail("has a key of type " + std::string(luaL_typename(m_L, -2)) + " in message '" + type->full_name() +
                    "' (field names are strings)");
      }
      size_t name_size = 0;
      const char* name = lua_tolstring(m_L, -2, &name_size);
      const gpb::FieldDescriptor* field = type->FindFieldByName(std::string(name, name_size));
      m_path.push_back("." + std::string(name, name_size));
      if (field == nullptr) {
        return Fail("does not exist in message '" + type->full_name() + "'");
      }
      // real_containing_oneof is null for the synthetic oneof that protobuf makes around a proto3
      // optional field, so such a field is treated as a plain one.
      if (const gpb::OneofDescriptor* oneof = field->real_containing_oneof()) {
        const gpb::FieldDescriptor*& member = oneof_members[oneof->index()];
        if (member != nullptr) {
          return Fail("shares the oneof '" + oneof->name() + "' with field '" + member->name() +
                      "', which is set too (set only one)");
        }
        member = field;
      }
      if (!FillField(lua_gettop(m_L), message, field, depth)) return false;
      m_path.pop_back();
      lua_pop(m_L, 1);  // [key]
    }
    return true;  // []
  }

  const std::string& error() const { return m_error; }

 private:
  bool FillField(int value, gpb::Message& message, const gpb::FieldDescriptor* field, int depth) {
    // The map test comes first because protobuf represents a map as a repeated field of entry
    // messages, so is_repeated is true for it as well.
    if (field->is_map()) return FillMap(value, message, field, depth);
    if (field->is_repeated()) return FillRepeated(value, message, field, depth);
    return SetValue(value, message, field, false, depth);
  }

  bool FillRepeated(int value, gpb::Message& message, const gpb::FieldDescriptor* field, int depth) {
    if (lua_type(m_L, value) != LUA_TTABLE) return WrongType(value, "an array (table)");
    // An array here means keys 1..n and nothing else: anything else would be dropped silently.
    lua_Integer count = 0;
    // Table keys are distinct, so when all are whole numbers from 1 up, the largest equals the
    // count exactly for 1..n. Keys 1, 2, 4 give count 3 and largest 4, which means a hole; an
    // empty table gives 0 and 0 and adds nothing.
    lua_Number largest = 0;
    lua_pushnil(m_L);                    // [nil]
    while (lua_next(m_L, value) != 0) {  // [key, element]
      // A key that is not a number becomes 0 and fails the same test as -1 or 1.5. lua_tonumber
      // alone would accept the string '1', which lua_rawgeti below would not find.
      const lua_Number key = lua_type(m_L, -2) == LUA_TNUMBER ? lua_tonumber(m_L, -2) : 0;
      if (key < 1 || key != std::floor(key)) {
        lua_pop(m_L, 1);  // [key]
        std::string shown = lua_type(m_L, -1) == LUA_TSTRING   ? "'" + std::string(lua_tostring(m_L, -1)) + "'"
                            : lua_type(m_L, -1) == LUA_TNUMBER ? FormatNumber(lua_tonumber(m_L, -1))
                                                               : std::string(luaL_typename(m_L, -1));
        return Fail("is repeated and expects an array with keys 1..n, got key " + shown);
      }
      ++count;
      largest = std::max(largest, key);
      lua_pop(m_L, 1);  // [key]
    }
    if (largest != static_cast<lua_Number>(count)) {
      return Fail("is repeated and expects an array with keys 1..n, got a table with holes");
    }
    // A second pass by index, because lua_next may visit elements in another order, while a
    // repeated field keeps the order of adding.
    for (lua_Integer i = 1; i <= count; ++i) {
      lua_rawgeti(m_L, value, static_cast<int>(i));  // [element]
      m_path.push_back("[" + std::to_string(i) + "]");
      if (!SetValue(lua_gettop(m_L), message, field, true, depth)) return false;
      m_path.pop_back();
      lua_pop(m_L, 1);  // []
    }
    return true;
  }

  // Adds one entry message per pair and sets its key and value as two singular fields, so keys
  // follow the same conversion rules as values: a 64-bit key may be a decimal string. m_map_key is
  // set only while the key is converted, which makes Fail name the key; afterwards the key becomes
  // a path part for errors in the value.
  bool FillMap(int value, gpb::Message& message, const gpb::FieldDescriptor* field, int depth) {
    if (lua_type(m_L, value) != LUA_TTABLE) return WrongType(value, "a map (table)");
    const gpb::Descriptor* entry_type = field->message_type();
    const gpb::FieldDescriptor* key_field = entry_type->map_key();
    const gpb::FieldDescriptor* value_field = entry_type->map_value();
    const gpb::Reflection* reflection = message.GetReflection();
    lua_pushnil(m_L);                    // [nil]
    while (lua_next(m_L, value) != 0) {  // [key, element]
      const int key = lua_gettop(m_L) - 1;
      gpb::Message* entry = reflection->AddMessage(&message, field, m_state.factory.get());
      m_map_key = KeyText(key);
      if (!SetValue(key, *entry, key_field, false, depth)) return false;
      m_path.push_back("[" + *m_map_key + "]");
      m_map_key.reset();
      if (!SetValue(key + 1, *entry, value_field, false, depth)) return false;
      m_path.pop_back();
      lua_pop(m_L, 1);  // [key]
    }
    return true;
  }

  // Sets (or adds, for a repeated field) the Lua value at `value`.
  bool SetValue(int value, gpb::Message& message, const gpb::FieldDescriptor* field, bool add, int depth) {
    // Values are checked strictly against their Lua type, without Lua's usual coercions between
    // numbers and strings. The add flag picks the reflection call, since Add works on repeated
    // fields and Set on singular ones.
    const gpb::Reflection* r = message.GetReflection();
    switch (field->cpp_type()) {
      case gpb::FieldDescriptor::CPPTYPE_INT32: {
        int64_t v = 0;
        if (!ToSigned(value, field, INT32_MIN, INT32_MAX, false, v)) return false;
        add ? r->AddInt32(&message, field, static_cast<int32_t>(v))
            : r->SetInt32(&message, field, static_cast<int32_t>(v));
        return true;
      }
      case gpb::FieldDescriptor::CPPTYPE_INT64: {
        int64_t v = 0;
        if (!ToSigned(value, field, INT64_MIN, INT64_MAX, true, v)) return false;
        add ? r->AddInt64(&message, field, v) : r->SetInt64(&message, field, v);
        return true;
      }
      case gpb::FieldDescriptor::CPPTYPE_UINT32: {
        uint64_t v = 0;
        if (!ToUnsigned(value, field, UINT32_MAX, false, v)) return false;
        add ? r->AddUInt32(&message, field, static_cast<uint32_t>(v))
            : r->SetUInt32(&message, field, static_cast<uint32_t>(v));
        return true;
      }
      case gpb::FieldDescriptor::CPPTYPE_UINT64: {
        uint64_t v = 0;
        if (!ToUnsigned(value, field, UINT64_MAX, true, v)) return false;
        add ? r->AddUInt64(&message, field, v) : r->SetUInt64(&message, field, v);
        return true;
      }
      case gpb::FieldDescriptor::CPPTYPE_DOUBLE:
      case gpb::FieldDescriptor::CPPTYPE_FLOAT: {
        if (lua_type(m_L, value) != LUA_TNUMBER)
          return WrongType(value, "a number (" + std::string(field->type_name()) + ")");
        const double v = lua_tonumber(m_L, value);
        if (field->cpp_type() == gpb::FieldDescriptor::CPPTYPE_DOUBLE) {
          add ? r->AddDouble(&message, field, v) : r->SetDouble(&message, field, v);
        } else {
          add ? r->AddFloat(&message, field, static_cast<float>(v))
              : r->SetFloat(&message, field, static_cast<float>(v));
        }
        return true;
      }
      case gpb::FieldDescriptor::CPPTYPE_BOOL: {
        if (lua_type(m_L, value) != LUA_TBOOLEAN) return WrongType(value, "a boolean");
        const bool v = lua_toboolean(m_L, value) != 0;
        add ? r->AddBool(&message, field, v) : r->SetBool(&message, field, v);
        return true;
      }
      case gpb::FieldDescriptor::CPPTYPE_STRING: {
        // A number is refused although lua_tolstring would take it: that call would rewrite the
        // stack slot, and a map key there is still needed by lua_next.
        if (lua_type(m_L, value) != LUA_TSTRING)
          return WrongType(value, "a string (" + std::string(field->type_name()) + ")");
        size_t size = 0;
        const char* data = lua_tolstring(m_L, value, &size);
        // protobuf serializes a proto3 string that is not UTF-8 with only a log line, and then
        // every parser, ours included, rejects the whole message. This is the check its parser
        // makes.
        if (field->type() == gpb::FieldDescriptor::TYPE_STRING &&
            field->file()->syntax() == gpb::FileDescriptor::SYNTAX_PROTO3 &&
            (size > INT32_MAX || !gpb::internal::IsStructurallyValidUTF8(data, static_cast<int>(size)))) {
          return Fail("is a proto3 string and must hold UTF-8 text (raw bytes belong in a bytes field)");
        }
        std::string v(data, size);
        add ? r->AddString(&message, field, std::move(v)) : r->SetString(&message, field, std::move(v));
        return true;
      }
      case gpb::FieldDescriptor::CPPTYPE_ENUM:
        return SetEnum(value, message, field, add);
      case gpb::FieldDescriptor::CPPTYPE_MESSAGE: {
        if (lua_type(m_L, value) != LUA_TTABLE)
          return WrongType(value, "a table (message '" + field->message_type()->full_name() + "')");
        // MutableMessage marks the field as set even when the Lua table is empty, so {child = {}}
        // encodes a present but empty child. Only this step raises depth; repeated fields and maps
        // pass it on unchanged.
        gpb::Message* child = add ? r->AddMessage(&message, field, m_state.factory.get())
                                  : r->MutableMessage(&message, field, m_state.factory.get());
        return FillMessage(value, *child, depth + 1);
      }
    }
    return Fail("has a type this module does not know");
  }

  bool SetEnum(int value, gpb::Message& message, const gpb::FieldDescriptor* field, bool add) {
    const gpb::EnumDescriptor* type = field->enum_type();
    const gpb::Reflection* r = message.GetReflection();
    if (lua_type(m_L, value) == LUA_TSTRING) {
      const gpb::EnumValueDescriptor* named = type->FindValueByName(lua_tostring(m_L, value));
      if (named == nullptr) {
        return Fail("has no value named '" + std::string(lua_tostring(m_L, value)) + "' in enum '" + type->full_name() +
                    "'");
      }
      add ? r->AddEnum(&message, field, named) : r->SetEnum(&message, field, named);
      return true;
    }
    if (lua_type(m_L, value) != LUA_TNUMBER)
      return WrongType(value, "an enum value name or number (enum '" + type->full_name() + "')");
    int64_t number = 0;
    if (!ToSigned(value, field, INT32_MIN, INT32_MAX, false, number)) return false;
    // Only proto3 enums are open: a proto2 enum keeps numbers it does not name out of the field.
    if (type->FindValueByNumber(static_cast<int>(number)) == nullptr &&
        type->file()->syntax() != gpb::FileDescriptor::SYNTAX_PROTO3) {
      return Fail("has no value numbered " + std::to_string(number) + " in enum '" + type->full_name() + "'");
    }
    add ? r->AddEnumValue(&message, field, static_cast<int>(number))
        : r->SetEnumValue(&message, field, static_cast<int>(number));
    return true;
  }

  // low and high apply to the number path only. The string path relies on from_chars, which checks
  // just the int64_t range, so take_string must go with full 64-bit limits, as in the INT64 case.
  // out is meaningful only when true is returned.
  bool ToSigned(int value, const gpb::FieldDescriptor* field, int64_t low, int64_t high, bool take_string,
                int64_t& out) {
    if (take_string && lua_type(m_L, value) == LUA_TSTRING) {
      size_t size = 0;
      const char* text = lua_tolstring(m_L, value, &size);
      const auto [end, ec] = std::from_chars(text, text + size, out);
      if (ec == std::errc::result_out_of_range) return OutOfRange(std::string("'") + text + "'", field);
      // from_chars takes no leading space or plus sign and stops at the first foreign character,
      // so end must reach the end of the text: '12x' parses as 12 but leaves end at the x and is
      // refused.
      if (size == 0 || ec != std::errc() || end != text + size) {
        return Fail("expects an integer (" + std::string(field->type_name()) + "), got string '" + text + "'");
      }
      return true;
    }
    double number = 0;
    if (!ToInteger(value, field, take_string, number)) return false;
    // Casting a double outside the int64_t range is undefined, so the test comes first. The upper
    // bound is 2^63 with >=, because INT64_MAX has no exact double: it would round up to 2^63 and
    // let that value through.
    if (number < -9223372036854775808.0 || number >= 9223372036854775808.0)
      return OutOfRange(FormatNumber(number), field);
    out = static_cast<int64_t>(number);
    if (out < low || out > high) return OutOfRange(FormatNumber(number), field);
    return true;
  }

  bool ToUnsigned(int value, const gpb::FieldDescriptor* field, uint64_t high, bool take_string, uint64_t& out) {
    if (take_string && lua_type(m_L, value) == LUA_TSTRING) {
      size_t size = 0;
      const char* text = lua_tolstring(m_L, value, &size);
      const auto [end, ec] = std::from_chars(text, text + size, out);
      // For an unsigned type from_chars treats '-5' as malformed, so the sign is tested separately
      // to report it as out of range instead.
      if (ec == std::errc::result_out_of_range || (size > 0 && text[0] == '-')) {
        return OutOfRange(std::string("'") + text + "'", field);
      }
      if (size == 0 || ec != std::errc() || end != text + size) {
        return Fail("expects an integer (" + std::string(field->type_name()) + "), got string '" + text + "'");
      }
      return true;
    }
    double number = 0;
    if (!ToInteger(value, field, take_string, number)) return false;
    if (number < 0 || number >= 18446744073709551616.0) return OutOfRange(FormatNumber(number), field);
    out = static_cast<uint64_t>(number);
    if (out > high) return OutOfRange(FormatNumber(number), field);
    return true;
  }

  // Accepts only a Lua number without a fraction: 3.0 passes, while 3.5, NaN and infinity fail.
  // Range is left to the callers, so out may still be 1e300. take_string changes just the error's
  // wording, as the callers handle strings before this call.
  bool ToInteger(int value, const gpb::FieldDescriptor* field, bool take_string, double& out) {
    const std::string expected =
        std::string("an integer (") + field->type_name() + (take_string ? ", a number or a decimal string)" : ")");
    if (lua_type(m_L, value) != LUA_TNUMBER) return WrongType(value, expected);
    out = lua_tonumber(m_L, value);
    if (!std::isfinite(out) || out != std::floor(out)) {
      return Fail("expects " + expected + ", got " + FormatNumber(out));
    }
    return true;
  }

  bool OutOfRange(const std::string& shown, const gpb::FieldDescriptor* field) {
    return Fail("is " + std::string(field->type_name()) + ", and " + shown + " is out of its range");
  }

  bool WrongType(int value, const std::string& expected) {
    return Fail("expects " + expected + ", got " + luaL_typename(m_L, value));
  }

  // Gives text for error messages only. Numbers go through FormatNumber rather than lua_tostring,
  // which would turn the key into a string on the stack while FillMap's lua_next still needs it.
  std::string KeyText(int key) {
    switch (lua_type(m_L, key)) {
      case LUA_TSTRING:
        return lua_tostring(m_L, key);
      case LUA_TNUMBER:
        return FormatNumber(lua_tonumber(m_L, key));
      case LUA_TBOOLEAN:
        return lua_toboolean(m_L, key) ? "true" : "false";
      default:
        return luaL_typename(m_L, key);
    }
  }

  // Always returns false, so callers can return its result directly. Path parts join as they are:
  // '.items', '[2]', '.count' become 'items[2].count' once the leading dot is dropped. With
  // m_map_key 'abc' and path '.scores' the text says: the key abc of field 'scores', then the
  // problem. An empty path means the root message itself.
  bool Fail(const std::string& problem) {
    std::string path;
    for (const auto& part : m_path) path += part;
    if (!path.empty() && path.front() == '.') path.erase(0, 1);
    m_error = "pb.encode: '" + m_root->full_name() + "': ";
    if (m_map_key) m_error += "the key " + *m_map_key + " of ";
    m_error += path.empty() ? "the message " : "field '" + path + "' ";
    m_error += problem;
    return false;
  }

  lua_State* m_L;
  PbState& m_state;
  const gpb::Descriptor* m_root;
  std::vector<std::string> m_path;
  std::optional<std::string> m_map_key;  // set while a map key is converted
  std::string m_error;
};

// ---------------------------------------------------------------------------------------------
// Message -> Lua table

class Decoder {
 public:
  explicit Decoder(lua_State* L) : m_L(L) {}

  // Pushes the table of `message`; false (with nothing pushed that matters) when the Lua stack
  // cannot grow.
  bool PushMessage(const gpb::Message& message) {
    // One level holds at most four values at once: table, map, key and value. Nested messages
    // reserve again for themselves, so the depth that can be decoded depends on what Lua grants.
    if (!lua_checkstack(m_L, 6)) return false;
    const gpb::Descriptor* type = message.GetDescriptor();
    const gpb::Reflection* r = message.GetReflection();
    lua_createtable(m_L, 0, type->field_count());  // [table]
    for (int i = 0; i < type->field_count(); ++i) {
      const gpb::FieldDescriptor* field = type->field(i);
      if (field->is_map()) {
        if (!PushMap(message, field)) return false;
      } else if (field->is_repeated()) {
        const int size = r->FieldSize(message, field);
        lua_createtable(m_L, size, 0);  // [table, array]
        for (int j = 0; j < size; ++j) {
          if (!PushValue(message, field, j)) return false;  // [table, array, element]
          lua_rawseti(m_L, -2, j + 1);                      // [table, array]
        }
      } else if (field->has_presence() && !r->HasField(message, field)) {
        // Only the table is on the stack here, so skipping the shared lua_setfield keeps it
        // balanced; the other branches have pushed the one value that call takes.
        continue;
      } else if (!PushValue(message, field, -1)) {
        return false;
      }
      lua_setfield(m_L, -2, field->name().c_str());  // [table]
    }
    return true;
  }

 private:
  // Reflection shows the map as a list of entry messages. lua_rawset would raise on a nil or NaN
  // key, but protobuf map keys are integers, booleans or strings, so neither occurs. A 64-bit key
  // beyond 2^53 becomes a string key.
  bool PushMap(const gpb::Message& message, const gpb::FieldDescriptor* field) {
    const gpb::Reflection* r = message.GetReflection();
    const gpb::FieldDescriptor* key_field = field->message_type()->map_key();
    const gpb::FieldDescriptor* value_field = field->message_type()->map_value();
    const int size = r->FieldSize(message, field);
    lua_createtable(m_L, 0, size);  // [map]
    for (int j = 0; j < size; ++j) {
      const gpb::Message& entry = r->GetRepeatedMessage(message, field, j);
      if (!PushValue(entry, key_field, -1)) return false;    // [map, key]
      if (!PushValue(entry, value_field, -1)) return false;  // [map, key, value]
      lua_rawset(m_L, -3);                                   // [map]
    }
    return true;
  }

  // Pushes the value of a singular field (index -1) or of one element of a repeated field.
  bool PushValue(const gpb::Message& message, const gpb::FieldDescriptor* field, int index) {
    // Adds exactly one value when it returns true, which the callers' stack handling counts on. A
    // false from a nested PushMessage is passed up without cleaning, and DecodeResults then resets
    // the stack.
    const gpb::Reflection* r = message.GetReflection();
    const bool one = index < 0;
    switch (field->cpp_type()) {
      case gpb::FieldDescriptor::CPPTYPE_INT32:
        lua_pushnumber(m_L, one ? r->GetInt32(message, field) : r->GetRepeatedInt32(message, field, index));
        return true;
      case gpb::FieldDescriptor::CPPTYPE_UINT32:
        lua_pushnumber(m_L, one ? r->GetUInt32(message, field) : r->GetRepeatedUInt32(message, field, index));
        return true;
      case gpb::FieldDescriptor::CPPTYPE_INT64: {
        const int64_t v = one ? r->GetInt64(message, field) : r->GetRepeatedInt64(message, field, index);
        // Both ends are included: 9007199254740992 becomes a number, while 9007199254740993 would
        // round to that same double and is pushed as text. ToSigned reads such text back, so the
        // value can be encoded again without loss.
        if (v >= -MAX_EXACT_INTEGER && v <= MAX_EXACT_INTEGER) {
          lua_pushnumber(m_L, static_cast<lua_Number>(v));
        } else {
          lua_pushstring(m_L, std::to_string(v).c_str());
        }
        return true;
      }
      case gpb::FieldDescriptor::CPPTYPE_UINT64: {
        const uint64_t v = one ? r->GetUInt64(message, field) : r->GetRepeatedUInt64(message, field, index);
        if (v <= static_cast<uint64_t>(MAX_EXACT_INTEGER)) {
          lua_pushnumber(m_L, static_cast<lua_Number>(v));
        } else {
          lua_pushstring(m_L, std::to_string(v).c_str());
        }
        return true;
      }
      case gpb::FieldDescriptor::CPPTYPE_DOUBLE:
        lua_pushnumber(m_L, one ? r->GetDouble(message, field) : r->GetRepeatedDouble(message, field, index));
        return true;
      case gpb::FieldDescriptor::CPPTYPE_FLOAT:
        lua_pushnumber(m_L, one ? r->GetFloat(message, field) : r->GetRepeatedFloat(message, field, index));
        return true;
      case gpb::FieldDescriptor::CPPTYPE_BOOL:
        lua_pushboolean(m_L, one ? r->GetBool(message, field) : r->GetRepeatedBool(message, field, index));
        return true;
      case gpb::FieldDescriptor::CPPTYPE_STRING: {
        // scratch must outlive v: the reflection call may return a reference to it when the field
        // is not stored as a plain std::string. Passing the length to Lua keeps embedded zero
        // bytes.
        std::string scratch;
        const std::string& v = one ? r->GetStringReference(message, field, &scratch)
                                   : r->GetRepeatedStringReference(message, field, index, &scratch);
        lua_pushlstring(m_L, v.data(), v.size());
        return true;
      }
      case gpb::FieldDescriptor::CPPTYPE_ENUM: {
        const int number = one ? r->GetEnumValue(message, field) : r->GetRepeatedEnumValue(message, field, index);
        if (const gpb::EnumValueDescriptor* named = field->enum_type()->FindValueByNumber(number)) {
          lua_pushstring(m_L, named->name().c_str());
        } else {
          lua_pushnumber(m_L, number);
        }
        return true;
      }
      case gpb::FieldDescriptor::CPPTYPE_MESSAGE:
        return PushMessage(one ? r->GetMessage(message, field) : r->GetRepeatedMessage(message, field, index));
    }
    return false;
  }

  lua_State* m_L;
};

// ---------------------------------------------------------------------------------------------
// The module's functions. Each *Results function returns its number of results, or -1 with the
// error message pushed for its caller to raise.

int LoadResults(lua_State* L) {
  // The argument checks raise Lua errors directly, so they stand before the first C++ object with
  // a destructor; EncodeResults and DecodeResults keep the same order. After them, an empty error
  // string means success.
  size_t size = 0;
  const char* data = luaL_checklstring(L, 1, &size);
  PbState& state = GetState(L);
  std::string error;
  gpb::FileDescriptorSet set;
  if (size > INT32_MAX || !set.ParseFromArray(data, static_cast<int>(size))) {
    error =
        "pb.load: the bytes are not a serialized FileDescriptorSet (write one with protoc "
        "--descriptor_set_out --include_imports)";
  } else {
    SetLoader(state, set).Load(error);
  }
  if (!error.empty()) {
    lua_pushboolean(L, 0);                           // [false]
    lua_pushlstring(L, error.data(), error.size());  // [false, message]
    return 2;
  }
  lua_pushboolean(L, 1);  // [true]
  return 1;
}

// Looks up the type, creates an empty message from the factory's prototype, lets Encoder fill it
// from the table at index 2, then checks and serializes it. A bad type name or table content gives
// -1, so Encode raises once the message and strings here are gone.
int EncodeResults(lua_State* L) {
  size_t name_size = 0;
  const char* name = luaL_checklstring(L, 1, &name_size);
  luaL_checktype(L, 2, LUA_TTABLE);
  PbState& state = GetState(L);
  std::string error;
  const gpb::Descriptor* type = FindMessageType(state, {name, name_size});
  if (type == nullptr) {
    error = UnknownTypeMessage("encode", {name, name_size});
    lua_pushlstring(L, error.data(), error.size());  // [message]
    return -1;
  }
  std::unique_ptr<gpb::Message> message(state.factory->GetPrototype(type)->New());
  Encoder encoder(L, state, type);
  if (!encoder.FillMessage(2, *message, 0)) {
    lua_pushlstring(L, encoder.error().data(), encoder.error().size());  // [..., message]
    return -1;
  }
  std::string bytes;
  // Required fields are checked on their own because the Partial serializer skips that check; this
  // way the error can list the missing ones.
  if (!message->IsInitialized()) {
    error =
        "pb.encode: '" + type->full_name() + "': required fields are missing: " + message->InitializationErrorString();
  } else if (!message->SerializePartialToString(&bytes)) {
    error = "pb.encode: '" + type->full_name() + "': the message is too large to serialize";
  }
  if (!error.empty()) {
    lua_pushlstring(L, error.data(), error.size());  // [message]
    return -1;
  }
  lua_pushlstring(L, bytes.data(), bytes.size());  // [bytes]
  return 1;
}

// Has two kinds of failure: an unknown type name or a Lua stack that cannot grow gives -1 and is
// raised, while bad input bytes give nil and a message as ordinary results, which a script can
// handle without pcall.
int DecodeResults(lua_State* L) {
  size_t name_size = 0;
  const char* name = luaL_checklstring(L, 1, &name_size);
  size_t size = 0;
  const char* data = luaL_checklstring(L, 2, &size);
  PbState& state = GetState(L);
  std::string error;
  const gpb::Descriptor* type = FindMessageType(state, {name, name_size});
  if (type == nullptr) {
    error = UnknownTypeMessage("decode", {name, name_size});
    lua_pushlstring(L, error.data(), error.size());  // [message]
    return -1;
  }
  std::unique_ptr<gpb::Message> message(state.factory->GetPrototype(type)->New());
  if (size > INT32_MAX || !message->ParsePartialFromArray(data, static_cast<int>(size))) {
    error = "pb.decode: the bytes are not a valid '" + type->full_name() + "' message";
  } else if (!message->IsInitialized()) {
    error =
        "pb.decode: '" + type->full_name() + "' is missing required fields: " + message->InitializationErrorString();
  }
  if (!error.empty()) {
    lua_pushnil(L);                                  // [nil]
    lua_pushlstring(L, error.data(), error.size());  // [nil, message]
    return 2;
  }
  const int top = lua_gettop(L);
  if (!Decoder(L).PushMessage(*message)) {
    lua_settop(L, top);
    lua_pushstring(L, "pb.decode: the message is nested too deeply for the Lua stack");  // [message]
    return -1;
  }
  return 1;  // [table]
}

// lua_error does not return and may leave by a jump that skips destructors. Hence the split in
// these three wrappers: the worker returns first, destroying its C++ objects, and only a plain int
// is left when an error is raised.
int Load(lua_State* L) {
  const int results = LoadResults(L);
  return results < 0 ? lua_error(L) : results;
}

int Encode(lua_State* L) {
  const int results = EncodeResults(L);
  return results < 0 ? lua_error(L) : results;
}

int Decode(lua_State* L) {
  const int results = DecodeResults(L);
  return results < 0 ? lua_error(L) : results;
}

const luaL_Reg FUNCTIONS[] = {
    {"load", Load},
    {"encode", Encode},
    {"decode", Decode},
    {nullptr, nullptr},
};

}  // namespace

// EnsureState comes first because the registered functions call GetState, which raises when the
// registry holds no state yet.
extern "C" int luaopen_pb(lua_State* L) {
  EnsureState(L);
  // With a name, luaL_register also sets the global and package.loaded["pb"].
  luaL_register(L, "pb", FUNCTIONS);  // [module]
  return 1;
}

/*
 * Turns the JSON text of a config into a ServeConfig and throws ConfigError for what it does not
 * accept. FromJson parses the text and hands each section that is present to its reader; LoadFile
 * feeds it the contents of a file. The readers here wrap their object in a Section, check the key
 * names first, then read value by value into a struct that starts from its defaults. An absent
 * optional key leaves the default alone and a bad value throws, so a caller gets a whole config or
 * none.
 */
#include "serve_config.h"

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <set>
#include <utility>

#include "config_error.h"

namespace zvserve {

namespace {

using nlohmann::json;

// One JSON object of the config with the dotted name it is reached by, for messages.
class Section {
 public:
  // An empty name stands for the top level. The type is checked here so that the other methods can
  // take an object for granted.
  Section(const json& object, std::string name) : m_object(object), m_name(std::move(name)) {
    if (!m_object.is_object()) Fail(m_name.empty() ? "the top level" : m_name, "must be a JSON object");
  }

  // Static, so that it also serves names put together by hand. It never returns, which is why the
  // checks that call it need no return of their own.
  [[noreturn]] static void Fail(const std::string& name, const std::string& what) {
    throw ConfigError("config: " + name + " " + what);
  }

  // Refuses keys outside `known`: a misspelt key would otherwise leave a test running against
  // the default it meant to change.
  void AllowOnly(std::initializer_list<std::string_view> known) const {
    // The set is for lookup only. The message walks `known` instead, so the keys are listed in the
    // order the reader wrote them.
    const std::set<std::string_view> names(known);
    for (const auto& item : m_object.items()) {
      if (!names.count(item.key())) {
        std::string list;
        for (std::string_view name : known) list += (list.empty() ? "" : ", ") + std::string(name);
        Fail(Name(item.key()), "is not a known key (known: " + list + ")");
      }
    }
  }

  // Null means the key is absent; a key given as JSON null is found and then fails the type check
  // of its reader. The pointer leads into the parsed document and is valid only as long as that
  // is.
  const json* Find(const std::string& key) const {
    auto it = m_object.find(key);
    return it == m_object.end() ? nullptr : &*it;
  }

  // Gives the full path for messages: "mode" in the section "cdn.faults[0]" becomes
  // "cdn.faults[0].mode", while a top-level key stays as it is.
  std::string Name(const std::string& key) const { return m_name.empty() ? key : m_name + "." + key; }

  // Both bounds are inclusive, and `out` keeps its value when the key is absent. 5.0 is refused,
  // as it parses as a floating-point number.
  void Read(const std::string& key, int& out, int low, int high) const {
    const json* value = Find(key);
    if (!value) return;
    if (!value->is_number_integer()) Fail(Name(key), "must be an integer");
    // Compared as 64 bits before the cast: 3000000000 is refused here, where a direct conversion
    // to int would wrap to a negative number.
    const auto number = value->get<int64_t>();
    if (number < low || number > high)
      Fail(Name(key), "must lie between " + std::to_string(low) + " and " + std::to_string(high));
    out = static_cast<int>(number);
  }

  void Read(const std::string& key, uint64_t& out) const {
    const json* value = Find(key);
    if (!value) return;
    // The sign test goes through int64_t, so the largest value accepted is 2^63 - 1; a larger one
    // turns negative and is refused like -1.
    if (!value->is_number_integer() || value->get<int64_t>() < 0) Fail(Name(key), "must be an integer of 0 or more");
    out = value->get<uint64_t>();
  }

  // Stays unset when the key is absent, so that a given 0 can be told from no value. The type and
  // sign checks are those of the plain overload.
  void Read(const std::string& key, std::optional<uint64_t>& out) const {
    if (!Find(key)) return;
    uint64_t number = 0;
    Read(key, number);
    out = number;
  }

  void Read(const std::string& key, std::string& out) const {
    const json* value = Find(key);
    if (!value) return;
    if (!value->is_string()) Fail(Name(key), "must be a string");
    out = value->get<std::string>();
  }

  void Read(const std::string& key, std::optional<std::string>& out) const {
    if (!Find(key)) return;
    std::string text;
    Read(key, text);
    out = std::move(text);
  }

  void Read(const std::string& key, std::vector<std::string>& out) const {
    const json* value = Find(key);
    if (!value) return;
    if (!value->is_array()) Fail(Name(key), "must be an array of strings");
    // A given array replaces the default list instead of adding to it, so [] yields an empty list.
    out.clear();
    for (const auto& element : *value) {
      if (!element.is_string()) Fail(Name(key), "must be an array of strings");
      out.push_back(element.get<std::string>());
    }
  }

  void ReadWait(const std::string& key, int& out) const { Read(key, out, 0, MAX_WAIT_MS); }

  void ReadStatus(int& out) const { Read("status", out, 100, 599); }

  // Names must match exactly, case included. The list for the message grows while the loop looks
  // for a match, so it is complete whenever Fail is reached; a value that is not a string matches
  // nothing and ends there too.
  template <class Enum>
  void ReadMode(const std::string& key, Enum& out,
                std::initializer_list<std::pair<std::string_view, Enum>> modes) const {
    const json* value = Find(key);
    if (!value) return;
    std::string list;
    for (const auto& [name, mode] : modes) {
      if (value->is_string() && value->get<std::string>() == name) {
        out = mode;
        return;
      }
      list += (list.empty() ? "" : ", ") + std::string(name);
    }
    Fail(Name(key), "must be one of " + list);
  }

 private:
  // A reference, not a copy: the JSON must outlive the Section.
  const json& m_object;
  std::string m_name;
};

// A new key has to be added both to AllowOnly and to the reads below, or it is refused as unknown.
// The same holds for the other readers.
MaintenanceConfig ReadMaintenance(const json& object) {
  const Section section(object, "maintenance");
  section.AllowOnly({"error_code", "title", "content", "fault", "missing", "status", "delay_ms"});
  MaintenanceConfig config;
  section.Read("error_code", config.errorCode, INT32_MIN, INT32_MAX);
  section.Read("title", config.title);
  section.Read("content", config.content);
  section.ReadMode("fault", config.fault,
                   {{"none", MaintenanceFault::None},
                    {"not-json", MaintenanceFault::NotJson},
                    {"missing-keys", MaintenanceFault::MissingKeys},
                    {"empty-array", MaintenanceFault::EmptyArray},
                    {"wrong-type", MaintenanceFault::WrongType}});
  section.Read("missing", config.missing);
  section.ReadStatus(config.status);
  section.ReadWait("delay_ms", config.delayMs);
  return config;
}

// Keys that ReadUpdate copies into config.flags without interpreting them. Each must also stand in
// its AllowOnly list, which runs first; a flag absent from the JSON adds no entry.
constexpr std::string_view UPDATE_FLAGS[] = {"size",       "test_model",         "force_update",
                                             "clientIp",   "down_type",          "down_merge",
                                             "store_type", "enable_install_apk", "gg_review_version"};

UpdateConfig ReadUpdate(const json& object) {
  const Section section(object, "update");
  section.AllowOnly({"error_code", "version", "res_version", "apkurl", "urls", "size", "test_model", "force_update",
                     "clientIp", "down_type", "down_merge", "store_type", "enable_install_apk", "gg_review_version",
                     "fault", "missing", "bad_key", "status", "delay_ms"});
  UpdateConfig config;
  section.Read("error_code", config.errorCode, INT32_MIN, INT32_MAX);
  section.Read("version", config.version);
  section.Read("res_version", config.resVersion);
  section.Read("apkurl", config.apkUrl);
  // Assigned only when the key is there, so "urls": [] sets an empty list while leaving the key
  // out keeps the default.
  if (section.Find("urls")) {
    std::vector<std::string> urls;
    section.Read("urls", urls);
    config.urls = std::move(urls);
  }
  for (std::string_view flag : UPDATE_FLAGS) {
    const std::string key(flag);
    const json* value = section.Find(key);
    if (!value) continue;
    // The client reads every value as text and a number as its decimal text; both forms are
    // passed on unchanged so either can be tested.
    if (!value->is_string() && !value->is_number_integer())
      section.Fail(section.Name(key), "must be a string or an integer");
    config.flags[key] = *value;
  }
  section.ReadMode("fault", config.fault,
                   {{"none", UpdateFault::None},
                    {"not-json", UpdateFault::NotJson},
                    {"missing-keys", UpdateFault::MissingKeys},
                    {"bad-integer", UpdateFault::BadInteger},
                    {"empty-urls", UpdateFault::EmptyUrls}});
  section.Read("missing", config.missing);
  section.Read("bad_key", config.badKey);
  section.ReadStatus(config.status);
  section.ReadWait("delay_ms", config.delayMs);
  return config;
}

TelemetryConfig ReadTelemetry(const json& object) {
  const Section section(object, "telemetry");
  section.AllowOnly({"code", "fault", "status", "delay_ms"});
  TelemetryConfig config;
  // The bounds span the whole int range, so negative codes can be configured as well.
  section.Read("code", config.code, INT32_MIN, INT32_MAX);
  section.ReadMode("fault", config.fault,
                   {{"none", TelemetryFault::None},
                    {"not-json", TelemetryFault::NotJson},
                    {"missing-keys", TelemetryFault::MissingKeys}});
  section.ReadStatus(config.status);
  section.ReadWait("delay_ms", config.delayMs);
  return config;
}

CdnFault ReadCdnFault(const json& object, const std::string& name) {
  const Section section(object, name);
  section.AllowOnly({"path", "range", "mode", "status", "bytes", "offset", "stall_ms", "delay_ms", "times"});
  CdnFault fault;
  // The Read methods pass over absent keys in silence, so the two required ones are checked
  // beforehand.
  if (!section.Find("path")) Section::Fail(section.Name("path"), "is required (a pattern such as \"*.zip\")");
  if (!section.Find("mode")) Section::Fail(section.Name("mode"), "is required");
  section.Read("path", fault.path);
  section.Read("range", fault.range);
  section.ReadMode("mode", fault.mode,
                   {{"status", CdnFaultMode::Status},
                    {"ignore-range", CdnFaultMode::IgnoreRange},
                    {"truncate", CdnFaultMode::Truncate},
                    {"corrupt", CdnFaultMode::Corrupt},
                    {"stall", CdnFaultMode::Stall},
                    {"reset", CdnFaultMode::Reset},
                    {"delay", CdnFaultMode::Delay},
                    {"no-length", CdnFaultMode::NoLength},
                    {"overlong", CdnFaultMode::Overlong}});
  section.ReadStatus(fault.status);
  section.Read("bytes", fault.bytes);
  section.Read("offset", fault.offset);
  section.ReadWait("stall_ms", fault.stallMs);
  section.ReadWait("delay_ms", fault.delayMs);
  // 0 is allowed because LiveConfig::TakeCdnFault takes it as no limit on the uses.
  section.Read("times", fault.times, 0, INT32_MAX);
  return fault;
}

std::vector<CdnFault> ReadCdn(const json& object) {
  const Section section(object, "cdn");
  section.AllowOnly({"faults"});
  std::vector<CdnFault> faults;
  const json* list = section.Find("faults");
  if (!list) return faults;
  if (!list->is_array()) Section::Fail("cdn.faults", "must be an array of objects");
  // The order of the array is kept, since TakeCdnFault returns the first fault that applies. The
  // index starts at 0, so a mistake in the third entry is reported under "cdn.faults[2]".
  for (std::size_t i = 0; i < list->size(); ++i)
    faults.push_back(ReadCdnFault((*list)[i], "cdn.faults[" + std::to_string(i) + "]"));
  return faults;
}

}  // namespace

ServeConfig ServeConfig::FromJson(std::string_view text) {
  json root;
  try {
    root = json::parse(text);
  } catch (const json::parse_error& error) {
    // Changed into ConfigError because the control endpoint answers 400 for that type only. It
    // parses before it calls SetConfig, so a refused text leaves the running config in force.
    throw ConfigError(std::string("config: not JSON: ") + error.what());
  }
  const Section section(root, "");
  section.AllowOnly({"maintenance", "update", "telemetry", "cdn", "game"});
  ServeConfig config;
  if (const json* value = section.Find("maintenance")) config.maintenance = ReadMaintenance(*value);
  if (const json* value = section.Find("update")) config.update = ReadUpdate(*value);
  if (const json* value = section.Find("telemetry")) config.telemetry = ReadTelemetry(*value);
  if (const json* value = section.Find("cdn")) config.cdnFaults = ReadCdn(*value);
  if (const json* value = section.Find("game")) config.game = GameConfig::FromJson(*value);
  // Must come last: `section` and the `value` pointers above refer into `root`, which is emptied
  // by the move. The source keeps the document as it was given, for the control endpoint to show.
  config.source = std::move(root);
  return config;
}

ServeConfig ServeConfig::LoadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ConfigError(file.string() + ": cannot be read");
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  try {
    return FromJson(text);
  } catch (const ConfigError& error) {
    // Puts the file in front of the message, as in "serve.json: config: cdn.faults[0].mode is
    // required".
    throw ConfigError(file.string() + ": " + error.what());
  }
}

}  // namespace zvserve

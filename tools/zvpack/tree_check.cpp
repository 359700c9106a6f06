/*
 * Looks through a resource tree for mistakes that would stop or hamper the player, and gathers
 * them as findings instead of stopping at the first. CheckTree scans the tree, then passes the
 * names, the configuration, the keys, the templates and the scripts to separate checks that append
 * to one CheckReport. A failed scan ends the run early, since the later checks need its
 * ResourceTree. Engine components are really created on a scratch object to learn which fields
 * they read, so their types must be registered beforehand. Scripts are compiled but not run.
 */
#include "tree_check.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/object.h"
#include "engine/scene/component.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template_object.h"
#include "engine/ui/field_reader.h"
#include "pack_error.h"
#include "package_writer.h"
#include "resource_tree.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace zvpack {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The switches of config.txt: on exactly when the value is "true".
const std::set<std::string>& SwitchKeys() {
  // CheckConfigText warns when one of these holds anything but "true" or "false". A key added here
  // must be in KnownConfigKeys as well, because an unknown key is reported and skipped before its
  // value is looked at.
  static const std::set<std::string> keys{
      "LuaBundleMode",    "ResBundleMode",        "UpdateMode",       "UpdateCheck",      "GM",
      "Visitor",          "isReleaseEnvironment", "EnableInstallApk", "isDotBeforeLogin", "isGameDotEnable",
      "EncryptedScripts", "UseConfigGameIp"};
  return keys;
}

// The shell's own component types (registered by the player at start) and the template fields
// each reads. The engine's types are asked of its registry.
const std::map<std::string, std::set<std::string>>& ShellComponentFields() {
  // Kept by hand: when one of these components starts to read a new field, add it here or
  // templates that use it fail the check. An empty set means that the type takes no fields, so any
  // field given to it is an error.
  static const std::map<std::string, std::set<std::string>> types{
      {"AppMain", {}},
      {"Main", {}},
      {"DontDestroyObject", {}},
      {"LuaBehaviour", {"luaScriptName", "data"}},
      {"EventTriggerListener", {}},
      {"DragBehaviour", {}},
      {"DropBehaviour", {}},
      {"MyDrag", {}},
      {"CaptrueScreenShot", {}},
      {"BrowserHelper", {"embeddedBrowser"}},
      {"AsynLoadScene", {"loadingSlider", "targetValue"}},
      {"LoadingMono",
       {"_goCheck", "_goDecompress", "_goInstall", "_goUpdata", "_goUpdataSlider", "_goUpdataProgress", "_goUpdataSize",
        "_slider", "_sliderProgress", "_textDecompress", "stage", "customList"}},
      // Fish actors and swim paths.
      {"PathComp", {}},
      {"PathTag", {}},
      {"PathConvert", {}},
      {"FishPropertyData", {"properties"}},
      {"FishController", {"controller"}},
      {"FishAnimator", {}},
      {"FishMovies", {}},
      {"FishShade", {"targetImage"}},
      {"FishRaycast", {}},
      {"BulletCollider", {}},
      {"FishAttackCollider", {}},
      {"TurretEffect", {}},
      {"CamShake", {"setShakeTime", "shakeFps", "shakeLevel"}},
      {"EffectLod", {"highList", "middleList", "highShowList", "middleShowList"}},
      {"EffectShowOrHide", {"Effect"}},
      {"SlotMachineConfig", {"DebugMode", "UseDebugStrip", "effects", "popups"}},
      {"SlotBoardConfig",
       {"RowCount", "ColumnCount", "SymbolNames", "PayLine", "WinLineDuration", "AutoSpinDefaultDelay",
        "MinimumSpinDuration", "UnitSize", "FreeFallMode", "MixMode", "EnablePreshow", "PreshowThreshold",
        "SymbolGenerationStrategy", "Symbols"}},
      {"SlotReelConfig",
       {"ID", "RowIndex", "ColumnIndex", "GroupID", "ReelSize", "ReelTopExtendingSize", "ReelBottomExtendingSize",
        "StripIndexStart", "FreeFallMode", "NoMaskFreeFall", "MixMode", "ReverseEnabled",
        "EnableFreeFallEndLocalPositions", "ExtraHeight", "UnitSize", "FreeFallSpacingUnits", "StopOffset"}},
      {"HoldReelConfig", {"ID", "RowIndex", "ColumnIndex", "bReverse"}},
      {"SlotWindowAnimator", {}},
      {"SlotWindowSkelAnim",
       {"openname", "closename", "idlename", "playIdleAnimation", "needCloseOpen", "needCloseIdle", "openParticles",
        "idleParticles", "closeParticles"}},
  };
  return types;
}

int LineAt(const std::string& text, std::size_t offset) {
  offset = std::min(offset, text.size());
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// The line of the first `"key"` in `text`, 0 when it is not there.
int LineOfKey(const std::string& text, const std::string& key) {
  // The quotes belong to the search: without them "GameIp" would be found inside
  // "UseConfigGameIp". This is a plain text search, because the parsed document keeps no
  // positions.
  const auto at = text.find("\"" + key + "\"");
  return at == std::string::npos ? 0 : LineAt(text, at);
}

void Add(CheckReport& report, Finding::Level level, const std::string& file, int line, std::string message) {
  report.findings.push_back({level, file, line, std::move(message)});
}

void Error(CheckReport& report, const std::string& file, int line, std::string message) {
  Add(report, Finding::Level::Error, file, line, std::move(message));
}

void Warn(CheckReport& report, const std::string& file, int line, std::string message) {
  Add(report, Finding::Level::Warning, file, line, std::move(message));
}

// nlohmann's parse errors start with "[json.exception.parse_error.101] parse error at line 3,
// column 5: "; the finding has its own line, so keep what follows.
std::string ParseReason(const json::parse_error& error) {
  std::string what = error.what();
  const auto colon = what.find(": ");
  // The + 2 steps over the colon and the blank. A message without that separator is kept whole.
  return colon == std::string::npos ? what : what.substr(colon + 2);
}

// Accepts blanks around the number and a leading "+", which from_chars itself refuses: " +12 " is
// trimmed to "+12" and read as 12. The whole rest must be used up, so "12a" fails, and
// "2147483648" fails because it is one above the int32_t range.
bool IsInt32Text(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return false;
  const auto end = text.find_last_not_of(" \t\r\n");
  std::string_view digits(text.data() + begin, end - begin + 1);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  int32_t value = 0;
  const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return !digits.empty() && ec == std::errc() && ptr == digits.data() + digits.size();
}

// Throws instead of adding a finding. CheckTree does not catch it around its calls, so a file that
// cannot be opened ends the whole check. Binary mode keeps the byte offsets of parse errors in
// line with the text.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw PackError("cannot read " + file.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Relative(const fs::path& root, const fs::path& file) {
  return file.lexically_relative(root).generic_string();
}

// True when `a` and `b` differ, ignoring letter case, by at most one letter added, dropped or
// changed ("Buton" and "Button", "text" and "Text").
bool NearMiss(const std::string& a, const std::string& b) {
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
  };
  const std::string x = lower(a);
  const std::string y = lower(b);
  // Edit distance with two rows in place of a full table. previous[j] is the cost of turning the
  // first i letters of `x` into the first j letters of `y`. "buton" to "button" costs 1, one
  // letter added, and matches; two swapped letters, as in "txet" for "text", cost 2 and do not.
  std::vector<std::size_t> previous(y.size() + 1);
  std::vector<std::size_t> current(y.size() + 1);
  // Row 0: from an empty text, j letters take j additions.
  for (std::size_t j = 0; j <= y.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= x.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= y.size(); ++j)
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (x[i - 1] == y[j - 1] ? 0 : 1)});
    // After the swap the finished row is in `previous`, so the result is read from there, also
    // when `x` is empty and the loop does not run.
    std::swap(previous, current);
  }
  return previous[y.size()] <= 1;
}

// --- templates ---

struct TemplateWalk {
  // Passed down the recursion of WalkTemplate. It only borrows the file name, the report and the
  // scratch object, so it must not outlive the CheckTemplateText call that made it.
  const std::string& file;
  CheckReport& report;
  engine::SceneObject* scratch;  // inactive: components made on it run no hooks
};

void CheckComponent(const json& component, const std::string& where, TemplateWalk& walk) {
  // Reading a missing key with [] on a const json is undefined, so this relies on
  // CheckTemplateText walking only a document that TemplateObject::Parse has accepted.
  const std::string type = component["type"].get<std::string>();
  static const json kNoFields = json::object();
  const json& fields = component.contains("fields") ? component["fields"] : kNoFields;
  const auto& shell = ShellComponentFields();
  std::set<std::string> known;
  // The shell's types are looked up in the table and not created. They come before the registry,
  // so the table also decides if a type should be in both.
  if (auto it = shell.find(type); it != shell.end()) {
    known = it->second;
  } else if (engine::ComponentRegistry::Instance().Has(type)) {
    // The component itself is the source of its field names: it is created, given the template's
    // fields, and the recorder tells which keys it asked for. No second list has to be kept for
    // engine types.
    engine::Component* made = walk.scratch->AddComponent(type);
    if (made == nullptr) {
      Error(walk.report, walk.file, 0, where + ": component \"" + type + "\" cannot be made");
      return;
    }
    // Must exist before ApplyFields runs, as it collects the keys read during that call.
    engine::FieldKeyRecorder recorder;
    try {
      made->ApplyFields(fields);
    } catch (const std::exception& error) {
      // A value the component refuses becomes a finding for this object, and the walk goes on to
      // the rest of the template.
      Error(walk.report, walk.file, 0,
            where + ": component \"" + type + "\": " + error.what() + "; fix the value in \"fields\"");
    }
    known = recorder.Keys();
    // Destroyed right away, so the scratch object does not gather the components of the objects
    // checked before.
    engine::Object::DestroyImmediate(made);
  } else {
    // The candidates come in alphabetical order and the first near match is offered, so "Buton"
    // can be answered with "Button". Without a match the hint stays empty and the message reads on
    // without it.
    std::string hint;
    for (const std::string& name : KnownComponentTypes())
      if (NearMiss(type, name)) {
        hint = " (did you mean \"" + name + "\"?)";
        break;
      }
    Error(walk.report, walk.file, 0,
          where + ": unknown component type \"" + type + "\"" + hint +
              "; use a type the player knows (zvpack validate --list-components prints them)");
    return;
  }
  // Only an object has field names to compare. items() on a list would give its indexes, "0", "1"
  // and so on, as if they were fields.
  if (!fields.is_object()) return;
  for (const auto& [key, value] : fields.items()) {
    if (known.count(key) == 0) {
      std::string list;
      for (const auto& name : known) list += (list.empty() ? "" : ", ") + name;
      Error(walk.report, walk.file, 0,
            where + ": component \"" + type + "\" has no field \"" + key +
                "\"; remove it or use one of: " + (list.empty() ? std::string("(this type takes no fields)") : list));
    }
  }
}

// Goes depth first, an object's own components before its children. The path starts with the
// root's name, as in "AppMain/UIRoot/Canvas", while the paths FindNode takes start below the root.
void WalkTemplate(const json& node, const std::string& path, TemplateWalk& walk) {
  if (auto components = node.find("components"); components != node.end()) {
    for (const auto& component : *components) CheckComponent(component, "object \"" + path + "\"", walk);
  }
  if (auto children = node.find("children"); children != node.end()) {
    for (const auto& child : *children) WalkTemplate(child, path + "/" + child["name"].get<std::string>(), walk);
  }
}

// The object at `path` below `root` ("UIRoot/Canvas/FX_NOTICE"; "" is the root), or null.
const json* FindNode(const json& root, const std::string& path) {
  // Takes one name per round. For "bg/content" the first round cuts out "bg" and moves `start` to
  // 3; the second finds no further slash, takes "content" and leaves the loop. An empty path skips
  // the loop and gives the root. The result points into `root` and is valid only as long as that
  // document is.
  const json* node = &root;
  std::size_t start = 0;
  while (start < path.size()) {
    const auto slash = path.find('/', start);
    const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const json* next = nullptr;
    if (auto children = node->find("children"); children != node->end() && children->is_array())
      for (const auto& child : *children)
        if (child.is_object() && child.value("name", "") == name) next = &child;
    if (next == nullptr) return nullptr;
    node = next;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return node;
}

bool HasPath(const json& root, const std::string& path) { return FindNode(root, path) != nullptr; }

// A missing object and a missing component both give false, so callers need no HasPath test first.
// An empty `path` asks the root object.
bool HasComponent(const json& root, const std::string& path, const std::string& type) {
  const json* node = FindNode(root, path);
  if (node == nullptr) return false;
  if (auto components = node->find("components"); components != node->end() && components->is_array())
    for (const auto& c : *components)
      if (c.is_object() && c.value("type", "") == type) return true;
  return false;
}

// Stays silent on a missing or broken file: CheckRequiredContent reports a missing start template
// itself, and CheckTemplateText reports broken JSON. The caller then just skips the questions that
// need the content.
std::optional<json> ParsedTemplate(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  json doc = json::parse(in, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  return doc;
}

// What the player needs beyond a tree that packs: the templates it instantiates itself, the
// notice layer of the first scene, the panels of the update and the language lists.
void CheckRequiredContent(const ResourceTree& tree, CheckReport& report) {
  // Problems that keep the game from starting are errors here. Those that only cost a panel, a
  // dialog part or translated texts are warnings, so such a tree still passes.
  const fs::path templates = tree.root / "package" / "templates";
  struct Needed {
    const char* name;
    const char* why;
  };
  for (const Needed& needed :
       {Needed{"AppMain", "the first scene: the player loads it at start"},
        Needed{"GameManager", "instantiated after the configuration: its Main component starts the managers"},
        Needed{"EventSystem", "instantiated after the configuration: it routes clicks to the UI"}}) {
    const fs::path file = templates / (std::string(needed.name) + ".json");
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
      Error(report, Relative(tree.root, file), 0,
            std::string("missing template \"") + needed.name + "\" (" + needed.why +
                "); zvpack init writes a minimal one");
  }
  // Empty when the file is missing, which the loop above has already reported, so one cause does
  // not give two findings.
  if (const auto appMain = ParsedTemplate(templates / "AppMain.json")) {
    if (!HasComponent(*appMain, "", "AppMain"))
      Error(report, "package/templates/AppMain.json", 0,
            "the first scene's root object has no \"AppMain\" component; without it nothing starts");
    if (!HasPath(*appMain, "UIRoot/Canvas/FX_NOTICE"))
      Warn(report, "package/templates/AppMain.json", 0,
           "no notice layer \"UIRoot/Canvas/FX_NOTICE\": the loading panel and the dialogs have nowhere to show");
  }
  if (const auto gameManager = ParsedTemplate(templates / "GameManager.json")) {
    if (!HasComponent(*gameManager, "", "Main"))
      Error(report, "package/templates/GameManager.json", 0,
            "the root object has no \"Main\" component; without it no manager starts and Main.lua never runs");
  }

  // The type is compared as well as the name: a plain file called "AbnormalPanel" would be a Text
  // asset of the same name, which is no panel. The pointer leads into `tree`.
  auto findTemplate = [&](const std::string& bundle, const std::string& asset) -> const AssetSource* {
    const BundleSource* source = tree.Find(bundle);
    if (source == nullptr) return nullptr;
    for (const auto& a : source->assets)
      if (a.name == asset && a.type == engine::AssetType::Template) return &a;
    return nullptr;
  };
  // The lookup goes by bundle name, which is lower case, so the folder may be written in any case.
  // Findings then show the panel's real path; the fixed path in the else branch is where zvpack
  // init puts one.
  if (const AssetSource* panel = findTemplate("prefabs_update", "AbnormalPanel")) {
    if (const auto doc = ParsedTemplate(panel->file)) {
      for (const char* path : {"bg/content", "title"})
        if (!HasComponent(*doc, path, "Text"))
          Warn(report, Relative(tree.root, panel->file), 0,
               std::string("the dialog panel has no Text at \"") + path + "\": dialogs show no " +
                   (std::string(path) == "title" ? "title" : "message"));
      // Only these two are asked for, although the panel that zvpack init writes has further
      // buttons.
      for (const char* button : {"confirm", "cancel"})
        if (!HasComponent(*doc, button, "Button"))
          Warn(report, Relative(tree.root, panel->file), 0,
               std::string("the dialog panel has no Button \"") + button + "\": dialogs cannot be answered with it");
    }
  } else {
    Warn(report, "assets/Prefabs/Update/AbnormalPanel.prefab.json", 0,
         "no dialog panel (template \"AbnormalPanel\" of the bundle \"prefabs_update\"): start-up and update errors "
         "are logged but not shown");
  }
  if (findTemplate("prefabs_loading", "LoadingPanel") == nullptr)
    Warn(
        report, "assets/Prefabs/Loading/LoadingPanel.prefab.json", 0,
        "no loading panel (template \"LoadingPanel\" of the bundle \"prefabs_loading\"): the update shows no progress");
  // A missing bundle and a bundle without the list end in the same warning, because both leave
  // `hasList` false.
  const BundleSource* language = tree.Find("arts_language");
  bool hasList = false;
  if (language != nullptr)
    for (const auto& a : language->assets) hasList = hasList || a.name == "main_word_list.json";
  if (!hasList)
    Warn(report, "assets/arts/language/main_word_list.json", 0,
         "no language list: the player cannot pick a language and the update's texts stay untranslated");
}

}  // namespace

std::string Finding::Text() const {
  // Gives "package/config.txt:3: message" with a line, "package/config.txt: message" without one,
  // and the bare message when there is no file either.
  std::string where = file;
  if (line > 0) where += ":" + std::to_string(line);
  return (where.empty() ? "" : where + ": ") + message;
}

// Warnings do not count, so a report that holds nothing else has no errors.
bool CheckReport::HasErrors() const { return Count(Finding::Level::Error) > 0; }

std::size_t CheckReport::Count(Finding::Level level) const {
  return static_cast<std::size_t>(
      std::count_if(findings.begin(), findings.end(), [level](const Finding& f) { return f.level == level; }));
}

const std::vector<std::string>& RequiredConfigKeys() {
  // A key listed here has to be in KnownConfigKeys too, or a config that holds it would be warned
  // about for a key it must have.
  static const std::vector<std::string> keys{"Channel", "ChannelCode", "UpdateUrl", "CheckStopServerUrl",
                                             "GameIp",  "GamePort",    "WebIp",     "WebPort"};
  return keys;
}

const std::vector<std::string>& KnownConfigKeys() {
  // A key that is not in this list gets a warning and no check of its value. When the player
  // learns a new key, add it here first, then to SwitchKeys if it is an on/off value.
  static const std::vector<std::string> keys{"Channel",
                                             "UpdateChannel",
                                             "ChannelCode",
                                             "LuaBundleMode",
                                             "ResBundleMode",
                                             "UpdateMode",
                                             "UpdateCheck",
                                             "UpdateUrl",
                                             "CheckStopServerUrl",
                                             "GM",
                                             "Visitor",
                                             "Environment",
                                             "VersionFlag",
                                             "ExcuteEnvironment",
                                             "isReleaseEnvironment",
                                             "EnableInstallApk",
                                             "isDotBeforeLogin",
                                             "isGameDotEnable",
                                             "GameIp",
                                             "GamePort",
                                             "WebIp",
                                             "WebPort",
                                             "WebIps",
                                             "DefaultLanguage",
                                             "EncryptedScripts",
                                             "DownloadStallSeconds",
                                             "Version",
                                             "ReferenceChannel",
                                             "LogFlag",
                                             "SubChannel",
                                             "UseConfigGameIp",
                                             "GGReviewVersion",
                                             "ChannelV2"};
  return keys;
}

std::vector<std::string> KnownComponentTypes() {
  // The set merges both sources, drops a name that occurs in both and sorts the result, which also
  // makes the "did you mean" hint the same on each run.
  std::set<std::string> names;
  for (const auto& name : engine::ComponentRegistry::Instance().TypeNames()) names.insert(name);
  for (const auto& [name, fields] : ShellComponentFields()) names.insert(name);
  names.erase("MainThreadDispatcher");  // the engine adds it itself
  return {names.begin(), names.end()};
}

void CheckConfigText(const std::string& text, const std::string& file, CheckReport& report) {
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::parse_error& error) {
    // `byte` counts from 1 while LineAt wants an offset from 0, so byte 5 becomes offset 4. The
    // test for 0 keeps the unsigned subtraction from wrapping around.
    Error(report, file, LineAt(text, error.byte == 0 ? 0 : error.byte - 1),
          "not valid JSON: " + ParseReason(error) + "; config.txt is one JSON object of string values");
    return;
  }
  if (!doc.is_object()) {
    Error(report, file, 1, "must be one JSON object ({\"Channel\": \"Default\", ...})");
    return;
  }
  // Collects all missing keys into one finding, so the user can add them in one go.
  std::string missing;
  for (const auto& key : RequiredConfigKeys())
    if (!doc.contains(key)) missing += (missing.empty() ? "\"" : ", \"") + key + "\"";
  if (!missing.empty())
    Error(report, file, 0,
          "missing required key" + std::string(missing.find(',') == std::string::npos ? " " : "s ") + missing +
              "; add them as strings (see docs/game-guide.md for each key)");
  const auto& known = KnownConfigKeys();
  for (const auto& [key, value] : doc.items()) {
    const int line = LineOfKey(text, key);
    if (std::find(known.begin(), known.end(), key) == known.end()) {
      // Only a warning, since an extra key does no harm by itself; `continue` skips the value
      // checks, which would be pointless for a key nobody reads.
      Warn(report, file, line, "\"" + key + "\" is not read by the player (misspelt?); remove it or fix its name");
      continue;
    }
    // The one known key whose value is not a string, so it has to be handled before the string
    // test below, which would refuse its array.
    if (key == "WebIps") {
      if (!value.is_array()) {
        Warn(report, file, line,
             "\"WebIps\" is not an array and is ignored; write [{\"ip\": \"...\", \"port\": \"...\"}]");
        continue;
      }
      for (std::size_t i = 0; i < value.size(); ++i) {
        const json& entry = value[i];
        // The order of the tests matters: each [] is reached only after contains has found the
        // key, as [] on a const json must not be used with a missing one. The index in the message
        // counts from 0.
        if (!entry.is_object() || !entry.contains("ip") || !entry["ip"].is_string() || !entry.contains("port") ||
            !entry["port"].is_string())
          Error(report, file, line,
                "\"WebIps\"[" + std::to_string(i) + "] must be an object with string members \"ip\" and \"port\"");
      }
      continue;
    }
    // Numbers and switches are strings too: "GamePort": 8701 is an error, "GamePort": "8701" is
    // right.
    if (!value.is_string()) {
      Error(report, file, line,
            "\"" + key + "\" must be a string (write \"" + (value.is_boolean() ? value.dump() : value.dump()) +
                "\" in quotes); the player rejects the whole file otherwise");
      continue;
    }
    const std::string textValue = value.get<std::string>();
    // "True", "1" and "yes" all end up here. It is a warning because the player still runs, with
    // the switch off.
    if (SwitchKeys().count(key) != 0 && textValue != "true" && textValue != "false")
      Warn(report, file, line,
           "\"" + key + "\" is \"" + textValue + "\": a switch is on only for \"true\" (lower case), so this is off");
    if ((key == "GGReviewVersion" || key == "ChannelV2") && !IsInt32Text(textValue))
      Error(report, file, line, "\"" + key + "\" must be a decimal whole number, not \"" + textValue + "\"");
    if (key == "DownloadStallSeconds") {
      int seconds = 0;
      const auto [ptr, ec] = std::from_chars(textValue.data(), textValue.data() + textValue.size(), seconds);
      // The whole text has to be a number: "30s" stops at the "s" and is refused, and so is " 30",
      // since from_chars skips no blanks and this value is not trimmed as IsInt32Text does. "0"
      // and "3601" parse but lie outside the range.
      if (ec != std::errc() || ptr != textValue.data() + textValue.size() || seconds < 1 || seconds > 3600)
        Error(report, file, line,
              "\"DownloadStallSeconds\" must be a whole number from 1 to 3600, not \"" + textValue + "\"");
    }
  }
}

// The package's scene list: its shape, and a template for every scene it names.
void CheckSceneList(const ResourceTree& tree, const std::string& text, const std::string& file, CheckReport& report) {
  // The engine's own parser decides whether the list is well formed, so this check and the engine
  // cannot disagree on its shape.
  std::string error;
  const auto scenes = engine::SceneManager::ParseSceneList(text, &error);
  if (!scenes) {
    Error(report, file, 0, error + "; the scene list is {\"scenes\": [\"AppMain\", ...]} (template names)");
    return;
  }
  for (const auto& scene : *scenes) {
    std::error_code ec;
    // Scene names are looked up as files below package/templates/, so a template inside a bundle
    // does not satisfy the list.
    if (!fs::is_regular_file(tree.root / "package" / "templates" / (scene + ".json"), ec))
      Error(report, file, 0,
            "scene \"" + scene + "\" has no template package/templates/" + scene +
                ".json; add it or take the name out of the list");
  }
}

// Reads the text twice: json::parse gives the line of a syntax error and the document to walk,
// TemplateObject::Parse then judges the shape. The walk must come last, because it takes "name"
// and "type" without testing for them.
void CheckTemplateText(const std::string& text, const std::string& file, CheckReport& report) {
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::parse_error& error) {
    Error(report, file, LineAt(text, error.byte == 0 ? 0 : error.byte - 1), "not valid JSON: " + ParseReason(error));
    return;
  }
  std::string shape;
  if (!engine::TemplateObject::Parse(text, &shape)) {
    Error(report, file, 0, shape + "; a template is {\"name\": ..., \"components\": [...], \"children\": [...]}");
    return;
  }
  engine::SceneObject* scratch = engine::SceneObject::Create("zvpack template check");
  // Switched off before the first component is added, since components on an active object could
  // run their hooks during a mere check.
  scratch->SetActive(false);
  TemplateWalk walk{file, report, scratch};
  WalkTemplate(doc, doc["name"].get<std::string>(), walk);
  // Create hands over an object that belongs to the engine's scene side, so it has to be destroyed
  // by hand once the walk is over.
  engine::Object::DestroyImmediate(scratch);
}

void CheckScriptText(const std::string& text, const std::string& file, CheckReport& report) {
  // A fresh state for each script, so nothing carries over from one to the next. No library is
  // opened, as compiling needs none. The pointer closes the state on each way out and does not
  // call lua_close when the state is null.
  const std::unique_ptr<lua_State, decltype(&lua_close)> state(luaL_newstate(), &lua_close);
  lua_State* L = state.get();
  if (L == nullptr) throw PackError("cannot start a Lua state to compile the scripts");
  const std::string chunk = "@" + file;
  if (luaL_loadbuffer(L, text.data(), text.size(), chunk.c_str()) != 0) {
    std::string message = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "cannot be compiled";
    int line = 0;
    // "<file>:<line>: <reason>"
    if (message.rfind(file + ":", 0) == 0) {
      // For "lua/Main.lua:12: unexpected symbol" the rest is "12: unexpected symbol", the colon is
      // at 2, and the line becomes 12. Line and message change only when everything before the
      // colon is a number.
      std::string rest = message.substr(file.size() + 1);
      const auto colon = rest.find(':');
      int parsed = 0;
      // Without a colon the range is empty and from_chars reports an error, so the text stays as
      // it was.
      const auto [ptr, ec] =
          std::from_chars(rest.data(), rest.data() + (colon == std::string::npos ? 0 : colon), parsed);
      if (colon != std::string::npos && ec == std::errc() && ptr == rest.data() + colon) {
        line = parsed;
        message = rest.substr(colon + 1);
        if (!message.empty() && message.front() == ' ') message.erase(0, 1);
      }
    }
    Error(report, file, line, "Lua syntax error: " + message + "; fix the script (it was compiled, not run)");
  }
}

// `name` is one part of a path, not the path, so the slash between folders does not get here;
// `file` is the full relative path for the message.
void CheckPortableName(const std::string& name, const std::string& file, CheckReport& report) {
  bool bad = false;
  bool nonAscii = false;
  // Unsigned, so that UTF-8 bytes are at least 0x80 and are counted as non-ASCII, not as control
  // characters.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f || std::string_view("<>:\"|?*\\").find(static_cast<char>(c)) != std::string_view::npos)
      bad = true;
    if (c >= 0x80) nonAscii = true;
  }
  if (bad) {
    Error(report, file, 0,
          "the name \"" + name +
              "\" holds a character some file systems refuse (< > : \" | ? * \\ or a control "
              "character); rename it");
    // One error is enough, as the name has to change anyway; the warnings below are for names that
    // pass this test.
    return;
  }
  if (name.find(' ') != std::string::npos)
    Warn(report, file, 0,
         "the name \"" + name + "\" holds a space; use \"_\" or \"-\" so URLs and scripts need no quoting");
  if (nonAscii)
    Warn(report, file, 0,
         "the name \"" + name +
             "\" holds non-ASCII characters; use ASCII letters, digits, \"_\", \"-\" and \".\" "
             "so every file system and CDN stores it alike");
  if (!name.empty() && (name.back() == '.' || name.back() == ' '))
    Warn(report, file, 0, "the name \"" + name + "\" ends in a dot or a blank, which Windows drops; rename it");
}

CheckReport CheckTree(const fs::path& root, const std::optional<fs::path>& keys) {
  CheckReport report;
  ResourceTree tree;
  try {
    tree = ScanTree(root);
  } catch (const PackError& error) {
    // Without a ResourceTree there is nothing for the other checks to work on, so this is the only
    // finding then.
    Error(report, "", 0, error.what());
    return report;
  }
  // These texts already name their file, so the file field stays empty and Finding::Text does not
  // print it twice.
  for (const auto& warning : tree.warnings) Warn(report, "", 0, warning);

  // Names: every part of every path in the tree.
  std::set<std::string> seen;
  // Walks the disk again because the ResourceTree lists files only: folder names and the files in
  // lua/ that are no scripts would go unchecked.
  for (const char* top : {"package", "lua", "assets"}) {
    std::error_code ec;
    if (!fs::is_directory(tree.root / top, ec)) continue;
    for (auto it = fs::recursive_directory_iterator(tree.root / top, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (!name.empty() && name[0] == '.') {
        // Hidden names are left out just as in ListFiles, and their folders are not entered, so
        // names that are not packed give no findings.
        if (it->is_directory()) it.disable_recursion_pending();
        continue;
      }
      CheckPortableName(name, Relative(tree.root, it->path()), report);
    }
  }

  // config.txt
  const fs::path config = tree.root / "package" / "config.txt";
  std::error_code ec;
  if (fs::is_regular_file(config, ec)) {
    CheckConfigText(ReadText(config), "package/config.txt", report);
  } else {
    Error(report, "package/config.txt", 0,
          "missing: the player reads its settings from it; zvpack init writes one with every required key");
  }

  // keys
  try {
    // The loaded keys are thrown away; what counts is whether loading throws. The finding names
    // the file passed in `keys`, or package/keys.json when there is none.
    LoadKeys(tree.root, keys);
  } catch (const PackError& error) {
    Error(report, keys ? keys->string() : "package/keys.json", 0,
          std::string(error.what()) + "; zvpack keys --keys-file FILE --server-key FILE writes a fresh one");
  }

  // templates of the package
  // (the player loads "a/b" from templates/a/b.json, so subfolders hold templates too)
  for (const auto& file : tree.packageFiles) {
    const std::string relative = file.generic_string();
    // Tested before the template branch: the scene list lies in templates/ too but has another
    // shape, so CheckTemplateText would refuse it.
    if (relative == std::string("templates/") + engine::SceneManager::ScenesFile) {
      CheckSceneList(tree, ReadText(tree.root / "package" / file), "package/" + relative, report);
    } else if (relative.rfind("templates/", 0) == 0 && file.extension() == ".json") {
      CheckTemplateText(ReadText(tree.root / "package" / file), "package/" + relative, report);
    }
  }
  // bundle templates and scripts
  for (const auto& bundle : tree.bundles) {
    for (const auto& asset : bundle.assets) {
      if (asset.type == engine::AssetType::Template)
        CheckTemplateText(ReadText(asset.file), Relative(tree.root, asset.file), report);
      // The kind is tested too, because a .lua file below assets/ is packed as plain text and need
      // not compile. Script bundles hold Text assets only, so a script does not reach the template
      // check above.
      if (bundle.kind == BundleKind::Script && asset.file.extension() == ".lua")
        CheckScriptText(ReadText(asset.file), Relative(tree.root, asset.file), report);
    }
  }
  // ScanTree makes the bundle "lua" even when it is empty, so a missing entry script does not fail
  // the scan and has to be looked for here.
  if (!fs::is_regular_file(tree.root / "lua" / "Main.lua", ec))
    Error(report, "lua/Main.lua", 0, "missing: the player runs Main.lua and then calls its global Main()");
  CheckRequiredContent(tree, report);
  return report;
}

}  // namespace zvpack

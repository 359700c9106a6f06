/*
 * Writes a small working resource tree into a new or empty folder, from texts held in the
 * constants and panel functions here. WriteStarterTree generates the keys first, then puts each
 * text in its place through one local helper that also records the name for the summary, and
 * writes the private key last. The texts depend on each other and on the checks of `zvpack
 * validate` through object paths, component types and folder names, so a rename has to be made on
 * both sides.
 */
#include "starter_tree.h"

#include <system_error>

#include "game_keys.h"
#include "output_folder.h"
#include "pack_error.h"

namespace zvpack {

namespace fs = std::filesystem;

namespace {

// Every key config.txt must hold, with values for a game served by a local zvserve on port 8700.
// "UpdateCheck" is off so the tree runs with no server at all; turn it on to update.
constexpr const char* kConfig = R"({
  "Channel": "Default",
  "ChannelCode": "GF0SN10000",
  "UpdateMode": "true",
  "UpdateCheck": "false",
  "UpdateUrl": "http://127.0.0.1:8700/UpdateUrl",
  "CheckStopServerUrl": "http://127.0.0.1:8700/CheckStopServerUrl",
  "GameIp": "127.0.0.1",
  "GamePort": "8701",
  "WebIp": "127.0.0.1",
  "WebPort": "8700",
  "Environment": "DEV",
  "VersionFlag": "DEV",
  "isGameDotEnable": "false",
  "DefaultLanguage": "en",
  "Version": "1.0.0"
}
)";

// The first scene: AppMain on the root, and the notice layer where the loading panel and the
// dialogs appear.
constexpr const char* kAppMain = R"({
  "name": "AppMain",
  "components": [{"type": "AppMain"}],
  "children": [
    {"name": "UIRoot",
     "children": [
       {"name": "Canvas",
        "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
        "children": [
          {"name": "FX_NOTICE",
           "components": [{"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1]}}]}
        ]}
     ]}
  ]
}
)";

// CheckRequiredContent asks for the "Main" component on the root object itself; on a child it
// would not count.
constexpr const char* kGameManager = R"({
  "name": "GameManager",
  "components": [{"type": "Main"}]
}
)";

// Needed by name: CheckRequiredContent reports an error when templates/ holds no EventSystem.json.
constexpr const char* kEventSystem = R"({
  "name": "EventSystem",
  "components": [{"type": "EventSystem"}]
}
)";

// The loading panel: LoadingMono finds its parts by these paths; customList holds the event code
// reported for each loading stage 1 to 10.
constexpr const char* kLoadingPanel = R"({"name": "LoadingPanel",
 "components": [{"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1]}},
   {"type": "LoadingMono", "fields": {
     "_goCheck": "check", "_goDecompress": "decompress", "_goInstall": "install", "_goUpdata": "update",
     "_goUpdataSlider": "update/Slider", "_goUpdataProgress": "update/progress", "_goUpdataSize": "update/size",
     "_slider": "update/Slider", "_sliderProgress": "update/progress", "_textDecompress": "decompress/Text",
     "customList": ["loading_1", "loading_2", "loading_3", "loading_4", "loading_5",
                    "loading_6", "loading_7", "loading_8", "loading_9", "loading_10"]}}],
 "children": [
  {"name": "check", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"text": "Checking for updates..."}}]},
  {"name": "update", "active": false,
   "components": [{"type": "RectTransform"}],
   "children": [
    {"name": "Slider", "components": [{"type": "RectTransform"}, {"type": "Slider", "fields": {"interactable": false}}]},
    {"name": "progress", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
    {"name": "size", "components": [{"type": "RectTransform"}, {"type": "Text"}]}
   ]},
  {"name": "decompress", "active": false,
   "components": [{"type": "RectTransform"}],
   "children": [{"name": "Text", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]},
  {"name": "install", "active": false,
   "components": [{"type": "RectTransform"}],
   "children": [{"name": "button", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]}]}
 ]}
)";

// Both arguments are pasted into the JSON as they are, so they must not hold a quote, a backslash
// or a control character. The text ends without a comma, since only the caller knows whether
// another button follows.
std::string DialogButton(const std::string& name, const std::string& label) {
  return R"(  {"name": ")" + name + R"(", "active": false,
   "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}],
   "children": [{"name": "Text", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"text": ")" +
         label + R"("}}]}]})";
}

// The dialog panel: a message, a title and the buttons the dialogs switch on.
std::string DialogPanel() {
  // This text stops inside the open "children" list. The loop below adds the buttons, and the
  // return line closes the list and the object.
  std::string text = R"({"name": "AbnormalPanel",
 "components": [{"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1]}}, {"type": "Image"}],
 "children": [
  {"name": "bg", "components": [{"type": "RectTransform"}, {"type": "Image"}],
   "children": [{"name": "content", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]},
  {"name": "title", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
)";
  // The tree check asks for a Button on "confirm" and "cancel", and for a Text on "title" and
  // "bg/content" above. Renaming one of these makes a fresh tree give warnings.
  const std::pair<const char*, const char*> buttons[] = {{"confirm", "OK"},        {"cancel", "Cancel"},
                                                         {"confirm2", "OK"},       {"btn_ok", "OK"},
                                                         {"btn_cancel", "Cancel"}, {"btn_copylink", "Copy link"}};
  // JSON allows no comma after the last element: with six buttons, 0 to 4 are followed by ",\n"
  // and 5 by a plain line break.
  for (std::size_t i = 0; i < std::size(buttons); ++i)
    text += DialogButton(buttons[i].first, buttons[i].second) + (i + 1 < std::size(buttons) ? ",\n" : "\n");
  return text + " ]}\n";
}

// The language named here is the one config.txt gives as "DefaultLanguage", and the word file
// written beside this list starts with it. A change of the starter language touches all three.
constexpr const char* kLanguageList = R"({"default": "en", "list": ["en"]}
)";

// The keys are what code looks a text up by, so only the values may be translated. Keep "{0}" in a
// translated message, as it marks where a value goes.
constexpr const char* kEnglishWords = R"({
  "update_version": "Update",
  "need_update_version": "A new version ({0}) is ready. Download it now?",
  "update": "Update",
  "cancel": "Cancel",
  "tip_update_error": "Update failed ({0}). Try again?"
}
)";

// Both functions are globals on purpose: with `local` in front, a caller outside the script could
// not find them by name. The raw string ends at the first closing parenthesis followed by a quote,
// so a line such as print("(x)") would need a delimiter of its own.
constexpr const char* kMainLua =
    R"(-- The game's entry: the player runs this file from the script bundle "lua", then calls Main().
-- Modules in lua/Game/ are required as "Game/<name>".

function Main()
  ZvDebug.Log("game: Main() runs, version " .. AppConst.AppVersion)
end

-- Called with 0 each time a scene has loaded.
function OnLevelWasLoaded(index)
end
)";

// What the desktop player's stand-in for the platform SDK answers (the phone's SDK answers itself).
constexpr const char* kPlatformSdk = R"({
  "GetSDKVersion": "1.0.7",
  "GetLocale": "en-US",
  "SendAppFlyEvent": "",
  "_settings": {"AnalyticsStatus": "Available"}
}
)";

// The patterns end in "/", so they match folders only.
constexpr const char* kIgnore = R"(# The game server's private key: never commit or ship it.
secrets/
# What zvpack writes.
build/
)";

}  // namespace

StarterSummary WriteStarterTree(const fs::path& dir) {
  std::error_code ec;
  // The folder test has to precede is_empty, which also answers true for a regular file of zero
  // bytes. A folder that cannot be examined counts as not empty and is refused.
  if (fs::exists(dir, ec) && (!fs::is_directory(dir, ec) || !fs::is_empty(dir, ec)))
    throw PackError(dir.string() + " exists and is not an empty folder; zvpack init writes a new tree only");
  // Generated before the first write, so an exception from it leaves the disk untouched.
  const GameKeys keys = GenerateGameKeys();
  StarterSummary summary;
  // Creates the parent folders as needed, where an existing one is no error, and records the name
  // only after the file is written. Nothing is rolled back: after a failure half way the folder
  // holds files, and a second run refuses it until it is emptied.
  auto write = [&](const std::string& relative, const std::string& text) {
    const fs::path file = dir / relative;
    fs::create_directories(file.parent_path(), ec);
    if (ec) throw PackError(file.parent_path().string() + ": " + ec.message());
    WriteText(file, text);
    summary.files.push_back(relative);
  };
  write("package/config.txt", kConfig);
  write("package/platform_sdk.json", kPlatformSdk);
  write("package/templates/AppMain.json", kAppMain);
  write("package/templates/GameManager.json", kGameManager);
  write("package/templates/EventSystem.json", kEventSystem);
  // The folder decides the bundle: assets/Prefabs/Loading gives "prefabs_loading", and the file
  // the template "LoadingPanel". The tree check looks both panels up by those names.
  write("assets/Prefabs/Loading/LoadingPanel.prefab.json", kLoadingPanel);
  write("assets/Prefabs/Update/AbnormalPanel.prefab.json", DialogPanel());
  // This folder becomes the bundle "arts_language", where the tree check expects this exact file
  // name.
  write("assets/arts/language/main_word_list.json", kLanguageList);
  write("assets/arts/language/en_cs_word_list.json", kEnglishWords);
  write("lua/Main.lua", kMainLua);
  // Written before the private key, so at no moment does the key lie in the folder without the
  // rule that keeps it out of a commit.
  write(".gitignore", kIgnore);
  // Comes from the same GenerateGameKeys result as the private key written below.
  write("package/keys.json", keys.keysJson);
  fs::create_directories(dir / "secrets", ec);
  if (ec) throw PackError((dir / "secrets").string() + ": " + ec.message());
  // Does not go through `write`, because this file needs WriteNewSecretFile in place of WriteText;
  // hence the folder and the summary entry are handled by hand. secrets/ lies beside package/,
  // lua/ and assets/, so ScanTree does not list it.
  WriteNewSecretFile(dir / "secrets" / "game_server_rsa_private.xml", keys.serverPrivateXml);
  summary.files.push_back("secrets/game_server_rsa_private.xml");
  return summary;
}

}  // namespace zvpack

/*
 * Brings the application up from one root component that survives scene changes. OnCreate claims
 * the role of root, sets up logging and starts the LoadConfig routine, which fetches config.txt
 * and lets InitConfig copy it into the static AppConst fields. ReplaceConfig then lays stored
 * overrides on top, so the order is defaults, package file, overrides. After that the template
 * objects are created, whether or not the configuration loaded. A configuration error leads to a
 * dialog that can only quit, a template error to one that can also retry.
 */
#include "app/app_main.h"

#include <charconv>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "app/game_manager.h"
#include "core/app_const.h"
#include "diag/log.h"
#include "diag/run_health.h"
#include "diag/zv_startup.h"
#include "dialogs/abonormal.h"
#include "engine/core/log.h"
#include "engine/core/main_thread_dispatcher.h"
#include "engine/runtime/application.h"
#include "engine/runtime/player.h"
#include "engine/runtime/screen.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template_object.h"
#include "engine/storage/secure_store.h"
#include "engine/storage/stored_settings.h"
#include "engine/text/composite_format.h"
#include "engine/web/web_request.h"
#include "platform/web_post.h"
#include "update/loading_stage.h"

namespace ZvFramework {

namespace {

using nlohmann::json;

// A value that is read must be a JSON string; the reader refuses anything else.
std::string Text(const json& doc, const char* key) {
  const json& value = doc.at(key);  // a missing required key fails here
  // Numbers and booleans are refused too: "GamePort" has to be "8080" in quotes, not 8080.
  // Throwing here lets the message name the key.
  if (!value.is_string()) throw std::runtime_error(std::string("config key \"") + key + "\" is not a string");
  return value.get<std::string>();
}

// True for a key whose value is null as well, so an optional key set to null is not skipped: Text
// then throws.
bool Has(const json& doc, const char* key) { return doc.contains(key); }

// Only the exact text "true" switches on; "True", "1" and an empty string all mean off. A bare
// JSON true is not a string and throws in Text.
bool Switch(const json& doc, const char* key) { return Text(doc, key) == "true"; }

// A whole number from 1 to `most`, written as text like the other values.
int Count(const json& doc, const char* key, int most) {
  const std::string text = Text(doc, key);
  std::size_t used = 0;
  int value = 0;
  try {
    // stoi stops at the first character that is not part of the number and stores in `used` how
    // many it consumed. It throws when there is no number or it does not fit an int.
    value = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // Comparing `used` with the length refuses trailing text: "90s" gives 90 with 2 of 3 characters
  // used. Values out of range are refused, not clamped.
  if (used == 0 || used != text.size() || value < 1 || value > most)
    throw std::runtime_error(std::string("config key \"") + key + "\" must be a whole number from 1 to " +
                             std::to_string(most) + ", not \"" + text + "\"");
  return value;
}

// A decimal int32 with optional blanks around it and an optional sign, like the scripts' parser.
int32_t Int32(const json& doc, const char* key) {
  const std::string text = Text(doc, key);
  std::size_t begin = text.find_first_not_of(" \t\r\n");
  std::size_t end = text.find_last_not_of(" \t\r\n");
  // For empty or blank text both searches return npos, so this test has to come before the length
  // is computed. For " 12 " begin is 1 and end is 2, which gives a length of 2.
  if (begin == std::string::npos) throw std::runtime_error(std::string("config key \"") + key + "\" is not an integer");
  std::string_view digits(text.data() + begin, end - begin + 1);
  // from_chars accepts a minus sign but not a plus sign, so a leading plus is removed first.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  int32_t value = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Three ways to fail: no digits or overflow ("2147483648") set `ec`, and trailing text ("12a")
  // leaves `ptr` short of the end.
  if (ec != std::errc() || ptr != digits.data() + digits.size() || digits.empty())
    throw std::runtime_error(std::string("config key \"") + key + "\" is not a 32-bit decimal integer");
  return value;
}

// Empty parts are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty part, so
// the result is never an empty list.
std::vector<std::string> SplitKeepEmpty(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

}  // namespace

// Values go straight into AppConst as they are read. An exception therefore leaves the keys before
// it applied, and skips the keys after it and the stored overrides. LoadConfig catches it.
void AppMain::InitConfig(const std::string& content) {
  const json doc = json::parse(content);
  if (!doc.is_object()) throw std::runtime_error("config.txt is not a JSON object");

  // Keys read without a Has test are required, and a missing one throws. The guarded ones keep the
  // value AppConst already has.
  AppConst::Channel = Text(doc, "Channel");
  if (Has(doc, "UpdateChannel")) AppConst::UpdateChannel = Text(doc, "UpdateChannel");
  AppConst::ChannelCode = Text(doc, "ChannelCode");
  if (Has(doc, "LuaBundleMode")) AppConst::LuaBundleMode = Switch(doc, "LuaBundleMode");
  if (Has(doc, "ResBundleMode")) AppConst::ResBundleMode = Switch(doc, "ResBundleMode");
  if (Has(doc, "UpdateMode")) AppConst::UpdateMode = Switch(doc, "UpdateMode");
  if (Has(doc, "UpdateCheck")) AppConst::UpdateCheck = Switch(doc, "UpdateCheck");
  AppConst::UpdateUrl = Text(doc, "UpdateUrl");
  AppConst::CheckStopServerUrl = Text(doc, "CheckStopServerUrl");
  if (Has(doc, "GM")) AppConst::GM = Switch(doc, "GM");
  if (Has(doc, "Visitor")) AppConst::Visitor = Switch(doc, "Visitor");
  if (Has(doc, "Environment")) AppConst::Environment = Text(doc, "Environment");
  if (Has(doc, "VersionFlag")) AppConst::VersionFlag = Text(doc, "VersionFlag");
  if (Has(doc, "ExcuteEnvironment")) AppConst::ExcuteEnvironment = Text(doc, "ExcuteEnvironment");
  if (Has(doc, "isReleaseEnvironment")) AppConst::isReleaseEnvironment = Switch(doc, "isReleaseEnvironment");
  if (Has(doc, "EnableInstallApk")) AppConst::EnableInstallApk = Switch(doc, "EnableInstallApk");
  if (Has(doc, "isDotBeforeLogin")) AppConst::isDotBeforeLogin = Switch(doc, "isDotBeforeLogin");
  if (Has(doc, "isGameDotEnable")) AppConst::isGameDotEnable = Switch(doc, "isGameDotEnable");
  AppConst::GameIp = Text(doc, "GameIp");
  AppConst::GamePort = Text(doc, "GamePort");
  AppConst::WebIp = Text(doc, "WebIp");
  AppConst::WebPort = Text(doc, "WebPort");
  // Has must come first, because operator[] on a const json is undefined for a missing key. A
  // value that is not an array is ignored, but a bad entry inside an array throws.
  if (Has(doc, "WebIps") && doc["WebIps"].is_array()) {
    // Collected in a local list, so a bad entry throws before AppConst::WebIps is touched.
    std::vector<IpPort> list;
    for (const json& entry : doc["WebIps"]) {
      if (!entry.is_object()) throw std::runtime_error("config key \"WebIps\" holds an entry that is not an object");
      list.push_back({Text(entry, "ip"), Text(entry, "port")});
    }
    AppConst::WebIps = std::move(list);
    // Applied after "UpdateUrl" and "CheckStopServerUrl": a non-empty list rebuilds both.
    AppConst::InitWebIp();
    AppConst::InitUpdateUrl();
    AppConst::InitCheckStopServerUrl();
  }
  if (Has(doc, "DefaultLanguage")) AppConst::DefaultLanguage = Text(doc, "DefaultLanguage");
  if (Has(doc, "EncryptedScripts")) AppConst::EncryptedScripts = Switch(doc, "EncryptedScripts");
  if (Has(doc, "DownloadStallSeconds")) AppConst::DownloadStallSeconds = Count(doc, "DownloadStallSeconds", 3600);
  if (Has(doc, "Version")) AppConst::Version = Text(doc, "Version");
  if (Has(doc, "ReferenceChannel")) AppConst::ReferenceChannel = Text(doc, "ReferenceChannel");
  if (Has(doc, "LogFlag")) AppConst::LogFlag = SplitKeepEmpty(Text(doc, "LogFlag"), ',');
  if (Has(doc, "SubChannel")) AppConst::ZvSubChannel = Text(doc, "SubChannel");
  if (Has(doc, "UseConfigGameIp")) AppConst::ZvUseConfigGameIp = Switch(doc, "UseConfigGameIp");
  if (Has(doc, "GGReviewVersion")) AppConst::ZvGooglePlayReviewVersion = Int32(doc, "GGReviewVersion");
  // Writes the same setting as "GGReviewVersion"; being read second, it wins when both are
  // present. ReplaceConfig keeps this order.
  if (Has(doc, "ChannelV2")) AppConst::ZvGooglePlayReviewVersion = Int32(doc, "ChannelV2");

  // Has to stay after the last key from the file, or the file would overwrite the stored
  // overrides.
  ReplaceConfig();
  engine::Log::Info("============+++++++++++++++ CheckStopServerUrl: " + AppConst::CheckStopServerUrl);
  engine::Log::Info("============+++++++++++++++ UpdateUrl: " + AppConst::UpdateUrl);
}

void AppMain::ReplaceConfig() {
  // With nothing stored, the default "{}" parses to an empty object and no setting changes.
  const std::string text = engine::SecureStore::GetString("zv_game_evn_key", "{}");
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::parse_error& e) {
    // Only malformed JSON is forgiven here. A stored value of the wrong type throws from Text,
    // passes through InitConfig and is shown as a failed configuration load.
    engine::Log::Info(e.what());
    return;
  }
  if (doc.is_null() || !doc.is_object()) return;
  if (Has(doc, "GM")) AppConst::GM = Switch(doc, "GM");
  if (Has(doc, "Visitor")) AppConst::Visitor = Switch(doc, "Visitor");
  if (Has(doc, "Environment")) AppConst::Environment = Text(doc, "Environment");
  if (Has(doc, "VersionFlag")) AppConst::VersionFlag = Text(doc, "VersionFlag");
  // Used verbatim: the override does not rebuild the addresses from WebIp/WebPort.
  if (Has(doc, "UpdateUrl")) AppConst::UpdateUrl = Text(doc, "UpdateUrl");
  if (Has(doc, "CheckStopServerUrl")) AppConst::CheckStopServerUrl = Text(doc, "CheckStopServerUrl");
  if (Has(doc, "GameIp")) AppConst::GameIp = Text(doc, "GameIp");
  if (Has(doc, "GamePort")) AppConst::GamePort = Text(doc, "GamePort");
  if (Has(doc, "WebIp")) AppConst::WebIp = Text(doc, "WebIp");
  if (Has(doc, "WebPort")) AppConst::WebPort = Text(doc, "WebPort");
  if (Has(doc, "DefaultLanguage")) AppConst::DefaultLanguage = Text(doc, "DefaultLanguage");
  if (Has(doc, "LogFlag")) AppConst::LogFlag = SplitKeepEmpty(Text(doc, "LogFlag"), ',');
  if (Has(doc, "SubChannel")) AppConst::ZvSubChannel = Text(doc, "SubChannel");
  if (Has(doc, "UseConfigGameIp")) AppConst::ZvUseConfigGameIp = Switch(doc, "UseConfigGameIp");
  if (Has(doc, "GGReviewVersion")) AppConst::ZvGooglePlayReviewVersion = Int32(doc, "GGReviewVersion");
  if (Has(doc, "ChannelV2")) AppConst::ZvGooglePlayReviewVersion = Int32(doc, "ChannelV2");
}

void AppMain::OnCreate() {
  // An empty _instance means no root is alive, so this one may take over.
  if (_instance && _instance.Get() != this) {
    // A root loaded again with a later scene: the first one stays in charge.
    engine::Object::DestroyImmediate(sceneObject());
    // The scene object that holds this component has just been destroyed, so no member may be used
    // from here on.
    return;
  }
  _instance = engine::Ref<engine::Component>(this);
  ZvStartup::Inst().Init();
  sceneObject()->DontDestroyOnLoad();

  LOG::RegLogHander(true, FileMode::Create);
  // Marks the one instance that flushes and closes the log; OnDestroy also uses it to tell the
  // real root from a duplicate.
  m_ownsLog = true;
  engine::Log::Info("AppMain start: package " + engine::Application::packageDataPath() + ", data " +
                    engine::Application::writableDataPath());

  engine::Player::Instance().SetTargetFrameRate(30);
  engine::Screen::SetSleepTimeout(engine::Screen::NeverSleep);

  sceneObject()->AddComponent<engine::MainThreadDispatcher>();

  engine::Log::Info("##MainInit 2");
  // OnCreate does not wait for this routine, so code that runs soon afterwards may still see the
  // AppConst defaults.
  StartRoutine(LoadConfig());
}

void AppMain::OnFirstActive() {
  // A duplicate root is not _instance and must not bring the loading text up again.
  if (_instance.Get() == this) LoadingStage::ShowLoadingText();
}

void AppMain::OnApplicationPause(bool paused) {
  // Mobile systems may end a paused process without calling OnDestroy, so buffered lines are
  // written out now.
  if (paused && m_ownsLog) LOG::FlushLog();
}

void AppMain::OnDestroy() {
  // A duplicate destroyed in OnCreate never set m_ownsLog. Without this return it would close the
  // log of the running root and clear _instance.
  if (!m_ownsLog) return;
  LOG::OnDestory();
  _instance = {};
}

engine::Routine AppMain::LoadConfig() {
  engine::Log::Info("##MainInit 3");
  auto request = engine::WebRequest::Get(engine::Application::packageDataPath() + "/config.txt");
  request->Send();
  engine::Log::Info("##MainInit 4");
  co_await *request;

  engine::Log::Info("##MainInit 5");
  const std::string content = request->text();
  // Holds the error of the latest load only: it is cleared before the attempt and filled in the
  // handler below.
  s_configError.clear();
  try {
    engine::Log::Info("AppMain LoadConfig content = " + content);
    // A failed request is turned into an exception so that it shares the handler with malformed or
    // incomplete content.
    if (request->HasError()) throw std::runtime_error(request->error());
    InitConfig(content);
    engine::Log::Info("AppMain LoadConfig CheckInit...");
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("load config error ") + e.what());
    s_configError = e.what();
    // Start-up goes on with the defaults; the only button quits.
    Abonormal::Show(engine::Format("Error({0}): Load Config Fail!", 1), [] { GameManager::QuitGame(); });
  }

  // A separate block, so that trouble with telemetry or the GM reporter ends in a log line and the
  // templates are still created.
  try {
    WebPost::Instance().MainThreadId = std::this_thread::get_id();
    if (AppConst::isGameDotEnable) WebPost::Instance().GameDotLoading(WebPost::TYPE_START_UP_GAME, "", nullptr);
    Abonormal::ShowUploadBtn();
    // Read after InitConfig, so a stored "GM" override counts here as well.
    if (AppConst::GM) {
      engine::SceneObject* root = engine::SceneObject::Find("AppMain");
      engine::Transform* reporter = root != nullptr ? root->transform().Find("Reporter") : nullptr;
      if (reporter == nullptr) throw std::runtime_error("no \"AppMain/Reporter\" object to show in GM mode");
      reporter->sceneObject()->SetActive(true);
    }
  } catch (const std::exception& e) {
    engine::Log::Info(std::string("dot error ") + e.what());
  }

  InstantiateTemplatesGuarded();

  // Reached even when templates failed, because the guarded call reports their exceptions itself
  // instead of passing them on. The index is 0 when none is stored.
  AppConst::ZvUpdataUrlIndex = engine::StoredSettings::GetInt("ZvUpdataUrlIndex", 0);
}

// Creates the templates and turns a failure into a dialog. Retry calls this same method again, so
// each new failure is reported and brings up the dialog once more.
void AppMain::InstantiateTemplatesGuarded() {
  try {
    InstantiateTemplates();
  } catch (const std::exception& e) {
    const std::string error = e.what();
    RunHealth::GameFailed("a required template is missing: " + error);
    engine::Log::Error("LoadAllRes error " + error);
    WebPost::Instance().GameDotLoading(WebPost::TYPE_HOT_UPDATE_FAILED, "load all res:" + error, nullptr);
    // The dialog's callback may run after this component is gone. The Ref then yields null and the
    // retry does nothing, where a captured `this` would dangle.
    engine::Ref<engine::Component> self(this);
    Abonormal::Show(
        engine::Format("Error({0}): Loading failed, Please try again.", 2),
        [self] {
          if (auto* app = static_cast<AppMain*>(self.Get())) app->InstantiateTemplatesGuarded();
        },
        [] { GameManager::QuitGame(); });
  }
}

void AppMain::InstantiateTemplates() {
  // The first failure ends the loop by exception. If the second of three names fails, the first
  // stays in the scene, and a retry skips it and goes on from the second.
  for (const auto& name : objNames) InstantiateTemplate(name);
}

void AppMain::InstantiateTemplate(const std::string& name) {
  // Makes repeated calls harmless: an object with this name, from an earlier attempt or placed in
  // the scene, is kept and not doubled.
  if (engine::SceneObject::Find(name) != nullptr) return;
  auto templ = engine::Templates::Load(name);
  if (!templ)
    throw std::runtime_error("template object \"" + name + "\" cannot be loaded from the package's templates folder");
  engine::SceneObject* instance = templ->Instantiate();
  // The Find test above looks for exactly this name, so without this line a retry could create a
  // second copy.
  instance->SetName(name);
}

}  // namespace ZvFramework

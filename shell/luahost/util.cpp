#include "luahost/util.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/app_const.h"
#include "core/facade.h"
#include "core/manager_name.h"
#include "crypto/zv_util.h"
#include "engine/runtime/application.h"
#include "engine/runtime/platform_services.h"
#include "engine/runtime/time.h"
#include "engine/ui/text.h"
#include "luahost/lua_manager.h"

namespace ZvFramework {

namespace {

// Both flags must be off; either one alone moves the data out of the package directory.
bool RunsFromPackage() { return !AppConst::UpdateMode && !AppConst::ZvLoadingTest; }

bool IsDesktopPlayer() { return engine::Application::platform() == engine::RuntimePlatform::WindowsPlayer; }

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: it would be found at every position and
// the loop would not end.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

std::string Util::DataPath() {
  const std::string package = engine::Application::packageDataPath();
  if (RunsFromPackage()) return package;
  // On the desktop player "Game/StreamingAssets" becomes "Game/_Data/VuRaRu"; a path without that
  // folder name comes back unchanged.
  if (IsDesktopPlayer()) return ReplaceAll(package, "StreamingAssets", "_Data/VuRaRu");
  return engine::Application::writableDataPath() + "/" + AppConst::AssetDir;
}

// Tests the same cases in the same order as DataPath, so archives and the resource tree follow the
// same mode. Keep the two in step when a case is added.
std::string Util::DataZipPath() {
  const std::string package = engine::Application::packageDataPath();
  if (RunsFromPackage()) return package + "/" + AppConst::ZipDirName;
  if (IsDesktopPlayer()) return ReplaceAll(package, "StreamingAssets", "_Data/Zips");
  return engine::Application::writableDataPath() + "/" + AppConst::ZipDirName;
}

std::string Util::GetStreamingAssetUrl() { return engine::Application::packageDataPath() + "/"; }

std::string Util::GetFileText(const std::string& path) {
  // Binary mode keeps line endings and byte counts exactly as they are on disk.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Util::ToMD5String(const std::string& text) { return ZVUtil::md5(text); }

void RegisteredLuaCache::Refresh() {
  static const std::string key = ManagerName::Lua;
  s_registered = engine::Ref<engine::Component>(AppFacade::Instance().GetManagerComponent(key));
  s_generation = Facade::RegistryGeneration();
}

void Util::CallMethod(std::string_view module, std::string_view func) {
  LuaManager* lua = RegisteredLuaManager();
  if (lua == nullptr) {
    // The number tells the overloads apart in the log: this one takes no argument, and the
    // template with one argument logs 3.
    engine::Log::Info("LuaManager is null 2");
    return;
  }
  lua->CallFunction(lua->FindFunction(module, func));
}

LuaArgument Util::CallMethodValue(std::string_view module, std::string_view func) {
  LuaManager* lua = RegisteredLuaManager();
  if (lua == nullptr) {
    engine::Log::Info("LuaManager is null 2");
    return {};
  }
  return lua->CallFunctionValue(lua->FindFunction(module, func), "LuaManager CallFunction func is null funcName = {0}");
}

LuaArgument Util::CallMethodValue(std::string_view module, std::string_view func, const LuaArgument& t1) {
  LuaManager* lua = RegisteredLuaManager();
  if (lua == nullptr) {
    engine::Log::Info("LuaManager is null 3");
    return {};
  }
  return lua->CallFunctionValue(lua->FindFunction(module, func),
                                "LuaManager CallFunction T1 func is null funcName = {0}", t1);
}

// Asks the manager to log a missing function. With no manager registered it logs nothing and
// returns an empty lua::Function, so callers must be ready for one.
lua::Function Util::GetLuaFuncion(std::string_view module, std::string_view func) {
  LuaManager* lua = RegisteredLuaManager();
  return lua != nullptr ? lua->GetLuaFunction(lua->FindFunction(module, func), true) : lua::Function{};
}

lua::Function Util::GetFunction(std::string_view funcName, bool beLogMiss) {
  LuaManager* lua = RegisteredLuaManager();
  return lua != nullptr ? lua->GetLuaFunction(lua->FindFunction(funcName), beLogMiss) : lua::Function{};
}

void Util::CallLuaMethod(std::string_view module, std::string_view func, bool beLogMiss) {
  LuaManager* lua = RegisteredLuaManager();
  if (lua != nullptr) lua->CallLuaFunction(lua->FindFunction(module, func), beLogMiss);
}

}  // namespace ZvFramework

// ---- text, numbers, time, digests, files, device -------------------------------------------

#include <cmath>
#include <filesystem>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include "crypto/digest.h"
#include "diag/zv_debug.h"
#include "engine/core/log.h"
#include "engine/runtime/time.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_object.h"
#include "engine/text/composite_format.h"
#include "engine/text/hex.h"

namespace ZvFramework {

namespace {

constexpr std::string_view kVKeyAlphabet = Util::constant;

// One generator per thread, seeded on that thread's first use, so Random needs no lock.
std::mt19937_64& Generator() {
  thread_local std::mt19937_64 generator{std::random_device{}()};
  return generator;
}

template <class T>
T ParseWhole(const std::string& text) {
  std::size_t used = 0;
  // stoll skips leading blanks and stops at the first character that is no digit, leaving its
  // position in used. Only spaces and tabs may follow: " 42 " gives 42, while "42x" and "12.5"
  // throw invalid_argument, as does text with no number at all.
  const long long value = std::stoll(text, &used);
  if (text.find_first_not_of(" \t", used) != std::string::npos) throw std::invalid_argument("not a number: " + text);
  if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
    throw std::out_of_range("number out of range: " + text);
  return static_cast<T>(value);
}

template <class T>
T Whole(double o) {
  // Standard conversion of a floating value: rounded to the nearest, midpoints to even.
  const double rounded = std::nearbyint(o);
  // The test is written as a negated "in range" because NaN fails every comparison; this way NaN
  // throws too instead of reaching the cast.
  if (!(rounded >= static_cast<double>(std::numeric_limits<T>::min()) &&
        rounded <= static_cast<double>(std::numeric_limits<T>::max())))
    throw std::out_of_range("number out of range");
  return static_cast<T>(rounded);
}

}  // namespace

int32_t Util::Int(double o) { return Whole<int32_t>(o); }
int32_t Util::Int(const std::string& o) { return ParseWhole<int32_t>(o); }
int64_t Util::Long(double o) { return Whole<int64_t>(o); }
int64_t Util::Long(const std::string& o) { return ParseWhole<int64_t>(o); }
float Util::Float(double o) { return static_cast<float>(engine::RoundToEven(o, 2)); }
// stod ignores whatever follows the number, so "1.5x" is read as 1.5 here, whereas Int and Long
// reject such text.
float Util::Float(const std::string& o) { return Float(std::stod(o)); }

int32_t Util::Random(int32_t min, int32_t max) {
  if (max <= min) return min;
  // The distribution includes both ends, hence max - 1: Random(3, 5) gives 3 or 4. The early
  // return guarantees max > min, so the subtraction cannot overflow.
  return std::uniform_int_distribution<int32_t>(min, max - 1)(Generator());
}

float Util::Random(float min, float max) {
  if (max <= min) return min;
  // The real distribution leaves out its upper end, so the bound is moved up to the next float to
  // let max itself come up.
  return std::uniform_real_distribution<float>(min, std::nextafter(max, max + 1.0f))(Generator());
}

// Draws each character evenly from the 62 of the alphabet, whose indexes run from 0 to 61. A
// length of zero or less gives an empty key.
std::string Util::GetVKey(int length) {
  std::mt19937 fresh{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, 61);
  std::string key;
  for (int i = 0; i < length; ++i) key += kVKeyAlphabet[pick(fresh)];
  return key;
}

// Keeps what follows the last underscore: "a_b_42" gives "42" and "a_" gives an empty string. Text
// without an underscore is returned whole.
std::string Util::Uid(const std::string& uid) {
  const auto at = uid.rfind('_');
  return at == std::string::npos ? uid : uid.substr(at + 1);
}

// Milliseconds since the Unix epoch, whereas Time2Stamp counts whole seconds.
int64_t Util::GetTime() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int32_t Util::Time2Stamp(const engine::DateTime& dateTime) {
  // The epoch in local time: the wall-clock reading of 1970-01-01 00:00 UTC here.
  const std::time_t zero = 0;
  std::tm local{};
  localtime_r(&zero, &local);
  // tm counts years from 1900 and months from 0, hence the two additions. Where local time is
  // UTC+8 the epoch reads 08:00, so a dateTime of 1970-01-01 08:01 gives 60.
  const engine::DateTime epochLocal(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                    local.tm_sec, 0);
  return static_cast<int32_t>((dateTime.Ticks() - epochLocal.Ticks()) / engine::DateTime::TicksPerSecond);
}

std::string Util::IP2String(int64_t ip) {
  const auto value = static_cast<uint32_t>(ip);
  return std::to_string(value & 0xFF) + "." + std::to_string((value >> 8) & 0xFF) + "." +
         std::to_string((value >> 16) & 0xFF) + "." + std::to_string((value >> 24) & 0xFF);
}

// Writes the lowest byte first: 258 is stored as 2, 1, 0, 0. When four bytes do not fit at
// dataIndex it returns false and leaves data untouched; the vector is never grown.
bool Util::Int32ToBytes(int32_t value, std::vector<uint8_t>& data, int dataIndex) {
  if (dataIndex < 0 || static_cast<std::size_t>(dataIndex) + 4 > data.size()) return false;
  const auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) data[dataIndex + i] = static_cast<uint8_t>(bits >> (8 * i));
  return true;
}

// Size in units of 1048576 bytes with one decimal and a floor of 0.1, so a file of a few bytes
// does not show as zero. 1572864 bytes give 1.5.
std::string Util::ToByteUnitFormat(int64_t size) {
  float m = static_cast<float>(size) * (1.0f / 1048576.0f);
  if (m < 0.1f) m = 0.1f;
  return engine::Format("{0:F1}", m);
}

std::string Util::FormatForMoney(int64_t St) { return engine::Format("{0:N0}", St); }

std::string Util::BuildString(const std::string& a, const std::string& b, bool) { return a + b; }

// An absent last part falls through to the next shorter overload, so nullopt adds nothing to the
// text. The isSafe flag is only passed along and does not change the result.
std::string Util::BuildString(const std::string& a, const std::string& b, const std::optional<std::string>& c,
                              bool isSafe) {
  if (!c) return BuildString(a, b, isSafe);
  return a + b + *c;
}

std::string Util::BuildString(const std::string& a, const std::string& b, const std::string& c,
                              const std::optional<std::string>& d, bool isSafe) {
  if (!d) return BuildString(a, b, std::optional<std::string>(c), isSafe);
  return a + b + c + *d;
}

// Turns backslashes into slashes first, so mixed pairs collapse as well: "a\/b" gives "a/b". The
// "//" of a URL shrinks too, so pass file paths only.
std::string Util::PathNormalize(const std::string& path) {
  std::string slashed = path;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  // One left-to-right pass: "///" becomes "//".
  std::string out;
  for (std::size_t i = 0; i < slashed.size(); ++i) {
    if (slashed[i] == '/' && i + 1 < slashed.size() && slashed[i + 1] == '/') {
      out += '/';
      ++i;
    } else {
      out += slashed[i];
    }
  }
  return out;
}

bool Util::CheckIsUrlFormat(const std::string& strValue) {
  // The pattern "(http://)?([\w-]+\.)+[\w-]+(/[\w- ./?%&=]*)?" with its hyphens escaped: in
  // ECMAScript syntax "\w- " would read as a range.
  return CheckIsFormat(R"((http://)?([\w\-]+\.)+[\w\-]+(/[\w\- ./?%&=]*)?)", strValue);
}

bool Util::CheckIsFormat(const std::string& strRegex, const std::string& strValue) {
  if (strValue.find_first_not_of(" \t\r\n") == std::string::npos) return false;
  // Searches rather than matches the whole text, so one fitting stretch is enough: "go to a.b now"
  // passes the URL check. The pattern is compiled at every call, and a malformed one throws
  // std::regex_error.
  return std::regex_search(strValue, std::regex(strRegex));
}

void Util::PrintBytes(const std::vector<uint8_t>& bytes, const std::string& st) {
  engine::Log::Info(st + engine::ToHex(bytes, engine::HexCase::Upper));
}

std::vector<uint8_t> Util::ToMD5Bytes(const std::vector<uint8_t>& content) {
  const Crypto::Md5::Value digest = Crypto::Md5Of(content);
  return {digest.begin(), digest.end()};
}

std::string Util::To16String(const std::vector<uint8_t>& content) { return engine::ToHex(content); }

// Rethrows any standard exception as a runtime_error with a fixed prefix, so the log shows which
// helper failed.
std::string Util::md5file(const std::string& file) {
  try {
    return Crypto::Md5FileHex(file);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("md5file() fail, error:") + e.what());
  }
}

bool Util::IsByteArrayStartWith(const std::vector<uint8_t>& arr, const std::vector<uint8_t>& prefix) {
  // The size test must come first, as std::equal would otherwise read past the end of a shorter
  // arr. An empty prefix matches any array.
  return arr.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), arr.begin());
}

bool Util::IsFileExist(const std::string& path) { return !path.empty() && std::filesystem::is_regular_file(path); }

int64_t Util::GetFileSize(const std::string& path) { return static_cast<int64_t>(std::filesystem::file_size(path)); }

bool Util::IsFileLocked(const std::string& file) {
  // The desktop file system has no exclusive-open mode: a file is "locked" when it cannot be
  // opened for reading at all.
  std::ifstream in(file, std::ios::binary);
  // A path that does not exist cannot be opened either, so it also counts as locked.
  return !in.is_open();
}

bool Util::CopyDirectory(const std::string& from, const std::string& to) {
  std::size_t n = from.size();
  // Leaves the separator at the head of the remainder: for "a/b" and "a/b/" alike n is 3, and
  // "a/b/c.txt" lands on to + "/c.txt".
  if (!from.empty() && (from.back() == '/' || from.back() == '\\')) --n;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(from)) {
    // Target directories are made only as parents of copied files, so empty source directories do
    // not appear in the copy.
    if (!entry.is_regular_file()) continue;
    const std::string source = entry.path().string();
    if (source.size() >= 5 && source.compare(source.size() - 5, 5, ".meta") == 0) continue;
    const std::string target = to + source.substr(n);
    std::filesystem::create_directories(std::filesystem::path(target).parent_path());
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
    engine::Log::Info("开始复制: from=" + source + ",to=" + target);
  }
  return true;
}

void Util::CreateDir(const std::string& dir) {
  if (!std::filesystem::exists(dir)) std::filesystem::create_directories(dir);
}

void Util::DeleteDir(const std::string& dir) {
  // Removes a single entry, not a tree: on a directory that still has content
  // std::filesystem::remove throws.
  if (std::filesystem::exists(dir)) std::filesystem::remove(dir);
}

// nullopt means the path does not exist; a file that exists but cannot be opened throws from
// GetFileText.
std::optional<std::string> Util::ReadAllText(const std::string& path) {
  if (!std::filesystem::exists(path)) return std::nullopt;
  return GetFileText(path);
}

std::vector<uint8_t> Util::ReadAllBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Could not find file '" + path + "'.");
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The reader that does not throw on a bad path: a failed open is logged and becomes nullopt. An
// empty path gives nullopt without a log line.
std::optional<std::vector<uint8_t>> Util::ReadFile(const std::string& path) {
  if (path.empty()) return std::nullopt;
  try {
    return ReadAllBytes(path);
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
    return std::nullopt;
  }
}

std::optional<std::vector<uint8_t>> Util::LoadData(const std::string& loadPath) {
  const std::string path = DataPath() + "/" + loadPath;
  if (!std::filesystem::exists(path)) return std::nullopt;
  return ReadAllBytes(path);
}

bool Util::NetAvailable() {
  return engine::Application::internetReachability() != engine::NetworkReachability::NotReachable;
}

bool Util::IsWifi() {
  return engine::Application::internetReachability() == engine::NetworkReachability::ReachableViaLocalAreaNetwork;
}

std::string Util::GetCurrentThreadId() {
  std::ostringstream id;
  id << std::this_thread::get_id();
  return id.str();
}

// With ZvGPRM off the answer is true everywhere; with it on, the iPhone player and the OSX editor
// are left out. IsShowVersion returns the same answer, so a change here moves both.
bool Util::IsShowUploadLog() {
  if (!AppConst::ZvGPRM) return true;
  const auto platform = engine::Application::platform();
  return platform != engine::RuntimePlatform::IPhonePlayer && platform != engine::RuntimePlatform::OSXEditor;
}

std::string Util::SceneName() { return engine::SceneManager::ActiveSceneName(); }

void Util::ApplicationQuit() { engine::Application::Quit(); }

void Util::OpenUrl(const std::string& strUrl) {
  if (!engine::PlatformServices::Request(engine::PlatformServices::OpenUrl, {strUrl}))
    engine::Log::Warning("OpenUrl: no browser on this player opened " + strUrl);
}

bool Util::JumpMarketShop(const std::string& appPackage, const std::string& marketPackage) {
  if (engine::Application::isEditor()) return true;
  const std::string address = "market://details?id=" + appPackage;
  if (engine::PlatformServices::Request(engine::PlatformServices::OpenMarket, {address, marketPackage})) return true;
  engine::Log::Error("JumpMarketShop: no market application '" + marketPackage + "' on this player to open " + address);
  return false;
}

void Util::Timer(int second, engine::Text* txtTimer) {
  // The time counted toward the next write starts again at every call, so only a call in a
  // frame that took a second or more writes.
  double elapsed = 0;
  elapsed += engine::Time::deltaTime();
  if (elapsed < 1.0 || txtTimer == nullptr) return;
  const int left = second - 1;
  txtTimer->SetText(engine::Format("{0:d2}:{1:d2}", left / 60, left % 60));
}

// The message goes in as an argument and not as the format, so braces inside it are not taken for
// placeholders.
void Util::Log(const std::string& str) { engine::Log::Info(engine::Format("{0}:{1}", engine::Time::time(), str)); }

void Util::TLog(const std::string& flag, const std::string& str) {
  if (ZvGame::ZvDebug::isNeedLog(flag)) Log(str);
}

void Util::LogWarning(const std::string& str) { engine::Log::Warning(str); }

void Util::LogError(const std::string& str) { engine::Log::Error(str); }

engine::SceneObject* Util::Child(engine::SceneObject* go, const std::string& subnode) {
  if (go == nullptr) return nullptr;
  engine::Transform* found = go->transform().Find(subnode);
  return found != nullptr ? found->sceneObject() : nullptr;
}

// Searches from the parent of go, so subnode is a path relative to the parent. A root object has
// no parent and gives null.
engine::SceneObject* Util::Peer(engine::SceneObject* go, const std::string& subnode) {
  if (go == nullptr || go->transform().parent() == nullptr) return nullptr;
  engine::Transform* found = go->transform().parent()->Find(subnode);
  return found != nullptr ? found->sceneObject() : nullptr;
}

void Util::ClearChild(engine::SceneObject* go) {
  if (go == nullptr) return;
  // Counting down keeps the remaining indexes valid even if a destroyed child leaves the list at
  // once.
  for (int i = go->transform().childCount() - 1; i >= 0; --i)
    engine::Object::Destroy(go->transform().GetChild(i)->sceneObject());
}

}  // namespace ZvFramework

// zvshell: the headless player. Boots a package directory the way the phone build boots its
// application package: first scene, configuration, managers, update decision, game start.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <unistd.h>

#include "app/app_components.h"
#include "app/app_main.h"
#include "console.h"
#include "crypto/cipher_keys.h"
#include "dialog_answers.h"
#include "engine/runtime/application.h"
#include "engine/runtime/device.h"
#include "engine/runtime/player.h"
#include "engine/runtime/screen.h"
#include "engine/scene/scene_manager.h"
#include "engine/storage/secure_store.h"
#include "lua/api_reference.h"
#include "lua/vm.h"
#include "progress_line.h"

namespace fs = std::filesystem;

namespace {

int Refuse(const std::string& reason) {
  std::fprintf(stderr, "zvshell: %s\n", reason.c_str());
  return 2;
}

// The reference of every class the shell binds to Lua, as Markdown on standard output.
int PrintLuaApi() {
  lua::Vm vm;
  if (!vm.Open()) return Refuse("the Lua VM cannot be opened");
  ZvFramework::BindShellClasses(vm);
  const std::string text = lua::ApiReferenceMarkdown(vm);
  vm.Close();
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    return Refuse("cannot write the Lua API reference");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"zvshell: runs a game package headless"};
  std::string package;
  std::string data;
  std::string platform = "linux";
  std::optional<int> frames;
  std::optional<double> seconds;
  std::string screen = "1920x1080";
  std::string deviceModel = "zvshell desktop player";
  std::string net = "wifi";
  bool luaApi = false;
  cli.add_flag("--lua-api", luaApi, "print every class bound to Lua as Markdown and exit (needs no package)");
  // Required unless --lua-api: checked after parsing.
  cli.add_option("--package", package, "package data directory (config.txt, keys.json, templates/, bundles)");
  cli.add_option("--data", data, "writable data directory (created when missing)");
  cli.add_option("--platform", platform, "platform the package runs as")
      ->check(CLI::IsMember({"android", "ios", "windows", "linux"}));
  auto* framesOption = cli.add_option("--frames", frames, "stop after this many frames")->check(CLI::PositiveNumber);
  cli.add_option("--seconds", seconds, "stop after this many seconds")
      ->check(CLI::PositiveNumber)
      ->excludes(framesOption);
  cli.add_option("--screen", screen, "screen size WxH");
  cli.add_option("--device-model", deviceModel, "device model text");
  cli.add_option("--net", net, "network reachability")->check(CLI::IsMember({"wifi", "mobile", "none"}));
  std::vector<std::string> answerNames;
  cli.add_option("--answer", answerNames, "answer the next notice dialog by its button (repeatable, used in order)")
      ->check(CLI::IsMember({"confirm", "cancel", "copy"}));
  CLI11_PARSE(cli, argc, argv);
  if (luaApi) return PrintLuaApi();
  if (package.empty()) return cli.exit(CLI::RequiredError("--package"));
  if (data.empty()) return cli.exit(CLI::RequiredError("--data"));

  std::error_code ec;
  if (!fs::is_directory(package, ec)) return Refuse("package directory " + package + " does not exist");
  const fs::path packagePath = fs::absolute(package).lexically_normal();
  fs::create_directories(data, ec);
  if (!fs::is_directory(data, ec)) return Refuse("cannot create the data directory " + data);
  const fs::path dataPath = fs::absolute(data).lexically_normal();

  int width = 0, height = 0;
  if (std::sscanf(screen.c_str(), "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)
    return Refuse("--screen wants WxH, for example 1920x1080, not " + screen);

  // The package's keys file holds every secret; nothing secret is built into the player.
  const fs::path keysFile = packagePath / "keys.json";
  try {
    const auto keys = ZvFramework::CipherKeys::LoadFile(keysFile.string());
    ZvFramework::CipherKeys::Apply(keys);
    engine::SecureStore::SetKey(keys.SecureStoreKey);
  } catch (const std::exception& e) {
    return Refuse("package keys file " + keysFile.string() + " cannot be used: " + e.what());
  }

  using engine::RuntimePlatform;
  engine::Application::SetPlatform(platform == "android"   ? RuntimePlatform::Android
                                   : platform == "ios"     ? RuntimePlatform::IPhonePlayer
                                   : platform == "windows" ? RuntimePlatform::WindowsPlayer
                                                           : RuntimePlatform::LinuxPlayer);
  engine::Application::SetPackageDataPath(packagePath.string());
  engine::Application::SetWritableDataPath(dataPath.string());
  engine::Application::SetInternetReachability(net == "wifi" ? engine::NetworkReachability::ReachableViaLocalAreaNetwork
                                               : net == "mobile"
                                                   ? engine::NetworkReachability::ReachableViaCarrierDataNetwork
                                                   : engine::NetworkReachability::NotReachable);
  engine::Screen::SetResolution(width, height);
  engine::Device::SetModel(deviceModel);

  zvshell::Console console;
  console.Attach();
  std::vector<zvshell::DialogAnswers::Answer> answerList;
  for (const auto& name : answerNames) answerList.push_back(*zvshell::DialogAnswers::Parse(name));
  zvshell::DialogAnswers answers(std::move(answerList), isatty(STDIN_FILENO) != 0);
  answers.Attach();
  ZvFramework::RegisterAppComponents();

  auto& player = engine::Player::Instance();
  if (!engine::SceneManager::LoadScene("AppMain")) {
    console.Detach();
    return Refuse("package has no first scene template " + (packagePath / "templates" / "AppMain.json").string());
  }
  zvshell::ProgressLine progress(isatty(STDOUT_FILENO) != 0);
  progress.Attach();
  const int code = player.Run(frames, seconds);
  progress.Tick();  // an outcome reached in the last frame
  progress.Detach();
  answers.Detach();
  player.Shutdown();
  console.Detach();

  if (const auto& error = ZvFramework::AppMain::ConfigError(); !error.empty())
    return Refuse("config.txt of the package cannot be used (" + error +
                  "); the run went on with the built-in defaults");
  return code;
}

// zvshell: the headless player. Boots a package directory the way the phone build boots its
// application package: first scene, configuration, managers, update decision, game start.
//
// Exit status: 0 the run went as it should; 1 the game failed (its scripts did not load or
// run, a required template is missing, with --strict an uncaught script error, the update ended
// in failure, a dialog closed the run or was left open on a start-up error); 2 bad usage (a
// --screenshot path that cannot be written among it) or a package that cannot be used.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <unistd.h>

#include "app/app_components.h"
#include "app/app_main.h"
#include "console.h"
#include "crypto/cipher_keys.h"
#include "diag/log_to_file.h"
#include "diag/run_health.h"
#include "diag/zv_startup.h"
#include "dialog_answers.h"
#include "dialogs/abonormal.h"
#include "engine/core/log.h"
#include "engine/runtime/application.h"
#include "engine/runtime/device.h"
#include "engine/runtime/player.h"
#include "engine/runtime/screen.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_object.h"
#include "engine/storage/secure_store.h"
#include "lua/api_reference.h"
#include "lua/error.h"
#include "lua/vm.h"
#include "progress_line.h"
#include "run_report.h"
#include "scene_dump.h"
#include "screenshot.h"
#include "tool_cli.h"
#include "update/update_progress.h"

namespace fs = std::filesystem;

namespace {

constexpr int kExitGameFailed = 1;
constexpr int kExitUsage = 2;

// A signal handler may do very little, so OnDumpSignal only raises this flag. The frame pump set
// up in main lowers it again and writes the dump between two pieces of frame work. Several signals
// that arrive before the same frame give one dump.
std::atomic<bool> g_dumpRequested{false};
void OnDumpSignal(int) { g_dumpRequested = true; }

// The run's observers, reached from the plain-function stage hook.
zvshell::Console* g_console = nullptr;
zvshell::RunReport* g_report = nullptr;
// Either pointer may be null: both are null until main has created the observers, and again once
// detachObservers has run. A stage reported at such a time is dropped.
void OnStage(const std::string& tag, double seconds) {
  if (g_report != nullptr) g_report->Stage(tag, seconds);
  if (g_console != nullptr) g_console->Stage(tag, seconds);
}

// Runs `work` once per frame, on a scene object kept across scene changes.
class FramePump : public engine::Component {
 public:
  // What `work` captures by reference must outlive this component. main keeps to that by
  // destroying the pump's scene object before its own locals go.
  explicit FramePump(std::function<void()> work) : m_work(std::move(work)) {}
  engine::FrameHooks hooks() const override { return engine::FrameHooks::Frame; }
  void OnFrame() override { m_work(); }

 private:
  std::function<void()> m_work;
};

// Prints the reason and hands back the status, so a caller can write `return Refuse(...)` in one
// step. It leaves the JSON report alone; the `refuse` lambda in main adds that.
int Refuse(const std::string& reason) {
  std::fprintf(stderr, "zvshell: %s\n", reason.c_str());
  return kExitUsage;
}

// The reference of every class the shell binds to Lua, as Markdown on standard output.
int PrintLuaApi() {
  // Uses a VM of its own, so the reference can be printed with no package loaded and no scene
  // running.
  lua::Vm vm;
  if (!vm.Open()) return Refuse("the Lua VM cannot be opened");
  ZvFramework::BindShellClasses(vm);
  const std::string text = lua::ApiReferenceMarkdown(vm);
  vm.Close();
  // The flush is part of the test: fwrite may only fill the buffer, and a full disk or a closed
  // pipe then shows up only when the buffer is written out.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    return Refuse("cannot write the Lua API reference");
  return 0;
}

// CLI11's own errors become the player's: help and version exit 0, everything else is bad usage.
// An unknown option is named as such even when a required option is missing too.
int UsageError(CLI::App& cli, const CLI::ParseError& error) {
  // CLI11 reports --help and --version as a ParseError with a success code; cli.exit prints their
  // text and returns 0.
  if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return cli.exit(error);
  const std::vector<std::string> unknown = cli.remaining();
  if (!unknown.empty()) {
    const std::string& first = unknown.front();
    // rfind with position 0 is a prefix test: "--fast" is named an unknown option, "extra" an
    // unexpected argument. Only the first leftover is reported.
    std::fprintf(stderr, "zvshell: %s %s (zvshell --help lists the options)\n",
                 first.rfind("-", 0) == 0 ? "unknown option" : "unexpected argument", first.c_str());
    return kExitUsage;
  }
  std::fprintf(stderr, "zvshell: %s (zvshell --help lists the options)\n", error.what());
  return kExitUsage;
}

// A number above 0, said in plain words when it is not.
const CLI::Validator kPositive(
    [](std::string& text) {
      // An empty string tells CLI11 that the value is accepted. stod throws on text that is no
      // number and on one out of range, and `used` catches trailing text: "10x" converts to 10 but
      // uses 2 of 3 characters, so it is turned away. "0" and "nan" fail the comparison.
      try {
        std::size_t used = 0;
        if (std::stod(text, &used) > 0 && used == text.size()) return std::string();
      } catch (const std::exception&) {
      }
      return "wants a number above 0, not " + text;
    },
    "NUMBER > 0");

}  // namespace

int main(int argc, char** argv) {
  // Taken before anything else, so the elapsed time in the report includes option parsing and
  // start-up, not just the frames.
  const auto started = std::chrono::steady_clock::now();
  CLI::App cli{"zvshell: runs a game package headless"};
  zvtools::AddVersionFlag(cli, "zvshell");
  std::string package;
  std::string data;
  std::string platform = "linux";
  // Left empty, neither limit applies. Both are handed to player.Run as they are and looked at
  // again at the end to word the reason.
  std::optional<int> frames;
  std::optional<double> seconds;
  std::string screen = "1920x1080";
  std::string deviceModel = "zvshell desktop player";
  std::string net = "wifi";
  bool luaApi = false;
  cli.add_flag("--lua-api", luaApi, "print every class bound to Lua as Markdown and exit (needs no package)");
  std::string logLevel = "info";
  bool quiet = false;
  bool strict = false;
  std::string reportPath;
  std::string dumpPath;
  std::string screenshotPath;
  // Required unless --lua-api: checked after parsing.
  cli.add_option("--package", package, "package data directory (config.txt, keys.json, templates/, bundles)");
  cli.add_option("--data", data, "writable data directory (created when missing)");
  // The fixed list matters further down: the choice of RuntimePlatform treats whatever is not
  // android, ios or windows as linux. A name added here needs a branch there too. The same holds
  // for --net and --log-level.
  cli.add_option("--platform", platform, "platform the package runs as")
      ->check(CLI::IsMember({"android", "ios", "windows", "linux"}));
  auto* framesOption = cli.add_option("--frames", frames, "stop after this many frames")->check(kPositive);
  // Giving both --frames and --seconds is a parse error, so at most one limit is set for the rest
  // of main.
  cli.add_option("--seconds", seconds, "stop after this many seconds")->check(kPositive)->excludes(framesOption);
  cli.add_option("--screen", screen, "screen size WxH");
  cli.add_option("--device-model", deviceModel, "device model text");
  cli.add_option("--net", net, "network reachability")->check(CLI::IsMember({"wifi", "mobile", "none"}));
  std::vector<std::string> answerNames;
  cli.add_option("--answer", answerNames, "answer the next notice dialog by its button (repeatable, used in order)")
      ->check(CLI::IsMember({"confirm", "cancel", "copy"}));
  cli.add_option("--log-level", logLevel, "what the console shows (the log file keeps everything)")
      ->check(CLI::IsMember({"error", "warning", "info", "debug"}));
  cli.add_flag("--quiet", quiet, "errors only on the console");
  cli.add_flag("--strict", strict, "an uncaught error of the game's scripts fails the run");
  cli.add_option("--report", reportPath, "write a JSON summary of the run to this file");
  cli.add_option("--dump-scene", dumpPath, "write the scene tree as JSON to this file at exit and on SIGUSR1");
  cli.add_option("--screenshot", screenshotPath,
                 "render the screen (the main camera, or the whole UI) to this PNG file at exit");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return UsageError(cli, error);
  }
  // Has to come before the test for --package and --data, because this mode needs neither.
  if (luaApi) return PrintLuaApi();
  if (package.empty() || data.empty()) {
    std::fprintf(stderr, "zvshell: %s is required (zvshell --help lists the options)\n",
                 package.empty() ? "--package" : "--data");
    return kExitUsage;
  }

  zvshell::RunReport report;
  // Every exit from here on goes through this lambda, so that a report is written for refused runs
  // as well as finished ones. It returns `code` unchanged: a report that cannot be written is
  // mentioned on standard error but does not alter the exit status.
  auto finish = [&](int code, const std::string& reason, const std::vector<std::string>& failures) {
    if (reportPath.empty()) return code;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::string error;
    if (!report.Write(reportPath, report.Json(code, reason, failures, elapsed), error))
      std::fprintf(stderr, "zvshell: cannot write the report: %s\n", error.c_str());
    return code;
  };
  auto refuse = [&](const std::string& reason) { return finish(Refuse(reason), reason, {}); };

  // With an error_code the filesystem calls report trouble through their result instead of
  // throwing, so a bad path ends in a refusal with a message.
  std::error_code ec;
  if (!fs::is_directory(package, ec)) return refuse("package directory " + package + " does not exist");
  const fs::path packagePath = fs::absolute(package).lexically_normal();
  // The return value is no use here, since it is also false when the directory already exists. The
  // is_directory test that follows decides.
  fs::create_directories(data, ec);
  if (!fs::is_directory(data, ec)) return refuse("cannot create the data directory " + data);
  const fs::path dataPath = fs::absolute(data).lexically_normal();

  // Tested before the game starts, so a mistyped path costs no run. Writing can still fail at the
  // end, which is handled after the shutdown.
  if (!screenshotPath.empty()) {
    if (const std::string why = zvshell::Screenshot::CheckWritable(screenshotPath); !why.empty())
      return refuse("--screenshot: " + why);
  }

  int width = 0, height = 0;
  // Both numbers must be read and be positive: "1920" yields only one, and "0x1080" reads as width
  // 0, so both are refused.
  if (std::sscanf(screen.c_str(), "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)
    return refuse("--screen wants WxH, for example 1920x1080, not " + screen);

  // The package's keys file holds every secret; nothing secret is built into the player.
  const fs::path keysFile = packagePath / "keys.json";
  // Loading and applying share one try block, so an exception from any of these steps refuses the
  // package with the text of the exception. The secure store gets its key separately from the
  // rest.
  try {
    const auto keys = ZvFramework::CipherKeys::LoadFile(keysFile.string());
    ZvFramework::CipherKeys::Apply(keys);
    engine::SecureStore::SetKey(keys.SecureStoreKey);
  } catch (const std::exception& e) {
    return refuse("package keys file " + keysFile.string() + " cannot be used: " + e.what());
  }

  using engine::RuntimePlatform;
  // These settings are all made before LoadScene, so the first scene already finds its platform,
  // paths, network state and screen size in place.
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
  ZvFramework::LogToFile::SetLevelMarks(true);

  zvshell::ConsoleOptions consoleOptions;
  consoleOptions.quiet = quiet;
  consoleOptions.level = logLevel == "error"     ? zvshell::ConsoleLevel::Error
                         : logLevel == "warning" ? zvshell::ConsoleLevel::Warning
                         : logLevel == "debug"   ? zvshell::ConsoleLevel::Debug
                                                 : zvshell::ConsoleLevel::Info;
  zvshell::Console console(consoleOptions);
  console.Attach();
  // The pointers are set before the observer is installed, so the first stage it hears of already
  // reaches both the console and the report.
  g_console = &console;
  g_report = &report;
  ZvFramework::ZvStartup::Inst().SetStageObserver(&OnStage);
  // The ids are kept because both handlers hold `report` by reference and have to be removed by id
  // before it goes out of scope.
  const int reportLog = engine::Log::AddThreadedHandler(
      [&report](const std::string& message, const std::string&, engine::LogType type) { report.Log(message, type); });
  const int reportDialogs = ZvFramework::Abonormal::Shown.Add(
      [&report](const ZvFramework::DialogState& dialog) { report.Dialog(dialog.title, dialog.text); });
  // Used on the failed scene load and at the normal end. The hook is removed first and the
  // pointers are cleared after it, the reverse of how they were set up.
  auto detachObservers = [&] {
    ZvFramework::ZvStartup::Inst().SetStageObserver(nullptr);
    engine::Log::RemoveHandler(reportLog);
    ZvFramework::Abonormal::Shown.Remove(reportDialogs);
    g_console = nullptr;
    g_report = nullptr;
  };

  std::vector<zvshell::DialogAnswers::Answer> answerList;
  // The result of Parse is dereferenced without a test because the --answer option lets only
  // confirm, cancel and copy through. A name added to that list must be known to Parse as well.
  for (const auto& name : answerNames) answerList.push_back(*zvshell::DialogAnswers::Parse(name));
  zvshell::DialogAnswers answers(std::move(answerList), isatty(STDIN_FILENO) != 0);
  answers.Attach();
  ZvFramework::RegisterAppComponents();

  auto& player = engine::Player::Instance();
  // The progress line is not attached yet at this point, so this way out has no pump to remove.
  // The console is detached before the refusal is printed.
  if (!engine::SceneManager::LoadScene("AppMain")) {
    detachObservers();
    console.Detach();
    return refuse("package has no first scene template " + (packagePath / "templates" / "AppMain.json").string());
  }
  // The live line needs a terminal on standard output and a console that shows progress. Without
  // the second, phases are still followed for the report. The report is set before Attach, so no
  // tick runs without it.
  zvshell::ProgressLine progress(isatty(STDOUT_FILENO) != 0, console.ShowsProgress());
  progress.SetReport(&report);
  progress.Attach();

  // A dump that fails is logged as an error and does not change the exit status.
  auto dumpScene = [&dumpPath] {
    std::string error;
    if (!zvshell::SceneDump::Write(dumpPath, error))
      engine::Log::Error("zvshell: cannot write the scene dump: " + error);
  };
  // Stays empty without --dump-scene; the clean-up after the run uses it to find the pump's scene
  // object.
  engine::Ref<engine::Component> dumpPump;
  if (!dumpPath.empty()) {
    // Installed only when there is a file to write. Without --dump-scene the signal keeps its
    // default action, which ends the process.
    std::signal(SIGUSR1, &OnDumpSignal);
    engine::SceneObject* host = engine::SceneObject::Create("zvshell scene dump");
    host->DontDestroyOnLoad();
    // exchange reads and clears the flag in one step before the dump begins, so a signal that
    // arrives while the file is being written asks for another dump on a later frame.
    dumpPump = engine::Ref<engine::Component>(host->AddComponent<FramePump>([&dumpScene] {
      if (g_dumpRequested.exchange(false)) dumpScene();
    }));
  }

  // The counter runs for the whole process, so the run is judged by the difference: 2 before and 5
  // after means 3 errors during player.Run.
  const std::uint64_t scriptErrorsBefore = lua::UncaughtErrorCount();
  const int code = player.Run(frames, seconds);
  progress.Tick();  // an outcome reached in the last frame
  const bool quitRequested = player.QuitRequested();

  // What failed, in the order a person would look for it.
  std::vector<std::string> failures = ZvFramework::RunHealth::Failures();
  const std::uint64_t scriptErrors = lua::UncaughtErrorCount() - scriptErrorsBefore;
  if (strict && scriptErrors > 0)
    failures.push_back(std::to_string(scriptErrors) + " uncaught script error" + (scriptErrors > 1 ? "s" : "") +
                       " (--strict); the last: " + lua::LastErrorText());
  if (ZvFramework::UpdateProgress::phase() == ZvFramework::UpdatePhase::Failed)
    failures.push_back("the resource update ended in failure");
  if (const std::string closed = answers.ClosedTheRun(); !closed.empty()) failures.push_back(closed);
  // Only a text that begins with "Error(" counts as a failure. An ordinary notice still open when
  // a frame or time limit is reached does not fail the run.
  const ZvFramework::DialogState& openDialog = ZvFramework::Abonormal::Current();
  if (openDialog.open && openDialog.text.rfind("Error(", 0) == 0)
    failures.push_back("the run ended with the error dialog \"" + openDialog.text + "\" open");
  // The game's own exit code is mentioned only when nothing else explains the failure. A quit with
  // code 3 and no other finding gives "the game quit with code 3", and the player itself still
  // exits with 1.
  if (failures.empty() && code != 0) failures.push_back("the game quit with code " + std::to_string(code));

  // The dump and the screenshot come before the pump is destroyed and the player shut down, while
  // the scene still stands as the run left it. A failed screenshot is only remembered here, so
  // that the clean-up below still runs.
  if (!dumpPath.empty()) dumpScene();
  std::string screenshotError;
  const bool screenshotFailed = !screenshotPath.empty() && !zvshell::Screenshot::Write(screenshotPath, screenshotError);
  if (auto* pump = dumpPump.Get()) engine::Object::Destroy(pump->sceneObject());
  // The observers and the console go last, so messages logged during Shutdown still reach them.
  // The progress line goes before Shutdown because its Detach destroys a scene object.
  progress.Detach();
  answers.Detach();
  player.Shutdown();
  detachObservers();
  console.Detach();

  if (screenshotFailed) return refuse("cannot write the screenshot: " + screenshotError);
  // A bad config.txt outranks failures of the game: the status is 2 even if `failures` has
  // entries, and those still go into the report.
  if (const auto& error = ZvFramework::AppMain::ConfigError(); !error.empty())
    return finish(
        Refuse("config.txt of the package cannot be used (" + error + "); the run went on with the built-in defaults"),
        "config.txt of the package cannot be used: " + error, failures);
  if (!failures.empty()) {
    for (const auto& failure : failures) std::fprintf(stderr, "zvshell: the game failed: %s\n", failure.c_str());
    return finish(kExitGameFailed, failures.front(), failures);
  }
  // A quit comes first, so a game that quits under --frames 600 is reported as having quit, not as
  // having reached the limit.
  const std::string reason = quitRequested ? "the game quit"
                             : frames      ? "the run reached --frames " + std::to_string(*frames)
                             : seconds     ? "the run reached --seconds"
                                           : "the run ended";
  return finish(0, reason, failures);
}

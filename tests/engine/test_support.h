/*
 * Gives each engine test a reset player, its own temporary package and writable directories, and a
 * capture of the log. SetUp resets the engine, then creates and announces the directories, and
 * starts the capture last; TearDown undoes this in reverse. Tests drive time by hand through Step,
 * which runs whole frames with a chosen delta, and then look at files, log records or journals. A
 * fixture that overrides SetUp must call the base version before it touches the engine.
 */
#pragma once
// Shared fixture of the engine tests: a clean engine and a temporary directory per test, and a
// recorder of engine log lines.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/core/log.h"
#include "engine/runtime/application.h"
#include "engine/runtime/player.h"
#include "engine/scene/component.h"

namespace enginetest {

struct LogRecord {
  std::string message;
  std::string stackTrace;
  engine::LogType type;
};

// Records every engine log line (a threaded handler: lines of any thread).
class LogCapture {
 public:
  LogCapture() {
    // The handler keeps a pointer to this object, so the capture must stay at one address until
    // its destructor removes the handler. The lock is needed because lines may arrive on any
    // thread.
    m_id = engine::Log::AddThreadedHandler([this](const std::string& m, const std::string& s, engine::LogType t) {
      std::lock_guard lock(m_mutex);
      m_records.push_back({m, s, t});
    });
  }
  ~LogCapture() { engine::Log::RemoveHandler(m_id); }

  // Returns a copy made under the lock, so the caller can walk it while other threads go on
  // logging.
  std::vector<LogRecord> records() const {
    std::lock_guard lock(m_mutex);
    return m_records;
  }
  // Lines of `type` whose message contains `text`.
  int Count(engine::LogType type, const std::string& text = {}) const {
    std::lock_guard lock(m_mutex);
    int n = 0;
    // The condition covers the whole && expression. With the default text each message matches, so
    // the type alone decides.
    for (const auto& r : m_records) n += r.type == type && r.message.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  // Unlike Count, this also searches the stack traces and ignores the type.
  bool AnyContains(const std::string& text) const {
    std::lock_guard lock(m_mutex);
    for (const auto& r : m_records) {
      if (r.message.find(text) != std::string::npos || r.stackTrace.find(text) != std::string::npos) return true;
    }
    return false;
  }

 private:
  // Mutable so that the const readers can lock it too.
  mutable std::mutex m_mutex;
  std::vector<LogRecord> m_records;
  int m_id = 0;
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Player::ResetForTests();
    // Shared by the tests of one process. Together with the process id and a random number it
    // keeps directory names apart, also when test programs run in parallel.
    static std::atomic<int> counter{0};
    std::random_device rd;
    m_dir = std::filesystem::temp_directory_path() /
            ("zv-engine-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(m_dir / "package");
    std::filesystem::create_directories(m_dir / "writable");
    engine::Application::SetPackageDataPath((m_dir / "package").string());
    engine::Application::SetWritableDataPath((m_dir / "writable").string());
    // Starts last, so lines logged by the reset and the set-up above do not enter a test's counts.
    m_log = std::make_unique<LogCapture>();
  }

  void TearDown() override {
    // Unregisters the handler before the engine is reset, so the reset logs into no capture.
    m_log.reset();
    engine::Player::ResetForTests();
    std::error_code ec;
    // The overload with an error code does not throw, so a directory that cannot be removed does
    // not fail the test.
    std::filesystem::remove_all(m_dir, ec);
  }

  // The default delta is the length of one fixed step, so a plain Step() runs each kind of hook
  // once.
  static void Step(int frames = 1, double delta = 0.02) {
    for (int i = 0; i < frames; ++i) engine::Player::Instance().StepFrame(delta);
  }

  std::filesystem::path dir() const { return m_dir; }
  std::filesystem::path writable() const { return m_dir / "writable"; }
  std::filesystem::path package() const { return m_dir / "package"; }
  LogCapture& log() { return *m_log; }

  static void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    // Creates missing parents, so a test may write to a nested path straight away.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  // A file that cannot be opened reads as an empty string, so a test that cares about the
  // difference has to check for existence.
  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path m_dir;
  std::unique_ptr<LogCapture> m_log;
};

// Writes "<tag>:<hook>" into a shared journal for every hook it receives.
class Recorder : public engine::Component {
 public:
  // The journal is borrowed and must outlive the component. Passing fewer hooks limits which frame
  // callbacks it asks for.
  Recorder(std::vector<std::string>* journal, std::string tag,
           engine::FrameHooks hooks = engine::FrameHooks::Frame | engine::FrameHooks::AfterFrame |
                                      engine::FrameHooks::FixedStep)
      : m_journal(journal), m_tag(std::move(tag)), m_hooks(hooks) {}

  engine::FrameHooks hooks() const override { return m_hooks; }
  void OnCreate() override { Note("create"); }
  void OnEnable() override { Note("enable"); }
  void OnFirstActive() override { Note("firstActive"); }
  void OnFrame() override { Note("frame"); }
  void OnAfterFrame() override { Note("afterFrame"); }
  void OnFixedStep() override { Note("fixed"); }
  void OnDisable() override { Note("disable"); }
  void OnDestroy() override { Note("destroy"); }
  void OnApplicationPause(bool paused) override { Note(paused ? "pause" : "resume"); }
  void OnApplicationFocus(bool focused) override { Note(focused ? "focus" : "blur"); }
  void OnApplicationQuit() override { Note("quit"); }

 private:
  void Note(const char* hook) { m_journal->push_back(m_tag + ":" + hook); }
  std::vector<std::string>* m_journal;
  std::string m_tag;
  engine::FrameHooks m_hooks;
};

}  // namespace enginetest

/*
 * Puts the engine and the shell into a known state around a gtest test and records engine log
 * messages. ShellTest resets both, then sets the data paths and the store key before the app
 * components are registered; a derived fixture runs its base SetUp first and its base TearDown
 * last. LogCapture listens for as long as it lives. The engine reset drops log handlers, so a
 * capture has to be made after SetUp's reset.
 */
#pragma once
// A clean engine and shell per test, with its own package and data directories.

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_components.h"
#include "engine/core/log.h"
#include "engine/runtime/application.h"
#include "engine/runtime/player.h"
#include "engine/storage/secure_store.h"
#include "support/temp_dir.h"

namespace zvtest {

// Collects every engine log message for assertions.
class LogCapture {
 public:
  LogCapture() {
    m_id =
        engine::Log::AddThreadedHandler([this](const std::string& message, const std::string&, engine::LogType type) {
          // The handler runs on whichever thread logs, so the readers take the same lock.
          std::lock_guard<std::mutex> guard(m_lock);
          m_messages.push_back({message, type});
        });
  }
  // The handler holds a pointer to this object and must not outlive it.
  ~LogCapture() { engine::Log::RemoveHandler(m_id); }

  bool Contains(const std::string& fragment) const {
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& m : m_messages)
      if (m.text.find(fragment) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> Texts() const {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::string> texts;
    for (const auto& m : m_messages) texts.push_back(m.text);
    return texts;
  }

 private:
  struct Entry {
    std::string text;
    engine::LogType type;
  };
  mutable std::mutex m_lock;
  std::vector<Entry> m_messages;
  int m_id = -1;
};

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Player::ResetForTests();
    ZvFramework::ResetShellForTests();
    std::filesystem::create_directories(package());
    std::filesystem::create_directories(data());
    engine::Application::SetPackageDataPath(package().string());
    engine::Application::SetWritableDataPath(data().string());
    engine::SecureStore::SetKey("test store key");
    ZvFramework::RegisterAppComponents();
  }
  void TearDown() override {
    engine::Player::ResetForTests();
    ZvFramework::ResetShellForTests();
  }

  std::filesystem::path package() const { return m_root / "package"; }
  std::filesystem::path data() const { return m_root / "data"; }

  void StepFrames(int n) {
    // Each step passes a fixed 1/30 s to the engine, so three frames are 0.1 s however long they
    // really take.
    for (int i = 0; i < n; ++i) engine::Player::Instance().StepFrame(1.0 / 30);
  }

  TempDir m_root;
};

}  // namespace zvtest

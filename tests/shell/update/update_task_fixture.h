#pragma once
// A shell per test for the update's tasks: data and zip directories, a component to run the
// tasks on, a bounded frame pump, and makers of manifests and zip archives (libzip and the
// Info-ZIP command line).

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include "core/app_const.h"
#include "engine/runtime/player.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/threading/thread_pool.h"
#include "formats/version_manifest.h"
#include "luahost/util.h"
#include "shell/shell_fixture.h"
#include "support/pump_frames.h"
#include "update/base_enumerator.h"
#include "update/update_manager.h"
#include "update/zip_extractor.h"

namespace zvtest {

class TaskHost : public engine::Component {};

inline std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

inline std::string Md5Of(const std::string& bytes) {
  return ZvFramework::Util::To16String(ZvFramework::Util::ToMD5Bytes(Bytes(bytes)));
}

// One entry of an archive made with libzip.
struct ZipItem {
  enum class Kind { File, Directory, Symlink };
  std::string name;
  std::string bytes;  // a symbolic link's target for Symlink
  Kind kind = Kind::File;
};

// Writes an archive with libzip, entries deflated; names go in as given (no clean-up), which is
// how a hostile archive would carry them.
inline void MakeZip(const std::filesystem::path& path, const std::vector<ZipItem>& items) {
  std::filesystem::create_directories(path.parent_path());
  int err = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(archive, nullptr) << "zip_open " << err;
  for (const auto& item : items) {
    zip_int64_t index = -1;
    if (item.kind == ZipItem::Kind::Directory) {
      index = zip_dir_add(archive, item.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      // The buffer must live until zip_close: hand libzip its own copy.
      void* copy = std::malloc(item.bytes.size() + 1);
      std::memcpy(copy, item.bytes.data(), item.bytes.size());
      zip_source_t* source = zip_source_buffer(archive, copy, item.bytes.size(), 1);
      ASSERT_NE(source, nullptr);
      index = zip_file_add(archive, item.name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
      if (index < 0) zip_source_free(source);
    }
    ASSERT_GE(index, 0) << "zip add " << item.name << ": " << zip_strerror(archive);
    if (item.kind == ZipItem::Kind::Symlink) {
      ASSERT_EQ(zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                                 static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16),
                0);
    }
  }
  ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}

// Writes `files` (name -> content) into a scratch folder and packs them with Info-ZIP's `zip`
// from inside it, so the archive holds exactly these relative names. `options` go to zip as
// they stand ("-y" stores symbolic links as links); `extraNames` are more names already in the
// scratch folder (a link made by the test).
inline void InfoZip(const std::filesystem::path& archive, const std::filesystem::path& scratch,
                    const std::vector<std::pair<std::string, std::string>>& files, const std::string& options = "",
                    const std::string& extraNames = "") {
  std::filesystem::create_directories(scratch);
  std::filesystem::create_directories(archive.parent_path());
  std::string names;
  for (const auto& [name, bytes] : files) {
    WriteFile(scratch / name, bytes);
    names += " '" + name + "'";
  }
  const std::string command = "cd '" + scratch.string() + "' && zip -q -X " + options + " '" + archive.string() + "'" +
                              names + " " + extraNames;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

class UpdateTaskTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ZvFramework::AppConst::Environment = "DEV";  // LOG lines are silent in production
    ZvFramework::UpdateManager::Instance().ResetForTests();
    ZvFramework::ZipExtractor::SetDefaultLimits({});
    capture = std::make_unique<LogCapture>();
    dataDir = ZvFramework::Util::DataPath();
    zipDir = ZvFramework::Util::DataZipPath();
    std::filesystem::create_directories(dataDir);
    std::filesystem::create_directories(zipDir);
    hostObject = engine::SceneObject::Create("TaskHost");
    host = hostObject->AddComponent<TaskHost>();
  }
  void TearDown() override {
    // Worker jobs of a task may outlast it by a moment; none may run into the next test.
    engine::ThreadPool::Instance().WaitIdle();
    ZvFramework::ZipExtractor::SetDefaultLimits({});
    capture.reset();
    ShellTest::TearDown();
  }

  // Steps frames until `done` holds; false when it still does not after `seconds` of wall time.
  bool PumpUntil(const std::function<bool()>& done, double seconds = 20.0) { return zvtest::PumpFrames(done, seconds); }

  // Starts the task on the host component and pumps until it has finished.
  template <class T>
  void RunTask(const std::shared_ptr<T>& task) {
    ASSERT_TRUE(host->StartRoutine(task->Run()));
    ASSERT_TRUE(PumpUntil([&] { return task->isFinish(); })) << "the task did not finish";
  }

  const LogCapture& Log() const { return *capture; }

  std::unique_ptr<LogCapture> capture;
  std::filesystem::path dataDir;
  std::filesystem::path zipDir;
  engine::SceneObject* hostObject = nullptr;
  TaskHost* host = nullptr;
};

}  // namespace zvtest

// Verification of downloaded archives (how the work is shared out, what fails) and their
// extraction: real archives from libzip and Info-ZIP, hostile archives that must fail alone,
// damaged archives, and the progress the extraction publishes.

#include <algorithm>
#include <any>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/app_const.h"
#include "luahost/thread_manager.h"
#include "update/decompress_task.h"
#include "update/loading_stage.h"
#include "update/update_manager.h"
#include "update/update_progress.h"
#include "update/verify_compress_files_task.h"
#include "update/zip_extractor.h"
#include "update_task_fixture.h"

using namespace ZvFramework;
namespace fs = std::filesystem;
using zvtest::ZipItem;

namespace {

// A stored (uncompressed) archive written byte by byte, for what libzip refuses to write: an
// empty name, or an entry whose declared size is smaller than its data.
std::string RawStoredZip(const std::string& name, const std::string& data, uint32_t declaredSize) {
  // Bitwise CRC-32 as zip uses it: start with all ones, shift right, invert at the end. The
  // archive carries the true checksum of its data, so a reader that refuses it does so for the
  // name or the size.
  auto crc32 = [](const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
      crc ^= c;
      // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
      // applied just for a set bit, without a branch.
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
  };
  std::string out;
  // Writes the low byte first whatever the host's byte order, as zip requires; 0x04034b50 comes
  // out as 50 4B 03 04.
  auto u16 = [&](uint32_t v) { out += char(v & 0xFF), out += char((v >> 8) & 0xFF); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  const uint32_t crc = crc32(data);
  const auto size = static_cast<uint32_t>(data.size());
  // One record a line, as the format lays them out:
  // clang-format off
  u32(0x04034b50); u16(20); u16(0); u16(0); u16(0); u16(0x21);
  // The compressed size is the real one and only the uncompressed size is the declared one, so a
  // reader still finds the data's end. The fixed part of this header is 30 bytes long, which the
  // checksum case further down relies on.
  u32(crc); u32(size); u32(declaredSize); u16(static_cast<uint32_t>(name.size())); u16(0);
  out += name;
  out += data;
  // The central directory starts after the header, name and data: for "f.bin" with 5000 bytes at
  // 30 + 5 + 5000 = 5035.
  const auto central = static_cast<uint32_t>(out.size());
  // The high byte 3 of 0x031E marks the entry as made on Unix, which gives the upper half of the
  // external attributes its meaning as a file mode.
  u32(0x02014b50); u16(0x031E); u16(20); u16(0); u16(0); u16(0); u16(0x21);
  u32(crc); u32(size); u32(declaredSize); u16(static_cast<uint32_t>(name.size())); u16(0); u16(0); u16(0); u16(0);
  // Mode 0100644, a regular file, so the entry is not taken for a link or a directory; the zero
  // after it is the offset of the local header.
  u32(0100644u << 16); u32(0);
  out += name;
  const auto centralSize = static_cast<uint32_t>(out.size()) - central;
  // One entry on this disk and one in total, then the size and offset of the central directory, by
  // which readers locate the entries.
  u32(0x06054b50); u16(0); u16(0); u16(1); u16(1); u32(centralSize); u32(central); u16(0);
  // clang-format on
  return out;
}

// Describes an archive as if its download had finished: filePath is the zip, savePath the folder
// to extract into. The size is what the progress record adds up and need not match the file, so
// extraction tests pass round numbers such as 1000 and 500.
FileEntityPtr Archive(const fs::path& zip, const fs::path& into, const std::string& md5 = "", int64_t size = 0) {
  auto e = std::make_shared<FileEntity>();
  e->fileName = zip.filename().string();
  e->filePath = zip.string();
  e->savePath = into.string();
  e->md5 = md5;
  e->size = size;
  return e;
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Files below a folder other than the ones named: no stray temporaries or partial files.
std::vector<std::string> FilesIn(const fs::path& dir) {
  // Lists direct children only, folders and links included, so "lua" appears but not the files in
  // it. The names are sorted because directory iteration has no fixed order.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  return Sorted(names);
}

// ---------------------------------------------------------------------------------------------

TEST(VerifySplit, ArchivesAreSharedOutFiveOrMorePerJobWithinTheWorkerLimit) {
  struct Case {
    std::size_t files;
    int32_t workers;
    std::vector<std::size_t> jobs;
  };
  // The expected sizes follow one rule: files / 5 jobs, at least one and at most `workers`, each
  // with files / jobs archives, the last taking the remainder. For 23 files and 3 workers, 23 / 5
  // = 4 is capped at 3; 23 / 3 = 7 leaves 2 over, hence 7, 7, 9. No files give no jobs.
  const Case cases[] = {
      {12, 10, {6, 6}}, {4, 10, {4}},       {60, 10, std::vector<std::size_t>(10, 6)},
      {7, 2, {7}},      {1, 10, {1}},       {0, 10, {}},
      {11, 10, {5, 6}}, {23, 3, {7, 7, 9}}, {100, 2, {50, 50}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VerifyCompressFilesTask::SplitJobs(c.files, c.workers), c.jobs)
        << c.files << " files, " << c.workers << " workers";
  }
}

class VerifyTest : public zvtest::UpdateTaskTest {
 protected:
  // n archives with distinct content; returns them with their right digests.
  std::vector<FileEntityPtr> MakeArchives(int n) {
    std::vector<FileEntityPtr> list;
    for (int i = 0; i < n; ++i) {
      // The number in the text gives each archive its own digest. The content is no zip at all, as
      // verification compares digests and does not open the archive.
      const std::string bytes = "archive " + std::to_string(i);
      const fs::path path = zipDir / ("a" + std::to_string(i) + ".zip");
      zvtest::WriteFile(path, bytes);
      list.push_back(Archive(path, dataDir, zvtest::Md5Of(bytes), static_cast<int64_t>(bytes.size())));
    }
    return list;
  }
};

TEST_F(VerifyTest, MatchingArchivesVerifyAndAreCountedInTheProgressRecord) {
  ThreadManager::SetMaxWorkerThreads(4);
  auto files = MakeArchives(12);
  auto task = std::make_shared<VerifyCompressFilesTask>(files);
  RunTask(task);
  EXPECT_TRUE(task->finish);
  EXPECT_TRUE(task->verify);
  EXPECT_TRUE(task->failedList.empty());
  EXPECT_EQ(task->PendingJobs(), 0u);
  EXPECT_EQ(UpdateProgress::phase(), UpdatePhase::Verify);
  EXPECT_EQ(UpdateProgress::totalItems(), 12);
  EXPECT_EQ(UpdateProgress::doneItems(), 12);
  // "archive 0" to "archive 9" have 9 bytes each and the last two 10, so the sum is 90 + 20 = 110.
  int64_t bytes = 0;
  for (const auto& f : files) bytes += f->size;
  EXPECT_EQ(UpdateProgress::totalBytes(), bytes);
  EXPECT_EQ(UpdateProgress::doneBytes(), bytes);
  // Twelve files make 12 / 5 = 2 jobs, although four workers are allowed.
  EXPECT_TRUE(Log().Contains("md5线程数：2"));
  EXPECT_TRUE(Log().Contains("校验压缩包结束"));
}

TEST_F(VerifyTest, FailuresInDifferentJobsAllReachTheFailedList) {
  ThreadManager::SetMaxWorkerThreads(10);
  auto files = MakeArchives(10);                   // two jobs: archives 0-4 and 5-9
  fs::remove(files[2]->filePath);                  // job 1: missing
  zvtest::WriteFile(files[3]->filePath, "other");  // job 1: would fail too, but the job stopped at archive 2
  zvtest::WriteFile(files[7]->filePath, "other");  // job 2: another digest
  auto task = std::make_shared<VerifyCompressFilesTask>(files);
  RunTask(task);
  EXPECT_TRUE(task->finish);
  EXPECT_FALSE(task->verify);
  std::vector<std::string> failed;
  for (const auto& f : task->failedList) failed.push_back(f->fileName);
  // a3.zip is absent because its job ended at a2.zip. The names are sorted since either job may
  // report first.
  EXPECT_EQ(Sorted(failed), (std::vector<std::string>{"a2.zip", "a7.zip"}));
  EXPECT_TRUE(Log().Contains("文件不存在:" + files[2]->filePath));
  EXPECT_TRUE(Log().Contains("VerifyLocalData 文件md5不同:local=" + zvtest::Md5Of("other") +
                             ",remote=" + files[7]->md5 + ",file=" + files[7]->filePath));
  EXPECT_TRUE(Log().Contains("verify failed updateFiles = " + files[9]->filePath));
}

TEST_F(VerifyTest, AnEmptyListVerifiesAtOnceAndAStoppedTaskStartsNoJob) {
  auto empty = std::make_shared<VerifyCompressFilesTask>(std::vector<FileEntityPtr>{});
  // Started directly instead of through RunTask, which shows that the routine ends before its
  // first wait.
  ASSERT_TRUE(host->StartRoutine(empty->Run()));
  EXPECT_TRUE(empty->isFinish());  // within the start, no frame needed
  EXPECT_TRUE(empty->finish);
  EXPECT_TRUE(empty->verify);

  auto stopped = std::make_shared<VerifyCompressFilesTask>(MakeArchives(3));
  // Set before the start, so the task sees the stop before it hands out work. Its routine still
  // ends, but `finish` stays false: an ended routine and completed work are separate things.
  stopped->isStop = true;
  RunTask(stopped);
  EXPECT_FALSE(stopped->finish);
  EXPECT_EQ(stopped->PendingJobs(), 0u);
  EXPECT_TRUE(Log().Contains("VerifyCompressFilesTask DoTask isStop"));
}

// ---------------------------------------------------------------------------------------------

// Every extraction test runs twice: with the unnamed temporary files this system offers, and
// with the named ones that systems without them get.
class ExtractTest : public zvtest::UpdateTaskTest, public testing::WithParamInterface<bool> {
 protected:
  // Stands for a place that no archive may write to; the link tests point into it and then check
  // that it is unchanged.
  fs::path outside() const { return m_root / "outside"; }
  void SetUp() override {
    UpdateTaskTest::SetUp();
    ZipExtractor::SetUnnamedTempFiles(GetParam());
    fs::create_directories(outside());
  }
  void TearDown() override {
    UpdateTaskTest::TearDown();
    // The switch is static and would carry over into later tests, so the named-file run has to set
    // it back.
    ZipExtractor::SetUnnamedTempFiles(true);
  }
  // Extracts on the calling thread without a task and returns the error text, or "" on success.
  // Only ZipExtractError is caught, so an exception of another type fails the test by itself.
  std::string ExtractError(const fs::path& zip) {
    try {
      ZipExtractor::Extract(zip.string(), dataDir.string());
    } catch (const ZipExtractError& e) {
      return e.what();
    }
    return "";
  }
};

TEST_P(ExtractTest, ArchivesFromLibzipAndInfoZipExtractWithProgress) {
  const std::string big(300000, 'q');
  zvtest::MakeZip(zipDir / "lib.zip", {{"one.assetbundle", "first"}, {"big.bin", big}});
  // Made in advance because an entry whose folder does not exist is refused, as the "into a
  // missing directory" case shows.
  fs::create_directories(dataDir / "lua");
  zvtest::InfoZip(zipDir / "info.zip", m_root / "scratch", {{"two.txt", "second"}, {"lua/three.lua", "third"}});
  zvtest::WriteFile(dataDir / "one.assetbundle", "stale content is replaced");

  auto task = std::make_shared<DecompressTask>(std::vector<FileEntityPtr>{
      Archive(zipDir / "lib.zip", dataDir, "", 1000), Archive(zipDir / "info.zip", dataDir, "", 500)});
  RunTask(task);
  EXPECT_TRUE(task->finish);
  // The streamed part is evaluated only when the check fails, so the empty optional is not
  // dereferenced on success.
  EXPECT_FALSE(task->error.has_value()) << *task->error;
  EXPECT_EQ(zvtest::ReadFile(dataDir / "one.assetbundle"), "first");
  EXPECT_EQ(zvtest::ReadFile(dataDir / "big.bin"), big);
  EXPECT_EQ(zvtest::ReadFile(dataDir / "two.txt"), "second");
  EXPECT_EQ(zvtest::ReadFile(dataDir / "lua/three.lua"), "third");
  // The full listing is compared, so a leftover temporary file would fail here too.
  EXPECT_EQ(FilesIn(dataDir), (std::vector<std::string>{"big.bin", "lua", "one.assetbundle", "two.txt"}));

  EXPECT_FLOAT_EQ(UpdateManager::Instance().decompressPercent, 1.0f);
  EXPECT_FLOAT_EQ(LoadingStage::Precent, 1.0f);
  EXPECT_TRUE(LoadingStage::AllowProgress);
  EXPECT_EQ(UpdateProgress::phase(), UpdatePhase::Extract);
  EXPECT_EQ(UpdateProgress::doneItems(), 2);
  EXPECT_EQ(UpdateProgress::totalBytes(), 1500);
  EXPECT_EQ(UpdateProgress::doneBytes(), 1500);
  EXPECT_TRUE(Log().Contains("Decompress完毕!"));
  EXPECT_TRUE(Log().Contains("解压zip结束 Decomress finish"));
}

TEST_P(ExtractTest, TheExtractionShareOfTheLoadingBarFollowsTheFinishedArchives) {
  // The loading bar: lists and downloads are done (0.25 + 0.55), extraction fills the last 0.2.
  const float half = LoadingStage::ProgressSementFlag_3List + LoadingStage::ProgressSementFlag_DonwZips +
                     LoadingStage::ProgressSementFlag_UnZips * 0.5f;
  // 0.25 + 0.55 + 0.2 * 0.5 = 0.9.
  LoadingStage::TriggerProgress_UnZips(0.5f);
  EXPECT_FLOAT_EQ(LoadingStage::Precent, half);
  // 0.8 + 0.2 * 0.97 = 0.994, which is past the 0.99 mark and so shows as 1.
  LoadingStage::TriggerProgress_UnZips(0.97f);
  EXPECT_FLOAT_EQ(LoadingStage::Precent, 1.0f);  // above 0.99 shows full

  // Only a part reported: a stopped task leaves the progress where the finished archives put it.
  zvtest::MakeZip(zipDir / "a.zip", {{"a.txt", "a"}});
  auto task = std::make_shared<DecompressTask>(std::vector<FileEntityPtr>{Archive(zipDir / "a.zip", dataDir)});
  task->isStop = true;
  // A known starting value, so that the zero checked after the run is not left to an earlier test.
  UpdateManager::Instance().decompressPercent = 0.0f;
  RunTask(task);
  EXPECT_FALSE(task->finish);
  EXPECT_FLOAT_EQ(UpdateManager::Instance().decompressPercent, 0.0f);
  EXPECT_FALSE(fs::exists(dataDir / "a.txt"));
}

TEST_P(ExtractTest, StoppedWhileItsJobsWaitForAThreadNoJobReportsOrExtracts) {
  // Every pool thread but one is held, so the jobs queue behind the task's own worker.
  auto& pool = engine::ThreadPool::Instance();
  std::atomic<bool> release{false};
  // Sets the flag on every way out, including a failed ASSERT that returns early; otherwise the
  // blockers would loop forever and hold the pool's threads. Declared after `release`, it is
  // destroyed first, while the flag still exists.
  struct ReleaseAtEnd {
    std::atomic<bool>& flag;
    ~ReleaseAtEnd() { flag = true; }
  } releaseAtEnd{release};
  std::atomic<int> held{0};
  // Counts the jobs that noticed the stop. They report nothing to the task, so the log is the one
  // place where the test can see them.
  const auto stopLines = [&] {
    const auto texts = Log().Texts();
    return std::count_if(texts.begin(), texts.end(), [](const std::string& t) {
      return t.find("ProcessDecompress Process is stop.") != std::string::npos;
    });
  };
  // One thread stays free for the task's own worker; with none left, the jobs would not even be
  // queued.
  const std::size_t blockers = pool.WorkerThreads() - 1;
  for (std::size_t i = 0; i < blockers; ++i)
    ThreadManager::QueueUserWorkItem(
        [&](std::any) {
          ++held;
          while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        {});
  // The blockers must really occupy their threads before the task starts, or a job could slip onto
  // one of them and extract its archive.
  ASSERT_TRUE(PumpUntil([&] { return held == static_cast<int>(blockers); }));
  std::vector<FileEntityPtr> archives;
  for (int i = 0; i < 4; ++i) {
    const fs::path zip = zipDir / ("m" + std::to_string(i) + ".zip");
    zvtest::MakeZip(zip, {{"m" + std::to_string(i) + ".txt", "x"}});
    archives.push_back(Archive(zip, dataDir));
  }
  auto task = std::make_shared<DecompressTask>(archives);
  ASSERT_TRUE(host->StartRoutine(task->Run()));
  // Four pending jobs mean that all are queued and none has reported; only now does the stop meet
  // jobs that are waiting.
  ASSERT_TRUE(PumpUntil([&] { return task->PendingJobs() == archives.size(); }));
  task->isStop = true;
  EXPECT_TRUE(PumpUntil([&] { return task->isFinish(); })) << "a stopped task ends its routine";
  // Released only after the routine has ended, which proves that the task did not wait for its
  // jobs.
  release = true;
  // The jobs now get threads; each sees the stop and returns without reporting.
  ASSERT_TRUE(PumpUntil([&] { return stopLines() == 4; }));
  // Extra frames give a late report the chance to arrive; the pending count below would then drop
  // under 4.
  StepFrames(3);
  EXPECT_EQ(task->PendingJobs(), archives.size());
  EXPECT_FALSE(task->finish);
  EXPECT_FALSE(task->Error().has_value());
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(fs::exists(dataDir / ("m" + std::to_string(i) + ".txt")));
}

TEST_P(ExtractTest, AnEmptyListFinishesAtOnceWithoutError) {
  auto task = std::make_shared<DecompressTask>(std::vector<FileEntityPtr>{});
  ASSERT_TRUE(host->StartRoutine(task->Run()));
  EXPECT_TRUE(task->isFinish());
  EXPECT_TRUE(task->finish);
  EXPECT_FALSE(task->error.has_value());
}

TEST_P(ExtractTest, HostileArchivesAreRefusedWholeNamingTheArchiveAndTheEntry) {
  // Exists so that "sub/../../x" cannot be refused merely for a missing folder.
  fs::create_directories(dataDir / "sub");
  // A link inside the output folder that leads out of it: "linked/x.txt" has a harmless looking
  // name but would land in outside().
  fs::create_directory_symlink(outside(), dataDir / "linked");
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::string entry;   // named in the error
    std::string reason;  // part of the error
  };
  const std::vector<Case> cases = {
      {"parent escape",
       [](const fs::path& p) {
         // The good entry comes first on purpose: ok.txt must not appear either, so the names have
         // to be checked before anything is written.
         zvtest::MakeZip(p, {{"ok.txt", "x"}, {"../x", "evil"}});
       },
       "../x", "\"..\""},
      {"nested parent escape",
       [](const fs::path& p) {
         // Starts inside the output folder, yet resolves to x in its parent, so looking at the
         // first path component is not enough.
         zvtest::MakeZip(p, {{"sub/../../x", "evil"}});
       },
       "sub/../../x", "\"..\""},
      {"backslash parent escape",
       [](const fs::path& p) {
         // On POSIX a backslash is an ordinary character in a file name; the expected refusal
         // shows that it counts as a separator here.
         zvtest::MakeZip(p, {{"..\\x", "evil"}});
       },
       "..\\x", "\"..\""},
      {"absolute name",
       [](const fs::path& p) {
         zvtest::MakeZip(p, {{"/abs", "evil"}});
       },
       "/abs", "absolute"},
      {"directory entry",
       [](const fs::path& p) {
         zvtest::MakeZip(p, {{"a/", "", ZipItem::Kind::Directory}});
       },
       "a/", "directory"},
      {"symbolic link entry",
       [this](const fs::path& p) {
         zvtest::MakeZip(p, {{"link", outside().string(), ZipItem::Kind::Symlink}});
       },
       "link", "symbolic link"},
      {"symbolic link from Info-ZIP",
       [this](const fs::path& p) {
         const fs::path scratch = m_root / "scratch-link";
         fs::create_directories(scratch);
         fs::create_symlink("/etc/passwd", scratch / "pw");
         // With -y, Info-ZIP stores the link itself instead of the file it points to.
         zvtest::InfoZip(p, scratch, {}, "-y", "pw");
       },
       "pw", "symbolic link"},
      {"empty name", [](const fs::path& p) { zvtest::WriteFile(p, RawStoredZip("", "data", 4)); }, "#0", "no name"},
      {"through a linked directory",
       [](const fs::path& p) {
         zvtest::MakeZip(p, {{"linked/x.txt", "evil"}});
       },
       "linked/x.txt", "not a plain"},
      {"into a missing directory",
       [](const fs::path& p) {
         zvtest::MakeZip(p, {{"nodir/x.txt", "x"}});
       },
       "nodir/x.txt", "does not exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path zip = zipDir / "bad.zip";
    // Clears the previous case's archive, so that each case works on a file of its own making.
    fs::remove(zip);
    c.make(zip);
    // Taken anew for each case and compared afterwards, since "sub" and "linked" are already in
    // the folder.
    const auto before = FilesIn(dataDir);
    const std::string error = ExtractError(zip);
    EXPECT_NE(error.find(zip.string()), std::string::npos) << error;
    // The entry is expected in quotes; an entry without a name is given by its index instead, as
    // "#0".
    EXPECT_NE(error.find("\"" + c.entry + "\""), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(FilesIn(dataDir), before) << "nothing of a refused archive is written";
    EXPECT_TRUE(FilesIn(outside()).empty());
    // Where "../x" and its variants would land if the name were followed.
    EXPECT_FALSE(fs::exists(dataDir.parent_path() / "x"));
  }
}

TEST_P(ExtractTest, AnExistingLinkWhereAFileGoesIsReplacedNotFollowed) {
  zvtest::WriteFile(outside() / "secret.txt", "keep me");
  // Opening t.txt for writing would go through this link and overwrite secret.txt. The checks
  // below therefore look at both ends: the target is unchanged, and t.txt is now a plain file.
  fs::create_symlink(outside() / "secret.txt", dataDir / "t.txt");
  zvtest::MakeZip(zipDir / "t.zip", {{"t.txt", "from the archive"}});
  EXPECT_EQ(ExtractError(zipDir / "t.zip"), "");
  EXPECT_EQ(zvtest::ReadFile(outside() / "secret.txt"), "keep me");
  EXPECT_FALSE(fs::is_symlink(dataDir / "t.txt"));
  EXPECT_EQ(zvtest::ReadFile(dataDir / "t.txt"), "from the archive");
}

TEST_P(ExtractTest, ArchivesThatExpandFarBeyondTheirSizeAreRefused) {
  const std::string zeros(2 << 20, '\0');  // 2 MiB of zeros deflate to a few KiB
  zvtest::MakeZip(zipDir / "bomb.zip", {{"zeros.bin", zeros}});
  // An archive is refused only when it passes both numbers. The 2 MiB of zeros exceed 100 times
  // their packed size and also the 1 MiB floor; with the floor at 4 MiB further down, the same
  // archive is extracted.
  ZipExtractor::SetDefaultLimits({100, 1 << 20});  // the test's scale: 100:1 and more than 1 MiB
  const std::string error = ExtractError(zipDir / "bomb.zip");
  EXPECT_NE(error.find("bomb.zip"), std::string::npos) << error;
  EXPECT_NE(error.find("more than 100 times"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(dataDir / "zeros.bin"));

  // Under the absolute floor the same ratio passes: small, highly compressible files are normal.
  ZipExtractor::SetDefaultLimits({100, 4 << 20});
  EXPECT_EQ(ExtractError(zipDir / "bomb.zip"), "");
  EXPECT_EQ(fs::file_size(dataDir / "zeros.bin"), zeros.size());
}

TEST_P(ExtractTest, DamagedArchivesFailWithoutLeavingPartialFiles) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::string reason;  // part of the error
  };
  const std::vector<Case> cases = {
      {"not an archive", [](const fs::path& p) { zvtest::WriteFile(p, std::string(4000, 'z')); }, "Not a zip archive"},
      {"cut short",
       [](const fs::path& p) {
         zvtest::MakeZip(p, {{"f.bin", std::string(50000, 'f')}});
         // A zip is read from the directory at its end, so the cut removes what identifies the
         // file as an archive, hence the same reason as for plain text.
         fs::resize_file(p, fs::file_size(p) / 2);
       },
       "Not a zip archive"},
      {"data that fails its checksum",
       [](const fs::path& p) {
         // The declared size is right here, so only the checksum can object to the byte changed
         // next.
         std::string bytes = RawStoredZip("f.bin", std::string(5000, 'd'), 5000);
         bytes[30 + 5 + 100] = 'e';  // local header, name, then a byte of the stored data
         zvtest::WriteFile(p, bytes);
       },
       "CRC error"},
      {"deflated data damaged",
       [](const fs::path& p) {
         std::string data;
         // Yields 251 different byte values, so the packed data is long enough for offset 200 to
         // fall inside it, past the header and the name.
         for (int i = 0; i < 20000; ++i) data += static_cast<char>((i * 7919) % 251);
         zvtest::MakeZip(p, {{"f.bin", data}});
         std::string bytes = zvtest::ReadFile(p);
         // XOR with a nonzero value is certain to change the byte. The damage may surface while
         // inflating or at the checksum, so the case expects only the entry's name in the error.
         bytes[200] = static_cast<char>(bytes[200] ^ 0x5A);
         zvtest::WriteFile(p, bytes);
       },
       "\"f.bin\""},
      {"more data than the entry declares",
       [](const fs::path& p) { zvtest::WriteFile(p, RawStoredZip("f.bin", std::string(5000, 'd'), 10)); },
       "more than the 10 bytes it declares"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path zip = zipDir / "damaged.zip";
    c.make(zip);
    const std::string error = ExtractError(zip);
    EXPECT_NE(error.find(zip.string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // The folder starts empty, so anything found is a partial or temporary file.
    EXPECT_TRUE(FilesIn(dataDir).empty()) << "left: " << (FilesIn(dataDir).empty() ? "" : FilesIn(dataDir)[0]);
  }
}

TEST_P(ExtractTest, FailingArchivesFailAloneAndEachAddsALineToTheError) {
  ThreadManager::SetMaxWorkerThreads(4);
  zvtest::MakeZip(zipDir / "good1.zip", {{"g1.txt", "one"}});
  zvtest::MakeZip(zipDir / "escape.zip", {{"../x", "evil"}});
  zvtest::MakeZip(zipDir / "good2.zip", {{"g2.txt", "two"}});
  zvtest::WriteFile(zipDir / "broken.zip", "no archive at all");
  auto task = std::make_shared<DecompressTask>(
      std::vector<FileEntityPtr>{Archive(zipDir / "good1.zip", dataDir), Archive(zipDir / "escape.zip", dataDir),
                                 Archive(zipDir / "good2.zip", dataDir), Archive(zipDir / "broken.zip", dataDir)});
  RunTask(task);
  // A failed archive does not keep the task from finishing; failure shows in `error` alone.
  EXPECT_TRUE(task->finish);
  EXPECT_EQ(zvtest::ReadFile(dataDir / "g1.txt"), "one");
  EXPECT_EQ(zvtest::ReadFile(dataDir / "g2.txt"), "two");
  EXPECT_FALSE(fs::exists(dataDir.parent_path() / "x"));
  ASSERT_TRUE(task->error.has_value());
  // "\n" + one archive's error, twice, in the order the jobs reported.
  const std::string& error = *task->error;
  ASSERT_EQ(error[0], '\n');
  // The text has the form "\nfirst\nsecond". The search starts at 1 to skip the leading newline,
  // and the absence of a third newline shows that there are exactly two messages, each on one
  // line.
  const auto second = error.find('\n', 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(error.find('\n', second + 1), std::string::npos);
  std::vector<std::string> lines{error.substr(1, second - 1), error.substr(second + 1)};
  // The reporting order is not fixed, so the broken.zip line is moved to the front. It yields true
  // only if `a` names that archive and `b` does not, which keeps it a valid strict ordering.
  std::sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
    return a.find("broken.zip") != std::string::npos && b.find("broken.zip") == std::string::npos;
  });
  EXPECT_NE(lines[0].find("broken.zip"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("escape.zip"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("\"../x\""), std::string::npos) << lines[1];
  EXPECT_TRUE(Log().Contains("解压失败:"));
  // The percentage counts failed archives as dealt with and reaches 1, while doneItems stays at
  // the two that were extracted.
  EXPECT_FLOAT_EQ(UpdateManager::Instance().decompressPercent, 1.0f);
  EXPECT_EQ(UpdateProgress::doneItems(), 2);  // the extracted ones
}

TEST_P(ExtractTest, AFileStandingWhereTheOutputDirectoryGoesIsReplaced) {
  const fs::path into = dataDir / "modules";
  // The output folder itself is created by the task, even over a plain file, unlike a missing
  // folder inside an entry's name, which is refused.
  zvtest::WriteFile(into, "a plain file");
  zvtest::MakeZip(zipDir / "m.zip", {{"m.txt", "module"}});
  auto task = std::make_shared<DecompressTask>(std::vector<FileEntityPtr>{Archive(zipDir / "m.zip", into)});
  RunTask(task);
  EXPECT_FALSE(task->error.has_value()) << *task->error;
  EXPECT_EQ(zvtest::ReadFile(into / "m.txt"), "module");
}

TEST_P(ExtractTest, ManyArchivesIntoOneFolderAtOnceAllLandWhole) {
  // As an update does it: hundreds of archives on every worker into the same folder, new files
  // beside files and a link that are replaced, some files larger than one copy block.
  constexpr int kArchives = 400;
  // A pure function of its two numbers, so the final check can compute the expected bytes again.
  // Eight archives (0, 50, ... 350) get a first file of two full blocks plus 123 bytes, which
  // exercises whole blocks and a remainder; the other sizes differ by archive.
  auto content = [](int archive, int item) {
    const std::size_t size = (archive % 50 == 0 && item == 0) ? ZipExtractor::BlockSize * 2 + 123 : 64 + archive;
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (archive * 7 + item * 3 + i) % 26);
    return bytes;
  };
  auto name = [](int archive, int item) { return "f" + std::to_string(archive) + "_" + std::to_string(item) + ".bin"; };
  zvtest::WriteFile(outside() / "secret.txt", "keep me");
  std::vector<FileEntityPtr> archives;
  std::vector<std::string> expected;
  for (int a = 0; a < kArchives; ++a) {
    std::vector<ZipItem> items;
    // One, two or three files an archive, 799 in all.
    for (int i = 0; i < 1 + a % 3; ++i) {
      items.push_back({name(a, i), content(a, i)});
      expected.push_back(name(a, i));
    }
    // A hundred archives find an old file in the way of their first entry. Archive 7 is not among
    // them (7 % 4 = 3), so the link made next does not collide with one, and nothing is written
    // through it.
    if (a % 4 == 0) zvtest::WriteFile(dataDir / name(a, 0), "stale " + std::to_string(a));
    if (a == 7) fs::create_symlink(outside() / "secret.txt", dataDir / name(a, 0));
    const fs::path zip = zipDir / ("many" + std::to_string(a) + ".zip");
    zvtest::MakeZip(zip, items);
    archives.push_back(Archive(zip, dataDir, "", 1));
  }
  auto task = std::make_shared<DecompressTask>(archives);
  RunTask(task);
  ASSERT_TRUE(task->finish);
  EXPECT_FALSE(task->error.has_value()) << *task->error;
  EXPECT_EQ(UpdateProgress::doneItems(), kArchives);
  // Comparing the complete lists finds both a leftover and a lost file.
  EXPECT_EQ(FilesIn(dataDir), Sorted(expected)) << "no temporary file is left and none is missing";
  for (int a = 0; a < kArchives; ++a)
    for (int i = 0; i < 1 + a % 3; ++i) {
      // ASSERT rather than EXPECT, so one broken run stops at the first bad file instead of
      // listing hundreds.
      ASSERT_FALSE(fs::is_symlink(dataDir / name(a, i))) << name(a, i);
      ASSERT_EQ(zvtest::ReadFile(dataDir / name(a, i)), content(a, i)) << name(a, i);
    }
  EXPECT_EQ(zvtest::ReadFile(outside() / "secret.txt"), "keep me");
}

// The generator gives the two runs readable names, so a failure tells which kind of temporary file
// was in use.
INSTANTIATE_TEST_SUITE_P(TempFiles, ExtractTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& param) { return param.param ? "Unnamed" : "Named"; });

}  // namespace

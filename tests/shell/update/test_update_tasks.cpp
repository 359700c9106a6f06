// The task protocol (a task is a frame routine a flow starts or awaits), the manifest step of
// the resource update against a real local CDN, and the rules that sort manifest entries into
// the download, extraction and module lists.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cdn_task_fixture.h"
#include "core/app_const.h"
#include "crypto/cipher_keys.h"
#include "crypto/manifest_signature.h"
#include "dialogs/abonormal.h"
#include "engine/runtime/player.h"
#include "engine/storage/secure_store.h"
#include "local_server.h"
#include "luahost/util.h"
#include "update/gen3_download_list_task.h"
#include "update/get_update_files_task.h"
#include "update/loading_stage.h"
#include "update/update_progress.h"

using namespace ZvFramework;
namespace fs = std::filesystem;

namespace {

// Waits `frames` frames, counting how many times its body was built.
class FrameTask : public BaseEnumerator {
 public:
  // With fail set the body throws after its last wait, so FrameTask(1, true) has suspended once
  // before the error and the failure arrives in a later frame than the start.
  explicit FrameTask(int frames, bool fail = false) : m_frames(frames), m_fail(fail) {}
  int built = 0;
  int stepped = 0;

 protected:
  engine::Routine DoTask() override {
    // DoTask is a plain function that returns a coroutine, so this counts calls to DoTask and not
    // frames. It tells a second run of the task from a continued first one.
    ++built;
    return Body();
  }

 private:
  engine::Routine Body() {
    for (int i = 0; i < m_frames; ++i) {
      // Counted before the wait, so a body stopped in the middle has counted the frame it was
      // waiting for, and a completed run adds exactly m_frames.
      ++stepped;
      co_await engine::NextFrame{};
    }
    if (m_fail) throw std::runtime_error("task body failed");
  }
  int m_frames;
  bool m_fail;
};

class BaseEnumeratorTest : public zvtest::UpdateTaskTest {};

TEST_F(BaseEnumeratorTest, AFlowAwaitsATaskFromItsOwnRoutineAndReadsIsFinish) {
  auto task = std::make_shared<FrameTask>(3);
  EXPECT_EQ(task->built, 0);  // nothing is built or run before the task starts
  std::vector<std::string> steps;
  // The lambda captures nothing and takes what it needs as parameters. A coroutine copies its
  // parameters into its own frame, while captures would stay in the lambda object and dangle if
  // that object went away before the routine ended.
  auto flow = [](std::shared_ptr<FrameTask> t, std::vector<std::string>* out) -> engine::Routine {
    out->push_back("before");
    co_await t->Run();
    out->push_back(t->isFinish() ? "after, finished" : "after, not finished");
  };
  host->StartRoutine(flow(task, &steps));
  // No frame has been pumped yet: StartRoutine has already carried the flow to its first wait
  // inside the task, so the task reports running at once.
  EXPECT_TRUE(task->isRunning());
  EXPECT_FALSE(task->isFinish());
  // The two pushes are the flow's only output, so a size of 2 means that it got past the await.
  // The pump needs this condition because the number of frames spent on nesting is not part of the
  // test.
  ASSERT_TRUE(PumpUntil([&] { return steps.size() == 2; }));
  EXPECT_EQ(steps, (std::vector<std::string>{"before", "after, finished"}));
  EXPECT_EQ(task->stepped, 3);
  EXPECT_FALSE(task->isRunning());

  // Running it again builds a fresh body.
  host->StartRoutine(flow(task, &steps));
  // The vector still holds the two entries of the first run, so the second run is over at four.
  // The counters add up in the same way: two bodies, and 3 + 3 = 6 steps.
  ASSERT_TRUE(PumpUntil([&] { return steps.size() == 4; }));
  EXPECT_EQ(task->built, 2);
  EXPECT_EQ(task->stepped, 6);
}

TEST_F(BaseEnumeratorTest, ATaskStartedOnAComponentCanBePolledAndOutlivesTheCallersReference) {
  // A weak reference watches the task without keeping it alive. Once the block below ends, the two
  // routines are the remaining owners.
  std::weak_ptr<FrameTask> watch;
  bool waited = false;
  {
    auto task = std::make_shared<FrameTask>(4);
    watch = task;
    host->StartRoutine(task->Run());
    // The waiter takes its own shared_ptr, and it awaits the task object where the flow in the
    // test above awaited Run(). It therefore observes a task that another routine is driving and
    // does not start a second body.
    auto waiter = [](std::shared_ptr<FrameTask> t, bool* done) -> engine::Routine {
      co_await t;  // a task is pollable: waits until it has finished
      *done = t->isFinish() && t->stepped == 4;
    };
    host->StartRoutine(waiter(task, &waited));
  }
  ASSERT_TRUE(PumpUntil([&] { return waited; }));
  // waited is set from inside the waiter, which at that moment still holds its reference. One more
  // frame lets the host drop the finished routines before the weak pointer is checked.
  StepFrames(1);
  EXPECT_TRUE(watch.expired()) << "the finished routines let go of the task";
}

TEST_F(BaseEnumeratorTest, AFailingBodyFinishesTheTaskAndReachesTheAwaitingRoutine) {
  auto task = std::make_shared<FrameTask>(1, true);
  std::string caught;
  // The try block sits inside the coroutine because the exception surfaces where the await
  // resumes. A try around StartRoutine would have been left long before the body throws, one frame
  // later.
  auto flow = [](std::shared_ptr<FrameTask> t, std::string* out) -> engine::Routine {
    try {
      co_await t->Run();
    } catch (const std::exception& e) {
      *out = e.what();
    }
  };
  host->StartRoutine(flow(task, &caught));
  ASSERT_TRUE(PumpUntil([&] { return !caught.empty(); }));
  EXPECT_EQ(caught, "task body failed");
  // A failure still counts as finished. Code that polls isFinish would otherwise wait forever on a
  // task that threw, so finished must not be read as succeeded.
  EXPECT_TRUE(task->isFinish());
  EXPECT_FALSE(task->isRunning());
}

TEST_F(BaseEnumeratorTest, AStoppedTaskIsNotFinished) {
  // A hundred frames are far more than the three stepped here, so the body cannot reach its end by
  // itself and the stop is what ends it.
  auto task = std::make_shared<FrameTask>(100);
  const auto handle = host->StartRoutine(task->Run());
  StepFrames(2);
  host->StopRoutine(handle);
  StepFrames(1);
  // Stopping clears the running state without setting the finished one, so a caller can tell three
  // outcomes apart: running, finished (perhaps with an error), and stopped on the way.
  EXPECT_FALSE(task->isFinish());
  EXPECT_FALSE(task->isRunning());
}

// ---------------------------------------------------------------------------------------------

ManifestEntry Entry(const std::string& name, const std::string& check, int64_t size = 100, int32_t module = 0,
                    const std::string& md5 = std::string(32, '0')) {
  // Builds one manifest row. Most tests care for the name and the check marker alone. Module 0
  // stands for a base archive, handled at start-up, and another number for one that belongs to a
  // module. The default size of 100 is what the totals below add up.
  ManifestEntry e;
  e.fileName = name;
  e.md5 = md5;
  e.size = size;
  e.check = check;
  e.module = module;
  return e;
}

std::string ManifestBytes(const std::vector<ManifestEntry>& entries) {
  // The same serialised form serves as the installed manifest, the cached one and the one the CDN
  // serves, so the tests can compare files byte for byte.
  const auto bytes = VersionManifest::Write(entries);
  return {bytes.begin(), bytes.end()};
}

std::vector<std::string> Names(const std::vector<FileEntityPtr>& list) {
  // Keeps the order of the list, so a comparison with an expected vector also checks the order in
  // which entries were sorted into it.
  std::vector<std::string> names;
  for (const auto& e : list) names.push_back(e->fileName);
  return names;
}

std::vector<std::string> Names(const FileEntityMap& map) {
  // Takes the keys in the map's own iteration order. The tests expect that to be the order of the
  // manifest: kept.zip comes before base.zip further down, which a map sorted by name would turn
  // around.
  std::vector<std::string> names;
  for (const auto& [name, e] : map) names.push_back(name);
  return names;
}

class GetUpdateFilesTaskTest : public zvtest::CdnTaskTest {
 protected:
  std::shared_ptr<GetUpdateFilesTask> Run(const std::string& remoteNum) {
    // The last argument is the resource version number the server is said to have. The task
    // compares it with version_num.txt in the data directory to choose between the cached manifest
    // and a download.
    auto task = std::make_shared<GetUpdateFilesTask>(server->BaseUrl() + "/cdn", zipDir.string(), remoteNum);
    // Subscribed before the task runs, because it may complete without needing a download. Results
    // are appended, so a test that calls Run twice has to clear the vector in between if it looks
    // at index 0.
    task->OnCompelete.Add([this](const std::optional<std::string>& e) { completions.push_back(e); });
    RunTask(task);
    return task;
  }

  std::vector<std::string> CdnPaths() const {
    std::vector<std::string> paths;
    // The server's journal records requests of more than one service, so those to the CDN are
    // picked out. Paths come without the query string and in the order of arrival, and tests rely
    // on that order for manifest before signature.
    for (const auto& entry : server->Journal().Entries())
      if (entry["service"] == "cdn") paths.push_back(entry["path"].get<std::string>());
    return paths;
  }

  // One element per completion: an empty optional for success, the error text for a failure. Its
  // size shows whether the event fired once, twice or not at all.
  std::vector<std::optional<std::string>> completions;
};

TEST_F(GetUpdateFilesTaskTest, AnUnchangedVersionNumberReadsTheCachedManifestWithoutADownload) {
  // The stored number equals the one passed to Run, which selects the cache. The cached and the
  // served manifest name different archives, so the resulting list reveals which of them was read.
  zvtest::WriteFile(dataDir / "version_num.txt", "7");
  zvtest::WriteFile(dataDir / "version_remote.txt", ManifestBytes({Entry("cached.zip", "c1")}));
  // An empty installed manifest makes cached.zip a new base archive, so it lands in the download
  // list and its default size gives the total of 100.
  zvtest::WriteFile(dataDir / "version.txt", ManifestBytes({}));
  zvtest::WriteFile(cdn / "version.txt", ManifestBytes({Entry("served.zip", "s1")}));

  auto task = Run("7");
  EXPECT_TRUE(CdnPaths().empty());
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_FALSE(completions[0].has_value());
  EXPECT_FALSE(task->error.has_value());
  EXPECT_EQ(Names(UpdateManager::Instance().remoteEntities), std::vector<std::string>{"cached.zip"});
  EXPECT_EQ(Names(task->updateFiles), std::vector<std::string>{"cached.zip"});
  EXPECT_TRUE(task->hasUpdate());
  EXPECT_EQ(task->totalSize, 100);
  EXPECT_TRUE(Log().Contains("local和cdn的res版本号相同，加载本地res cdn list（version_remote.txt）"));
  EXPECT_TRUE(Log().Contains("生成3列表开始。必须要下，非必须下载，解压。"));
  EXPECT_TRUE(Log().Contains("生成3列表结束"));
}

TEST_F(GetUpdateFilesTaskTest, AChangedVersionNumberFetchesTheManifestAndCachesIt) {
  zvtest::WriteFile(dataDir / "version_num.txt", "6");
  zvtest::WriteFile(dataDir / "version_remote.txt", ManifestBytes({Entry("old.zip", "o1")}));
  // Three fates in one manifest. kept.zip has the same marker and its extracted file, so nothing
  // happens to it. base.zip goes from b1 to b2 and is downloaded and extracted, 250 bytes. mod.zip
  // is new and has module 8, so it goes to the module list.
  zvtest::WriteFile(dataDir / "version.txt", ManifestBytes({Entry("kept.zip", "k1"), Entry("base.zip", "b1")}));
  zvtest::WriteFile(dataDir / "kept", "extracted");
  const std::string served =
      ManifestBytes({Entry("kept.zip", "k1"), Entry("base.zip", "b2", 250), Entry("mod.zip", "m1", 40, 8)});
  zvtest::WriteFile(cdn / "version.txt", served);

  auto task = Run("7");
  const auto paths = CdnPaths();
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0], "/cdn/version.txt");
  // The journal's path leaves out the query, so the t parameter has to be looked for in the full
  // request target.
  EXPECT_NE(server->Journal().Entries()[0]["target"].get<std::string>().find("version.txt?t="), std::string::npos);
  // The served bytes are cached unchanged and the number is moved to 7 with them. The pair belongs
  // together: the number is what makes a later start trust the cached file.
  EXPECT_EQ(zvtest::ReadFile(dataDir / "version_remote.txt"), served);
  EXPECT_EQ(zvtest::ReadFile(dataDir / "version_num.txt"), "7");
  EXPECT_EQ(std::string(task->version.begin(), task->version.end()), served);
  EXPECT_TRUE(Log().Contains("local和cdn的res版本号不同，下载cdn的res list（version.txt）"));

  ASSERT_EQ(completions.size(), 1u);
  EXPECT_FALSE(completions[0].has_value());
  EXPECT_EQ(Names(task->updateFiles), std::vector<std::string>{"base.zip"});
  EXPECT_EQ(Names(task->needUncompressFiles), std::vector<std::string>{"base.zip"});
  // The 40 bytes of mod.zip are not in this sum, because module archives are not part of the
  // download at start-up.
  EXPECT_EQ(task->totalSize, 250);
  EXPECT_EQ(Names(UpdateManager::Instance().update), std::vector<std::string>{"mod.zip"});
  // The installed manifest is still the old one at this point. Listing what has to be done does
  // not mark it as done, so a start that is cut short finds the same work again.
  EXPECT_EQ(Names(UpdateManager::Instance().localEntities), (std::vector<std::string>{"kept.zip", "base.zip"}));
}

TEST_F(GetUpdateFilesTaskTest, AManifestThatCannotBeFetchedFailsWithItsTextAndLeavesTheCacheAlone) {
  zvtest::WriteFile(dataDir / "version_num.txt", "6");
  zvtest::WriteFile(dataDir / "version.txt", ManifestBytes({}));

  auto task = Run("7");  // the CDN has no version.txt: 404
  ASSERT_EQ(completions.size(), 1u);
  ASSERT_TRUE(completions[0].has_value());
  // The text is searched for the status code and not compared whole, then the same text is
  // required in the event, in the task's error and in the log.
  EXPECT_NE(completions[0]->find("404"), std::string::npos) << *completions[0];
  EXPECT_EQ(task->error, completions[0]);
  EXPECT_TRUE(Log().Contains("GetUpdateFilesTask = " + *completions[0]));
  // With the number left at 6, the next start sees a difference again and repeats the download.
  EXPECT_EQ(zvtest::ReadFile(dataDir / "version_num.txt"), "6");
  EXPECT_FALSE(fs::exists(dataDir / "version_remote.txt"));
  EXPECT_FALSE(task->hasUpdate());

  // A body that is no manifest is refused the same way and not cached either: with the new
  // number written next to it, every later start would read the broken copy.
  zvtest::WriteFile(cdn / "version.txt", std::string("\x05\x00\x00\x00\x03", 5));
  // Drops the first run's failure so that index 0 below is the second run's. The body just written
  // is given an explicit length because it contains zero bytes, which would otherwise end the
  // string early.
  completions.clear();
  task = Run("7");
  ASSERT_EQ(completions.size(), 1u);
  ASSERT_TRUE(completions[0].has_value());
  // The failure comes from reading the manifest, after a download that itself worked. The two
  // checks that follow therefore show that parsing comes before caching.
  EXPECT_EQ(*completions[0], "Unable to read beyond the end of the stream.");
  EXPECT_EQ(zvtest::ReadFile(dataDir / "version_num.txt"), "6");
  EXPECT_FALSE(fs::exists(dataDir / "version_remote.txt"));
}

TEST_F(GetUpdateFilesTaskTest, AnUnchangedNumberWithoutACachedManifestFetchesIt) {
  // What a freshly installed package looks like: its version number, no cached manifest.
  zvtest::WriteFile(dataDir / "version_num.txt", "7");
  zvtest::WriteFile(dataDir / "version.txt", ManifestBytes({}));
  const std::string served = ManifestBytes({Entry("base.zip", "b1")});
  zvtest::WriteFile(cdn / "version.txt", served);

  auto task = Run("7");
  // Equal numbers are not enough to skip the download: the cached manifest must exist as well. One
  // request is expected here, where the test with a cached copy expects none.
  EXPECT_EQ(CdnPaths(), std::vector<std::string>{"/cdn/version.txt"});
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_FALSE(completions[0].has_value());
  EXPECT_EQ(zvtest::ReadFile(dataDir / "version_remote.txt"), served);
  EXPECT_EQ(Names(task->updateFiles), std::vector<std::string>{"base.zip"});
}

TEST_F(GetUpdateFilesTaskTest, AMissingVersionNumberAsksForARestartAndForgetsTheSeededVersion) {
  // Neither version_num.txt nor a manifest is written in this test, so the stored LocalVersion is
  // the only trace of an installed version. It must be gone afterwards.
  engine::SecureStore::SetString("LocalVersion", "1.0.0");
  engine::SecureStore::Save();
  auto task = Run("7");
  // This path ends in a dialog and not in the completion event, so a caller that waits for
  // OnCompelete alone hears nothing. The text is still left in the task's error.
  EXPECT_TRUE(completions.empty());
  EXPECT_TRUE(CdnPaths().empty());
  EXPECT_FALSE(engine::SecureStore::HasKey("LocalVersion"));
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].text, "Error(3001): Please restart the application.");
  ASSERT_EQ(dialogs[0].buttons.size(), 1u);  // no cancel action
  EXPECT_EQ(task->error, "Error(3001): Please restart the application.");
  // Showing the dialog does not quit. The request appears once the button is pressed, so the two
  // checks stand on either side of Press.
  EXPECT_FALSE(engine::Player::Instance().QuitRequested());
  EXPECT_TRUE(Abonormal::Press(dialogs[0].buttons[0].name));
  EXPECT_TRUE(engine::Player::Instance().QuitRequested());
}

// A package whose keys file holds the publisher's public key takes only signed manifests.
class SignedManifestTest : public GetUpdateFilesTaskTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first, then the key is put in place, and TearDown undoes them in
    // the opposite order.
    GetUpdateFilesTaskTest::SetUp();
    UseKey(Publisher().publicKeyBase64);
  }
  void TearDown() override {
    UseKey("");  // the keys stay process-wide: later tests get an unsigned package again
    GetUpdateFilesTaskTest::TearDown();
  }
  static void UseKey(const std::string& publicKey) {
    // Loads the example package's complete key set and swaps one field, because Apply takes a
    // whole set. The other keys keep the values that package uses.
    auto keys = CipherKeys::LoadFile(std::string(ZV_SOURCE_DIR) + "/examples/game/package/keys.json");
    keys.ManifestPublicKey = publicKey;
    CipherKeys::Apply(keys);
  }
  static const ManifestSignature::KeyPair& Publisher() {
    // A function-local static is generated on first use and then shared for the rest of the
    // process. Signing and checking therefore use the same pair, including the default argument of
    // Serve, which is evaluated at each call.
    static const ManifestSignature::KeyPair pair = ManifestSignature::Generate();
    return pair;
  }
  // The CDN's version.txt, and its signature for `num` (none when `num` is empty).
  void Serve(const std::string& manifest, const std::string& num, const std::string& pem = Publisher().privateKeyPem) {
    // The signature covers the version number together with the manifest bytes. An empty num
    // writes no signature but does not delete one that is already there, so a caller who wants
    // none has to remove the file first.
    zvtest::WriteFile(cdn / "version.txt", manifest);
    if (!num.empty())
      zvtest::WriteFile(cdn / "version.sig", ManifestSignature::Sign(pem, num, zvtest::Bytes(manifest)));
  }
};

// The stored number is 6 and the server's is 7, so this takes the download path with a public key
// in place. The manifest is requested first and its signature second, and both end up in the cache
// next to the new number.
TEST_F(SignedManifestTest, ASignedManifestIsTakenWithItsSignatureCached) {
  zvtest::WriteFile(dataDir / "version_num.txt", "6");
  zvtest::WriteFile(dataDir / "version.txt", ManifestBytes({}));
  const std::string served = ManifestBytes({Entry("base.zip", "b2")});
  Serve(served, "7");
  auto task = Run("7");
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_FALSE(completions[0].has_value()) << *completions[0];
  EXPECT_EQ(CdnPaths(), (std::vector<std::string>{"/cdn/version.txt", "/cdn/version.sig"}));
  EXPECT_EQ(zvtest::ReadFile(dataDir / "version_remote.txt"), served);
  // The signature is stored exactly as served, so a later start that reads the cache can check the
  // manifest again without the network.
  EXPECT_EQ(zvtest::ReadFile(dataDir / "version_remote.sig"), zvtest::ReadFile(cdn / "version.sig"));
  EXPECT_EQ(zvtest::ReadFile(dataDir / "version_num.txt"), "7");
  EXPECT_EQ(Names(task->updateFiles), std::vector<std::string>{"base.zip"});
}

// The half-published race: version_num.txt already says 7 while version.txt is still version 6's.
// Nothing of it is kept, and once the publish is complete the same check ends on version 7.
TEST_F(SignedManifestTest, AnUnsignedOrMismatchedManifestIsRefusedUntilThePublishIsComplete) {
  zvtest::WriteFile(dataDir / "version_num.txt", "6");
  zvtest::WriteFile(dataDir / "version.txt", ManifestBytes({}));
  const std::string six = ManifestBytes({Entry("base.zip", "b1")});
  const std::string seven = ManifestBytes({Entry("base.zip", "b2")});
  // A complete and well-formed pair that is not the publisher's. Its signature is valid in itself
  // and fails only against the public key of the package.
  const ManifestSignature::KeyPair stranger = ManifestSignature::Generate();
  const struct {
    const char* what;
    std::string manifest;
    std::string signedNum;
    std::string pem;
    // The part of the error that tells the causes apart: a missing signature is a failed fetch,
    // while a wrong number and a wrong key both give "not signed".
    const char* reason;
  } cases[] = {
      {"no signature", seven, "", Publisher().privateKeyPem, "cannot be fetched"},
      {"version 6's manifest and signature", six, "6", Publisher().privateKeyPem, "not signed"},
      {"a signature by another key", seven, "7", stranger.privateKeyPem, "not signed"},
  };
  for (const auto& c : cases) {
    // Clears the signature of the previous case, since Serve leaves it in place when signedNum is
    // empty. The first case would still pass without this, but a reordered table would not.
    std::filesystem::remove(cdn / "version.sig");
    Serve(c.manifest, c.signedNum, c.pem);
    completions.clear();
    // The number asked for is 7 in each case. In the second case manifest and signature fit each
    // other and the key is right, yet the signature was made for 6 and so does not count for 7.
    auto task = Run("7");
    ASSERT_EQ(completions.size(), 1u) << c.what;
    ASSERT_TRUE(completions[0].has_value()) << c.what;
    EXPECT_NE(completions[0]->find(c.reason), std::string::npos) << c.what << ": " << *completions[0];
    // Neither half of the pair may stay behind and the number must remain 6, so each refusal
    // leaves the directory as the next case expects it.
    EXPECT_FALSE(std::filesystem::exists(dataDir / "version_remote.txt")) << c.what;
    EXPECT_FALSE(std::filesystem::exists(dataDir / "version_remote.sig")) << c.what;
    EXPECT_EQ(zvtest::ReadFile(dataDir / "version_num.txt"), "6") << c.what;
  }
  // The same directory, after three refusals, now accepts version 7. The refusals have left no
  // state that would block a later success.
  Serve(seven, "7");
  completions.clear();
  auto task = Run("7");
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_FALSE(completions[0].has_value());
  EXPECT_EQ(zvtest::ReadFile(dataDir / "version_remote.txt"), seven);
}

TEST_F(SignedManifestTest, ACachedManifestWhoseSignatureFailsIsFetchedAgain) {
  // Equal numbers would normally select the cache, and a cached manifest does exist, so the bad
  // signature is the one reason left for going to the CDN.
  zvtest::WriteFile(dataDir / "version_num.txt", "7");
  zvtest::WriteFile(dataDir / "version.txt", ManifestBytes({}));
  zvtest::WriteFile(dataDir / "version_remote.txt", ManifestBytes({Entry("hostile.zip", "h")}));
  zvtest::WriteFile(dataDir / "version_remote.sig", "not a signature\n");
  const std::string served = ManifestBytes({Entry("base.zip", "b2")});
  Serve(served, "7");
  auto task = Run("7");
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_FALSE(completions[0].has_value());
  EXPECT_EQ(CdnPaths(), (std::vector<std::string>{"/cdn/version.txt", "/cdn/version.sig"}));
  EXPECT_EQ(zvtest::ReadFile(dataDir / "version_remote.txt"), served);
  // hostile.zip from the rejected copy appears nowhere in the lists. They are built from the
  // fetched manifest alone.
  EXPECT_EQ(Names(task->updateFiles), std::vector<std::string>{"base.zip"});
}

// ---------------------------------------------------------------------------------------------

struct ListCase {
  // The rows in ListCases fill this struct by position, so a field inserted or moved here silently
  // shifts values in rows where the types still match, such as the three flags or the two totals.
  const char* name;
  std::vector<ManifestEntry> local;
  std::vector<ManifestEntry> remote;
  // Extracted files carry the archive's name without .zip: ui.assetbundle.zip leaves
  // ui.assetbundle. Their presence matters, because an unchanged marker without the file means
  // fetching again.
  std::vector<std::string> extracted;                     // files present in the data directory
  std::vector<std::pair<std::string, std::string>> zips;  // archives present in the zip directory
  bool startUpFirst = false;
  bool loadingTest = false;
  bool downloadAll = true;
  std::vector<std::string> download;
  std::vector<std::string> extract;
  std::vector<std::string> modules;  // UpdateManager::update
  // The sum over the download list alone. An archive that is already valid in the zip directory
  // and needs just extracting adds nothing.
  int64_t totalSize = 0;
  // The sum over the remote entries with a module, whether changed or not. With fish.zip changed
  // at 300 and slot.zip unchanged at 20 it is 320, although only fish.zip is in the module list.
  int32_t moduleTotal = 0;
};

// These bytes are no real archive. The list step compares digests and does not open the file, so a
// matching digest is enough to make it count as valid.
const std::string kZipBytes = "zip bytes of base";

std::vector<ListCase> ListCases() {
  // Rows that carry this digest describe a zip that is already complete on disk, so they expect an
  // entry in the extract list and none in the download list. Rows with another digest expect both.
  const std::string md5 = zvtest::Md5Of(kZipBytes);
  // A case a row:
  // clang-format off
  return {
      {"an unchanged marker with its extracted file is up to date",
       {Entry("ui.assetbundle.zip", "c1")}, {Entry("ui.assetbundle.zip", "c1")}, {"ui.assetbundle"}, {},
       false, false, true, {}, {}, {}, 0, 0},
      {"an unchanged marker without its extracted file is fetched again",
       {Entry("ui.zip", "c1")}, {Entry("ui.zip", "c1", 70)}, {}, {},
       false, false, true, {"ui.zip"}, {"ui.zip"}, {}, 70, 0},
      {"a changed archive whose valid zip is present is only extracted",
       {Entry("base.zip", "c1")}, {Entry("base.zip", "c2", 500, 0, md5)}, {"base"}, {{"base.zip", kZipBytes}},
       false, false, true, {}, {"base.zip"}, {}, 0, 0},
      {"a changed archive whose zip has another digest is downloaded",
       {Entry("base.zip", "c1")}, {Entry("base.zip", "c2", 500, 0, std::string(32, 'a'))}, {"base"},
       {{"base.zip", kZipBytes}}, false, false, true, {"base.zip"}, {"base.zip"}, {}, 500, 0},
      {"a new module archive waits for the in-game download and counts in the module total",
       {Entry("base.zip", "c1")}, {Entry("base.zip", "c1"), Entry("fish.zip", "f1", 300, 4)}, {"base"}, {},
       false, false, true, {}, {}, {"fish.zip"}, 0, 300},
      {"a changed module archive waits for the in-game download; unchanged ones count too",
       {Entry("fish.zip", "f1", 300, 4), Entry("slot.zip", "s1", 20, 2)},
       {Entry("fish.zip", "f2", 300, 4), Entry("slot.zip", "s1", 20, 2)}, {"slot"}, {},
       false, false, true, {}, {}, {"fish.zip"}, 0, 320},
      {"a new base archive is downloaded and extracted",
       {}, {Entry("new.zip", "n1", 42)}, {}, {}, false, false, true, {"new.zip"}, {"new.zip"}, {}, 42, 0},
      {"the first start after installing takes every archive of the remote manifest",
       {Entry("a.zip", "a1"), Entry("m.zip", "m1", 5, 1)}, {Entry("a.zip", "a1", 10), Entry("m.zip", "m1", 5, 1)},
       {"a", "m"}, {{"a.zip", kZipBytes}}, true, false, true, {"a.zip"}, {"a.zip"}, {"m.zip"}, 10, 5},
      {"after a first start that crashed, an archive already valid in the zip directory is only extracted",
       {Entry("a.zip", "a1")}, {Entry("a.zip", "a1", 10, 0, md5)}, {"a"}, {{"a.zip", kZipBytes}},
       true, false, true, {}, {"a.zip"}, {}, 0, 0},
      {"a new base archive already valid in the zip directory is only extracted",
       {}, {Entry("new.zip", "n1", 42, 0, md5)}, {}, {{"new.zip", kZipBytes}},
       false, false, true, {}, {"new.zip"}, {}, 0, 0},
      {"the loading test downloads everything",
       {Entry("a.zip", "a1")}, {Entry("a.zip", "a1", 10), Entry("m.zip", "m1", 5, 1)}, {"a"}, {},
       false, true, true, {"a.zip", "m.zip"}, {"a.zip", "m.zip"}, {}, 15, 5},
      {"the loading test without download-all leaves everything to in-game downloads",
       {}, {Entry("a.zip", "a1", 10), Entry("m.zip", "m1", 5, 1)}, {}, {},
       false, true, false, {}, {}, {"a.zip", "m.zip"}, 0, 5},
      {"names that would leave the zip or data directory are skipped",
       {}, {Entry("../evil.zip", "e"), Entry("/abs.zip", "e"), Entry("", "e"), Entry("sub/../../x.zip", "e"),
            Entry("..\\win.zip", "e", 1, 2), Entry("ok.zip", "o", 9)},
       {}, {}, false, false, true, {"ok.zip"}, {"ok.zip"}, {}, 9, 0},
  };
  // clang-format on
}

class Gen3ListTest : public zvtest::UpdateTaskTest {};

TEST_F(Gen3ListTest, EntriesAreSortedIntoTheThreeListsByTheirMarkersFilesAndModules) {
  for (const auto& c : ListCases()) {
    SCOPED_TRACE(c.name);
    // Files and process-wide state are rebuilt for each row. A file left in either directory, or
    // an entry left in the manager's module list, would change how the next row is sorted.
    fs::remove_all(dataDir);
    fs::remove_all(zipDir);
    fs::create_directories(dataDir);
    fs::create_directories(zipDir);
    UpdateManager::Instance().ResetForTests();
    LoadingStage::ResetForTests();
    // These switches are global, so each row sets all three, including those it leaves at their
    // defaults.
    AppConst::AppStartUpFirst = c.startUpFirst;
    AppConst::ZvLoadingTest = c.loadingTest;
    AppConst::ZvLoadingTestDownloadAll = c.downloadAll;
    for (const auto& file : c.extracted) zvtest::WriteFile(dataDir / file, "extracted");
    for (const auto& [name, bytes] : c.zips) zvtest::WriteFile(zipDir / name, bytes);

    const std::string url = "http://cdn.test/res";
    // Both manifests go through the serialised form and back, as they would in an update, so the
    // entries carry a download address made from this base. Nothing is requested from it.
    auto local = UpdateManager::ParseVersion(VersionManifest::Write(c.local), url);
    auto remote = UpdateManager::ParseVersion(VersionManifest::Write(c.remote), url);
    // The two empty vectors are the starting download and extract lists, so what they hold
    // afterwards comes from this task.
    auto task = std::make_shared<Gen3DownloadListTask>(VersionManifest::Write(c.remote), url, zipDir.string(),
                                                       dataDir.string(), std::vector<FileEntityPtr>{},
                                                       std::vector<FileEntityPtr>{}, local, remote);
    RunTask(task);
    EXPECT_TRUE(task->finish);
    EXPECT_FALSE(task->error.has_value());
    EXPECT_EQ(Names(task->_updateFiles), c.download);
    EXPECT_EQ(Names(task->_needUncompressFiles), c.extract);
    EXPECT_EQ(Names(UpdateManager::Instance().update), c.modules);
    EXPECT_EQ(task->TotalSize, c.totalSize);
    EXPECT_EQ(UpdateManager::Instance().GetTotalHotresSize(), c.moduleTotal);
    EXPECT_EQ(UpdateProgress::phase(), UpdatePhase::Lists);
    // Progress counts remote entries that were looked at, not work that was found. The row with
    // unsafe names counts six entries although one of them, ok.zip, is accepted.
    EXPECT_EQ(UpdateProgress::totalItems(), static_cast<int32_t>(c.remote.size()));
    EXPECT_EQ(UpdateProgress::doneItems(), static_cast<int32_t>(c.remote.size()));
    // The list step owns the first quarter of the loading bar; nothing to do fills it all.
    const bool nothing = c.download.empty() && c.extract.empty();
    // Module archives do not count as work here. The row where fish.zip alone is new expects a
    // full bar, while a row with one download or extraction stops at this step's share.
    EXPECT_FLOAT_EQ(LoadingStage::Precent, nothing ? 1.0f : LoadingStage::ProgressSementFlag_3List);
  }
  // The log is read once after the loop and holds the lines of all rows, so these checks do not
  // say which row wrote them.
  EXPECT_TRUE(Log().Contains("skipped the manifest entry \"../evil.zip\""));
  EXPECT_TRUE(Log().Contains("skipped the manifest entry \"/abs.zip\""));
  EXPECT_TRUE(Log().Contains("need uncompress => base.zip"));
  EXPECT_TRUE(Log().Contains("update=> modify base.zip"));
  EXPECT_TRUE(Log().Contains("update=> modify: 4,url:http://cdn.test/res/fish.zip,filebane:fish.zip"));
}

TEST_F(Gen3ListTest, NothingToDoGivesAnEmptyUpdateThroughTheWholeTask) {
  // The same bytes serve as the installed and the cached manifest, so the markers agree. Together
  // with the extracted files a and b below, that leaves neither archive with anything to do.
  const std::string manifest = ManifestBytes({Entry("a.zip", "a1"), Entry("b.zip", "b1")});
  zvtest::WriteFile(dataDir / "version_num.txt", "3");
  zvtest::WriteFile(dataDir / "version_remote.txt", manifest);
  zvtest::WriteFile(dataDir / "version.txt", manifest);
  zvtest::WriteFile(dataDir / "a", "x");
  zvtest::WriteFile(dataDir / "b", "x");
  // Nothing is fetched: an address where nothing listens would fail the task.
  auto task = std::make_shared<GetUpdateFilesTask>("http://127.0.0.1:9/cdn", zipDir.string(), "3");
  // The number 3 matches version_num.txt and the cached manifest exists, so the task runs from
  // start to end on local files.
  RunTask(task);
  EXPECT_FALSE(task->error.has_value());
  EXPECT_FALSE(task->hasUpdate());
  EXPECT_EQ(task->totalSize, 0);
  EXPECT_TRUE(task->updateFiles.empty());
  EXPECT_FLOAT_EQ(LoadingStage::Precent, 1.0f);
}

TEST(Gen3ListNames, OnlyRelativeNamesWithoutParentPartsAreSafe) {
  // A parent part is refused when it stands alone between separators, so "a..b.zip" and "..a.zip"
  // pass while "sub/.." does not. Backslashes count as separators and a drive prefix as absolute,
  // whatever system the test runs on.
  const std::pair<const char*, bool> cases[] = {
      {"a.zip", true},           {"sub/a.zip", true}, {"a..b.zip", true}, {"..a.zip", true},   {"", false},
      {"/a.zip", false},         {"\\a.zip", false},  {"C:a.zip", false}, {"../a.zip", false}, {"sub/../a.zip", false},
      {"sub\\..\\a.zip", false}, {"..", false},       {"sub/..", false},
  };
  for (const auto& [name, safe] : cases) EXPECT_EQ(FileEntity::IsSafeFileName(name), safe) << name;
}

}  // namespace

// The update classes as the scripts reach them (UpdateManager's manifests and module lists,
// FileEntity, CheckGameVersion's static package download), the order in which a finished check
// closes the loading panel, and the package download itself against a local server.

#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/resource.h>

#include "core/app_const.h"
#include "dialogs/abonormal.h"
#include "engine/runtime/platform_services.h"
#include "engine/runtime/player.h"
#include "formats/version_manifest.h"
#include "shell/lua_checks.h"
#include "support/pump_frames.h"
#include "update/check_game_version.h"
#include "update/loading_stage.h"
#include "update/update_manager.h"

using namespace ZvFramework;
using Version::CheckGameVersion;

namespace {

// UpdateManager is a singleton, so what one test puts into it would reach the next; the fixture
// therefore resets it on both sides of the test body. The steps nest: the reset follows the base
// SetUp and precedes the base TearDown, so the manager is emptied while the Lua fixture is still
// up.
class UpdateLuaTest : public zvtest::LuaCheckTest {
 protected:
  void SetUp() override {
    LuaCheckTest::SetUp();
    UpdateManager::Instance().ResetForTests();
  }
  void TearDown() override {
    UpdateManager::Instance().ResetForTests();
    LuaCheckTest::TearDown();
  }
};

TEST_F(UpdateLuaTest, ManifestsAndModuleListsFromLua) {
  // The last four values are check, module, startPos and endPos. The range includes both ends:
  // fish.zip has 20 bytes at 10 to 29, and 29 - 10 + 1 = 20. The script below compares against
  // these numbers, so the two must change together.
  const std::vector<ManifestEntry> entries = {{"base.zip", "0123456789abcdef0123456789abcdef", 10, "c1", 0, 0, 9},
                                              {"fish.zip", "fedcba9876543210fedcba9876543210", 20, "c2", 2, 10, 29}};
  lua->Vm()->SetGlobal("manifest", lua::ByteString(VersionManifest::Write(entries)));
  // The steps share one state and depend on their order: NeedUpdate(2) is false until
  // InsertUpdateBundle adds the module 2 entry. The endPos of 4000000000 lies above the signed
  // 32-bit maximum of 2147483647 and below the unsigned 4294967295, so a signed 32-bit field would
  // hand back another number.
  ExpectCases(R"(
    local m = UpdateManager.Instance
    local parsed = UpdateManager.ParseVersion(manifest, 'http://cdn.test/res')
    check('entries', parsed.Count, 2)
    local fish = parsed:Get('fish.zip')
    check('fileUrl', fish.fileUrl, 'http://cdn.test/res/fish.zip')
    check('module', fish.module, 2)
    check('startPos', fish.startPos, 10)
    check('endPos', fish.endPos, 29)
    check('error slot', fish.error, '')
    check('filePath ends with the name', string.sub(fish.filePath, -8), 'fish.zip')
    check_error('a manifest cut short', nil, UpdateManager.ParseVersion, string.sub(manifest, 1, 10), 'x')

    m:SetRemoteVersion(parsed)
    check('remote set', m.remoteEntities.Count, 2)
    m:SetLocalVersion({['base.zip'] = parsed:Get('base.zip')})
    check('local set from a table', m.localEntities.Count, 1)
    check('local entry', m.localEntities:Get('base.zip').check, 'c1')

    check('nothing pending', m:NeedUpdate(2), false)
    m:InsertUpdateBundle('fish.zip', fish)
    check('pending for its module', m:NeedUpdate(2), true)
    check('not for another module', m:NeedUpdate(4), false)
    check('module 0 never', m:NeedUpdate(0), false)
    check('pending size', m:GetUpdateModuleAssetsSize(2), 20)
    check('module list', m:GetModuleFileEntity(2)[0].fileName, 'fish.zip')
    check('update map', m.update:ContainsKey('fish.zip'), true)
    m:SetTotalHotresSize(1234)
    check('total size', m:GetTotalHotresSize(), 1234)

    local made = FileEntity()
    made.fileName = 'new.zip'
    made.endPos = 4000000000
    check('a FileEntity made in Lua keeps an unsigned position', made.endPos, 4000000000)
    m:ClearUpdateFiles()
    check('cleared', m.update.Count, 0)
  )");
  // The manifests set from Lua are what the shell reads.
  EXPECT_EQ(UpdateManager::Instance().remoteEntities.Count(), 2u);
  // Ends the test on a missing entry, because the next line dereferences the pointer.
  ASSERT_NE(UpdateManager::Instance().localEntities.Get("base.zip"), nullptr);
  EXPECT_EQ(UpdateManager::Instance().localEntities.Get("base.zip")->md5, "0123456789abcdef0123456789abcdef");
}

TEST_F(UpdateLuaTest, ACheckClosesTheLoadingPanelBeforeItsListenersRun) {
  LoadingStage::DisplayLoading();
  ASSERT_EQ(LoadingStage::state(), LoadingState::Check);
  auto check = CheckGameVersion::Create();
  // Starts as Check, so that a listener that never runs fails the test too.
  LoadingState seenByListener = LoadingState::Check;
  check->OnComplete.Add([&](bool, bool) { seenByListener = LoadingStage::state(); });
  lua->Vm()->SetGlobal("check", check);
  // The first completion (true, false) reaches the callback and the added listener. The listener
  // is then removed, so the second one (true, true) only overwrites `answer`, which ends as
  // "true,true", while `heard` keeps its single "false".
  ASSERT_TRUE(Run(R"(
    heard = {}
    check.OnCompleteCB = function(isHotres, isSucces) answer = tostring(isHotres) .. ',' .. tostring(isSucces) end
    local id = check.OnComplete:Add(function(isHotres, isSucces) heard[#heard + 1] = tostring(isSucces) end)
    check:OnTaskCompelete(true, false)
    removed = check.OnComplete:Remove(id)
    check:OnTaskCompelete(true, true)
    heard_text = table.concat(heard, ',')
  )"));
  EXPECT_EQ(seenByListener, LoadingState::None);
  EXPECT_EQ(Global<std::string>("answer"), "true,true");
  EXPECT_EQ(Global<std::string>("heard_text"), "false") << "a removed Lua listener hears nothing more";
  EXPECT_EQ(Global<bool>("removed"), true);
}

// A package server on loopback: "/pkg.apk" is the package, "/empty.apk" an empty answer,
// "/gone.apk" answers 404.
class PackageServer {
 public:
  explicit PackageServer(std::string body) : m_body(std::move(body)) {
    // The handlers capture `this` and run on the server's threads, so the object has to stay in
    // place until the destructor has stopped the server.
    m_server.Get("/pkg.apk", [this](const httplib::Request&, httplib::Response& res) {
      ++requests;
      res.set_content(m_body, "application/vnd.android.package-archive");
    });
    m_server.Get("/empty.apk", [this](const httplib::Request&, httplib::Response& res) {
      ++requests;
      res.set_content("", "application/vnd.android.package-archive");
    });
    m_server.Get("/gone.apk", [this](const httplib::Request&, httplib::Response& res) {
      ++requests;
      res.status = 404;
      res.set_content("<html>not here</html>", "text/html");
    });
    // One request per connection, so that stopping does not wait for an idle keep-alive.
    m_server.set_keep_alive_max_count(1);
    m_server.set_keep_alive_timeout(1);
    // Binding comes before the thread starts, so the port is known to Url() by the time the
    // constructor returns. The wait for is_running() below keeps a test from connecting, or the
    // destructor from stopping, before the server listens.
    m_port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    while (!m_server.is_running()) std::this_thread::yield();
  }
  ~PackageServer() {
    // Stopping makes listen_after_bind() return, which lets the join end. Without the join,
    // destroying the still joinable thread would terminate the process.
    m_server.stop();
    m_thread.join();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
  // Atomic because the handlers count on server threads while the test reads the number.
  std::atomic<int> requests{0};

 private:
  std::string m_body;
  httplib::Server m_server;
  int m_port = 0;
  std::thread m_thread;
};

class DownloadApkTest : public UpdateLuaTest {
 protected:
  // Returns whether `done` came true; callers assert on it, since the checks that follow mean
  // nothing after a timeout.
  bool PumpUntil(const std::function<bool()>& done) { return zvtest::PumpFrames(done, 20); }
  static bool Installed() { return !engine::PlatformServices::CallsOf("InstallAPK").empty(); }
  std::filesystem::path PackagePath() const { return data() / "apk/vorep.apk"; }
};

TEST_F(DownloadApkTest, ThePackageReplacesAnEarlierFileAndGoesToTheInstaller) {
  std::string body(31457280, '\0');
  // A changing pattern (3, 10, 17, ...) rather than one repeated byte, so that shifted or swapped
  // bytes show up as well as a wrong length.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 + 3);
  PackageServer server(body);
  // Sits at the download's destination: a download that appended or resumed would keep this text
  // at the front and fail the comparison.
  zvtest::WriteFile(PackagePath(), "a partial package of an earlier attempt");
  lua->Vm()->SetGlobal("url", server.Url("/pkg.apk"));
  ASSERT_TRUE(Run("CheckGameVersion.DownloadApk(url)"));  // static, as the scripts call it
  ASSERT_TRUE(PumpUntil(Installed));
  // Compared inside EXPECT_TRUE, so that a mismatch does not print both packages.
  EXPECT_TRUE(zvtest::ReadFile(PackagePath()) == body) << "the file holds the package and nothing else";
  const auto install = engine::PlatformServices::CallsOf("InstallAPK");
  ASSERT_EQ(install.size(), 1u);
  EXPECT_EQ(install[0].args, std::vector<std::string>{PackagePath().string()});
  EXPECT_EQ(UpdateManager::Instance().description, "3.0M/3.0M");
  EXPECT_FLOAT_EQ(UpdateManager::Instance().percent, 1.0f);
}

TEST_F(DownloadApkTest, AFailedDownloadOffersARetryFromScratchOrQuitting) {
  PackageServer server("unused");
  // The 404 answer carries an HTML body, so bytes do arrive; the status has to decide that this is
  // a failure.
  CheckGameVersion::DownloadApk(server.Url("/gone.apk"));
  ASSERT_TRUE(PumpUntil([] { return Abonormal::Current().open; }));
  EXPECT_EQ(Abonormal::Current().text, "Mạng không ổn định. Lỗi tải tập tin này. Xin hãy thử lại?");
  EXPECT_FALSE(Installed()) << "an error page is not a package";
  ASSERT_TRUE(Abonormal::Press("confirm"));
  // An open dialog alone would not prove a retry; the request count of 2 shows that "confirm" went
  // back to the server.
  ASSERT_TRUE(PumpUntil([&] { return server.requests == 2 && Abonormal::Current().open; }));
  ASSERT_TRUE(Abonormal::Press("cancel"));
  EXPECT_TRUE(engine::Player::Instance().QuitRequested());

  // Two more ways to fail: a successful answer with no bytes, and a connection to a port where no
  // server is expected.
  for (const std::string& url : {server.Url("/empty.apk"), std::string("http://127.0.0.1:1/refused.apk")}) {
    SCOPED_TRACE(url);
    // Closes the dialog of the previous failure; left open, it would satisfy the wait below before
    // the new download had failed.
    Abonormal::Close();
    CheckGameVersion::DownloadApk(url);
    ASSERT_TRUE(PumpUntil([] { return Abonormal::Current().open; }));
    EXPECT_FALSE(Installed());
  }
}

// Lowers the largest file this process may write (writes past it fail with EFBIG, as on a full
// disk) until it goes out of scope.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // By default SIGXFSZ ends the process at the first write past the limit. Ignored, it lets the
    // write fail with EFBIG, which the code under test can handle.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_old);
    rlimit lowered = m_old;
    // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the soft
    // one again without privileges.
    lowered.rlim_cur = bytes;
    m_set = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  ~FileSizeLimit() {
    // The limit goes back before the signal handler does; in the other order, a large write in
    // between could still end the process.
    if (m_set) setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
  }
  bool set() const { return m_set; }

 private:
  rlimit m_old{};
  bool m_set = false;
  void (*m_oldHandler)(int) = nullptr;
};

TEST_F(DownloadApkTest, APackageThatDoesNotFitOnTheDiskIsNeitherInstalledNorKept) {
  std::string body(8 * 1048576, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 13 + 1);
  PackageServer server(body);
  {
    // 3 MiB of room for an 8 MiB package. The limit holds for the whole process, so the block is
    // kept short, yet it must include the wait for the dialog: lifted earlier, it would let the
    // rest of the download fit.
    FileSizeLimit limit(3 * 1048576);
    ASSERT_TRUE(limit.set());
    CheckGameVersion::DownloadApk(server.Url("/pkg.apk"));
    ASSERT_TRUE(PumpUntil([] { return Abonormal::Current().open; }));
  }
  EXPECT_EQ(Abonormal::Current().text, "Mạng không ổn định. Lỗi tải tập tin này. Xin hãy thử lại?");
  EXPECT_FALSE(Installed());
  EXPECT_FALSE(std::filesystem::exists(PackagePath())) << "the part that fitted is removed";
  // With room again, the retry fetches the whole package from scratch and installs it.
  ASSERT_TRUE(Abonormal::Press("confirm"));
  // No install was recorded up to here, so this one can only come from the retry.
  ASSERT_TRUE(PumpUntil(Installed));
  EXPECT_TRUE(zvtest::ReadFile(PackagePath()) == body);
}

}  // namespace

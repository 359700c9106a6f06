#include "update/get_update_files_task.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <string_view>

#include "core/app_const.h"
#include "crypto/cipher_keys.h"
#include "crypto/manifest_signature.h"
#include "diag/log.h"
#include "diag/zv_debug.h"
#include "diag/zv_io.h"
#include "diag/zv_startup.h"
#include "dialogs/abonormal.h"
#include "engine/runtime/application.h"
#include "engine/storage/atomic_file.h"
#include "engine/storage/secure_store.h"
#include "engine/text/composite_format.h"
#include "engine/web/web_request.h"
#include "formats/version_manifest.h"
#include "luahost/util.h"
#include "update/gen3_download_list_task.h"
#include "update/update_manager.h"

namespace ZvFramework {

namespace {

using ZvGame::ZvDebug;
namespace fs = std::filesystem;

bool IsFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

void WriteOrThrow(const fs::path& path, std::string_view bytes) {
  std::string why;
  if (!engine::WriteFileAtomically(path.string(), bytes, 0644, &why))
    throw std::runtime_error("cannot write " + path.string() + ": " + why);
}

// The publisher's public key from the package's keys file; empty when the package has none (or no
// keys were applied), and manifests are then taken unsigned.
std::string ManifestPublicKey() {
  try {
    return CipherKeys::Current().ManifestPublicKey;
  } catch (const std::exception&) {
    return {};
  }
}

bool SignedBy(const std::string& key, const std::string& versionNum, const std::vector<uint8_t>& manifest,
              const std::string& signature) {
  try {
    return ManifestSignature::Verify(key, versionNum, manifest, signature);
  } catch (const std::exception& e) {
    ZvDebug::RLog(std::string("manifest signature: ") + e.what());
    return false;
  }
}

}  // namespace

void GetUpdateFilesTask::DropCachedManifest() {
  const fs::path dataPath = Util::DataPath();
  std::error_code ec;
  fs::remove(dataPath / AppConst::HotresRemoteVersion, ec);
  fs::remove(dataPath / ManifestSignature::CachedFileName, ec);
}

GetUpdateFilesTask::GetUpdateFilesTask(std::string baseUrl, std::string zipPath, std::string remoteVersion)
    : url(std::move(baseUrl)), dataZipPath(std::move(zipPath)), remoteVersionNum(std::move(remoteVersion)) {}

engine::Routine GetUpdateFilesTask::Download(std::optional<std::string>& failure) {
  const fs::path dataPath = Util::DataPath();
  auto request = engine::WebRequest::Get(ZvGame::ZvIo::AppendUrlTick(url, AppConst::HotresVersion));
  request->SetTimeout(timeOut);
  request->Send();
  co_await request;
  if (request->HasError()) {
    failure = (!request->error().empty() ? request->error() : std::string("the download of version.txt failed")) +
              " (GET " + request->url() + ")";
    co_return;
  }
  std::vector<uint8_t> body = request->data();
  std::string signature;
  const std::string key = ManifestPublicKey();
  if (!key.empty()) {
    // A signed package takes the manifest only with the publisher's signature of this version
    // number and this manifest; nothing is cached before it verified.
    auto signatureRequest = engine::WebRequest::Get(ZvGame::ZvIo::AppendUrlTick(url, ManifestSignature::FileName));
    signatureRequest->SetTimeout(timeOut);
    signatureRequest->Send();
    co_await signatureRequest;
    if (signatureRequest->HasError()) {
      failure = std::string("the manifest's signature (") + ManifestSignature::FileName +
                ") cannot be fetched: " + signatureRequest->error() + " (GET " + signatureRequest->url() + ")";
      co_return;
    }
    const std::vector<uint8_t>& text = signatureRequest->data();
    signature.assign(text.begin(), text.end());
    if (!SignedBy(key, remoteVersionNum, body, signature)) {
      failure = "the manifest is not signed by the publisher's key for version " + remoteVersionNum +
                ": refused, nothing installed";
      co_return;
    }
  }
  try {
    // A manifest that does not parse is not cached: with the version number written next to
    // it, every later start would read the broken copy instead of fetching it again.
    UpdateManager::ParseVersion(body, url);
    WriteOrThrow(dataPath / AppConst::HotresRemoteVersion,
                 std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    if (!key.empty()) WriteOrThrow(dataPath / ManifestSignature::CachedFileName, signature);
    WriteOrThrow(dataPath / AppConst::HotresVersionNum, remoteVersionNum);
    version = std::move(body);
  } catch (const std::exception& e) {
    failure = e.what();
  }
}

engine::Routine GetUpdateFilesTask::DoTask() {
  error.reset();
  updateFiles.clear();
  needUncompressFiles.clear();
  totalSize = 0;
  const fs::path dataPath = Util::DataPath();
  const fs::path numPath = dataPath / AppConst::HotresVersionNum;
  const fs::path remotePath = dataPath / AppConst::HotresRemoteVersion;

  if (!IsFile(numPath)) {
    // Without the version number the data directory is not ours to trust: the next start
    // seeds it again from the package.
    engine::SecureStore::DeleteKey("LocalVersion");
    engine::SecureStore::Save();
    co_await engine::Seconds{0.4};
    // OnCompelete is not raised (the dialog ends the application), but a flow that awaits the
    // task must not read the ended task as a success.
    error = engine::Format("Error({0}): Please restart the application.", ERROR_VERSION_NUM_MISSING);
    Abonormal::Show(*error, [] { engine::Application::Quit(); });
    co_return;
  }

  auto fail = [this](const std::string& text) {
    error = text;
    LOG::Error("GetUpdateFilesTask = {0}", text);
    OnCompelete.Invoke(error);
  };

  std::optional<std::string> failure;
  bool fetch = true;
  try {
    const std::string localNum = Util::GetFileText(numPath.string());
    if (localNum != remoteVersionNum) {
      ZvDebug::Log("local和cdn的res版本号不同，下载cdn的res list（version.txt）");
    } else {
      ZvDebug::Log("local和cdn的res版本号相同，加载本地res cdn list（version_remote.txt）");
      // A package seeds "version_num.txt" but no cached manifest; a copy that is missing or
      // does not parse is fetched again rather than failing the update for good.
      if (IsFile(remotePath)) {
        version = Util::ReadAllBytes(remotePath.string());
        try {
          UpdateManager::ParseVersion(version, url);
          fetch = false;
        } catch (const std::exception& e) {
          ZvDebug::RLog("version_remote.txt 无法解析，重新下载: " + std::string(e.what()));
        }
        // A signed package trusts its cached copy only while the cached signature verifies.
        const std::string key = ManifestPublicKey();
        const fs::path signaturePath = dataPath / ManifestSignature::CachedFileName;
        if (!fetch && !key.empty() &&
            !(IsFile(signaturePath) &&
              SignedBy(key, remoteVersionNum, version, Util::GetFileText(signaturePath.string())))) {
          ZvDebug::RLog("version_remote.txt 的签名无效，重新下载");
          DropCachedManifest();
          fetch = true;
        }
      } else {
        ZvDebug::RLog("version_remote.txt 不存在，重新下载");
      }
    }
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!failure && fetch) co_await Download(failure);
  if (failure) {
    fail(*failure);
    co_return;
  }

  std::shared_ptr<Gen3DownloadListTask> lists;
  try {
    FileEntityMap remote = UpdateManager::ParseVersion(version, url);
    UpdateManager::Instance().SetRemoteVersion(remote);

    const fs::path localPath = dataPath / AppConst::HotresVersion;
    FileEntityMap local;
    if (AppConst::ZvLoadingTest) {
      ZvDebug::Log(localPath.string());
      if (!IsFile(localPath)) ZvDebug::RLog("用于测试的version.txt文件不存在：" + localPath.string());
    }
    // The loading test takes every archive from the remote manifest and never reads the local
    // one, so a missing local manifest is no failure there.
    if (!AppConst::ZvLoadingTest || IsFile(localPath))
      local = UpdateManager::ParseVersion(Util::ReadAllBytes(localPath.string()), url);
    UpdateManager::Instance().SetLocalVersion(local);

    ZvStartup::Inst().Stage("生成3列表开始。必须要下，非必须下载，解压。", true);
    lists = std::make_shared<Gen3DownloadListTask>(version, url, dataZipPath, dataPath.string(), std::move(updateFiles),
                                                   std::move(needUncompressFiles), std::move(local), std::move(remote));
    updateFiles.clear();
    needUncompressFiles.clear();
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (failure) {
    fail(*failure);
    co_return;
  }

  co_await lists->Run();
  error = lists->error;
  if (error) ZvDebug::Log("GenDownloadListTask error : " + *error);
  updateFiles = std::move(lists->_updateFiles);
  needUncompressFiles = std::move(lists->_needUncompressFiles);
  totalSize = lists->TotalSize;
  ZvStartup::Inst().Stage("生成3列表结束", true);
  co_await engine::NextFrame{};
  OnCompelete.Invoke(error);
}

}  // namespace ZvFramework

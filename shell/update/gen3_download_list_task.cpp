/*
 * Sorts the remote manifest's entries into update work in a single pass on a worker thread. DoTask
 * queues Process there and yields frame by frame until `finish` turns true. Each entry is tested
 * in a fixed order: name, loading-test switches, local entry, module bits, digest of the stored
 * archive. Entries found only in the local manifest are never visited, so nothing here acts on
 * them.
 */
#include "update/gen3_download_list_task.h"

#include <exception>
#include <filesystem>

#include "core/app_const.h"
#include "diag/zv_debug.h"
#include "engine/core/log.h"
#include "engine/text/composite_format.h"
#include "luahost/thread_manager.h"
#include "luahost/util.h"
#include "platform/web_post.h"
#include "update/loading_stage.h"
#include "update/update_manager.h"
#include "update/update_progress.h"

namespace ZvFramework {

namespace {

using ZvGame::ZvDebug;

// The extracted file of an archive: its name with every ".zip" taken out.
std::string WithoutZip(std::string name) {
  static constexpr std::string_view kZip = ".zip";
  for (auto at = name.find(kZip); at != std::string::npos; at = name.find(kZip, at)) name.erase(at, kZip.size());
  return name;
}

// The error_code overload returns false when the status query fails instead of throwing, so one
// unreadable path does not end the whole pass.
bool IsFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

Gen3DownloadListTask::Gen3DownloadListTask(std::vector<uint8_t> version, std::string url, std::string dataZipPath,
                                           std::string dataABPath, std::vector<FileEntityPtr> listUpdateFiles,
                                           std::vector<FileEntityPtr> listUncompressFiles, FileEntityMap localEntityDic,
                                           FileEntityMap remoteEntityDic)
    : _version(std::move(version)),
      _url(std::move(url)),
      _dataZipPath(std::move(dataZipPath)),
      _dataABPath(std::move(dataABPath)),
      _localEntityDic(std::move(localEntityDic)),
      _remoteEntityDic(std::move(remoteEntityDic)),
      _updateFiles(std::move(listUpdateFiles)),
      _needUncompressFiles(std::move(listUncompressFiles)) {}

engine::Routine Gen3DownloadListTask::DoTask() {
  // Cleared before the worker is queued: clearing it afterwards could wipe the worker's own true
  // and leave the loop below waiting forever.
  finish = false;
  UpdateProgress::Begin(UpdatePhase::Lists, 0, static_cast<int32_t>(_remoteEntityDic.Count()));
  // The lambda's shared pointer keeps this object alive until Process returns, even if the routine
  // is dropped earlier.
  auto self = SharedAs<Gen3DownloadListTask>();
  ThreadManager::QueueUserWorkItem([self](std::any state) { self->Process(std::move(state)); }, {});
  while (!finish) co_await engine::NextFrame{};
}

void Gen3DownloadListTask::Process(std::any) {
  try {
    auto& manager = UpdateManager::Instance();
    manager.ClearUpdateFiles();
    const std::size_t n = _remoteEntityDic.Count();
    int32_t moduleTotal = 0;
    // Restarts at zero while the lists keep what the constructor received, so it counts only
    // archives appended by this pass.
    TotalSize = 0;
    int32_t d = 0;
    for (const auto& [name, entity] : _remoteEntityDic) {
      ++d;
      UpdateProgress::SetDoneItems(d);
      // `d` rises before any `continue`, so skipped entries advance the bar too: the third of four
      // reports 0.75. An empty manifest never reaches this division.
      LoadingStage::TriggerProgress_3List(static_cast<float>(d) / static_cast<float>(n), "");
      if (!FileEntity::IsSafeFileName(entity->fileName)) {
        engine::Log::Error("Gen3DownloadListTask: skipped the manifest entry \"" + entity->fileName +
                           "\"; an archive name must be a relative path without \"..\" parts");
        continue;
      }
      // Added before the comparison with the local manifest, so unchanged module archives count as
      // well: sizes 300 (unchanged) and 200 (new) give 500.
      if (entity->module != 0) moduleTotal += static_cast<int32_t>(entity->size);

      // The loading test compares nothing with the local manifest: without download-all even base
      // archives go to the module set, with it module archives are downloaded and extracted too.
      if (AppConst::ZvLoadingTest) {
        if (!AppConst::ZvLoadingTestDownloadAll) {
          manager.InsertUpdateBundle(entity->fileName, entity);
        } else {
          _updateFiles.push_back(entity);
          _needUncompressFiles.push_back(entity);
          TotalSize += entity->size;
        }
        continue;
      }

      const FileEntityPtr local = AppConst::AppStartUpFirst ? nullptr : _localEntityDic.Get(entity->fileName);
      if (local) {
        const std::string extracted = (std::filesystem::path(_dataABPath) / WithoutZip(entity->fileName)).string();
        // An equal marker is not enough: when the extracted file is gone, the entry goes on as if
        // it had changed.
        if (local->check == entity->check && IsFile(extracted)) continue;
        if (entity->module != 0) {
          ZvDebug::Log("ab", engine::Format("update=> modify: {0},url:{1},filebane:{2}", entity->module,
                                            entity->fileUrl, entity->fileName));
          manager.InsertUpdateBundle(entity->fileName, entity);
          continue;
        }
        ZvDebug::Log("ab", "need uncompress => " + entity->fileName);
        // Listed before the digest check, so a valid stored archive skips only the download. Each
        // entry this pass adds to `_updateFiles` is therefore in this list too, which lets
        // GetUpdateFilesTask::hasUpdate test this list alone.
        _needUncompressFiles.push_back(entity);
        if (IsFile(entity->filePath) && Util::md5file(entity->filePath) == entity->md5) continue;
        if (AppConst::Environment != "PROD") ZvDebug::Log("ab", "update=> modify " + entity->fileName);
        _updateFiles.push_back(entity);
        TotalSize += entity->size;
      } else {
        if (entity->module != 0) {
          manager.InsertUpdateBundle(entity->fileName, entity);
          continue;
        }
        _needUncompressFiles.push_back(entity);
        // A copy already valid in the zip directory (fetched by a start that crashed before it
        // ended) is only extracted: the bytes are the ones the manifest names.
        if (IsFile(entity->filePath) && Util::md5file(entity->filePath) == entity->md5) continue;
        _updateFiles.push_back(entity);
        TotalSize += entity->size;
      }
    }
    manager.SetTotalHotresSize(moduleTotal);
    if (_updateFiles.empty() && _needUncompressFiles.empty()) LoadingStage::TriggerProgressMax_3List("");
  } catch (const std::exception& e) {
    // Both handlers go on to the final store to `finish`, without which DoTask would keep polling.
    // Entries appended before the exception stay in the lists beside `error`.
    error = e.what();
    WebPost::Instance().PostCash("3列表处理失败:" + std::string(e.what()));
  } catch (...) {
    error = "unknown error";
    WebPost::Instance().PostCash("3列表处理失败:" + *error);
  }
  finish = true;
}

}  // namespace ZvFramework

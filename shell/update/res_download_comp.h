#pragma once
// Brings a module's archives up to date for the scripts: download (by AppConst::UseDownloadType:
// 3 the parallel ranged parts per file, 2 one file at a time, otherwise the ranged downloader of
// the data file), verification and extraction, with every phase reported to a Lua callback.
// The scripts decide what follows; the module is recorded as installed by UpdateManager.Complete.
//
//   local comp = ResDownloadComp.ResDownload(go)
//   comp.onFinished = function() UpdateManager.Instance:Complete(4) end
//   comp:StartDownload(4)

#include <cstdint>
#include <memory>
#include <vector>

#include "download/hot_res_downloader.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "formats/file_entity.h"
#include "lua/function.h"
#include "update/decompress_task.h"
#include "update/verify_compress_files_task.h"

namespace ZvFramework {

class ResDownloadComp : public engine::Component {
 public:
  static ResDownloadComp* ResDownload(engine::SceneObject& object);

  void StartDownload(int32_t code);
  void DownloadWithFiles(int32_t code, const std::vector<FileEntityPtr>& entities);
  void DownloadWithArray(int32_t code, const std::vector<FileEntityPtr>& entities) {
    DownloadWithFiles(code, entities);
  }
  void DownloadFiles(const std::vector<FileEntityPtr>& entities);
  void SetConcurrentCount(int32_t count) { m_concurrentCount = count; }
  float GetProgress() const;
  int32_t GetAllSize() const;
  int32_t GetCurrentSize() const;
  void Stop();

  // The downloader goes with this scene object; the tasks are told to stop.
  void OnDestroy() override;

  bool isSkipCompress = false;
  bool updateting = false;
  bool needUpdate = false;
  bool decompressing = false;
  lua::Function onFinished;
  lua::Function onDownloadFailed;  // (list of failed paths)
  lua::Function onVerifyFailed;    // (list of failed entries)
  lua::Function onCompressFailed;  // (error text)
  lua::Function onStartDownload;   // (count, list of entries)
  lua::Function onStartCompress;   // (total bytes)
  int32_t hotresCode = 0;

 private:
  engine::Routine DownloadRoutine(std::vector<FileEntityPtr> entities);
  void DestroyDownloader();

  engine::RoutineHandle m_routine;
  Download::HotResDownloader* m_downloader = nullptr;
  std::shared_ptr<VerifyCompressFilesTask> m_verifyTask;
  std::shared_ptr<DecompressTask> m_decompressTask;
  int32_t m_concurrentCount = VuRaRu::Downloader::ConcurrentCount;
};

}  // namespace ZvFramework

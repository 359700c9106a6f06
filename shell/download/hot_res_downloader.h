#pragma once
// The component that brings a list of manifest entries from the hot-update server's
// concatenated data file "res_bundle_data.dat" into the local zip directory: a Downloader run
// that streams every archive into its own file while it arrives (and names it only once it is
// verified), the running byte count handed once per frame to the progress sink its owner installs, the end reported
// through one callback or by the end of a frame routine. The resource update runs it through HotResDownloadAttempt,
// which also ends its scene object.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "download/downloader.h"
#include "download/i_download_progress_sink.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "formats/file_entity.h"

namespace Download {

class HotResDownloader : public engine::Component {
 public:
  using OnCompleteEvent = std::function<void(bool isSucces)>;

  static constexpr const char* IntegrationFileName = "res_bundle_data.dat";

  // A new scene object "HotResDownloader" with the component.
  static HotResDownloader* Get();
  // The object's component, added when missing.
  static HotResDownloader* Get(engine::SceneObject& object);

  engine::FrameHooks hooks() const override { return engine::FrameHooks::Frame; }
  void OnFrame() override;
  void OnDestroy() override;

  std::int64_t AllSize() const { return m_allSize; }
  std::int64_t CurrentSize() const { return m_currentSize; }
  bool IsSuccess() const { return m_isSuccess; }
  bool IsDone() const { return m_isDone; }

  void SetDownloadFiles(const std::vector<ZvFramework::FileEntityPtr>& downloadFiles, const std::string& hotResUrl,
                        const std::string& saveFilePath);
  void SetConcurrentCount(int count) { m_concurrentCount = count; }
  // Receives the run's progress from the next start on; null reports to nobody.
  void SetProgressSink(std::shared_ptr<IDownloadProgressSink> sink) { m_progressSink = std::move(sink); }
  const std::shared_ptr<IDownloadProgressSink>& progressSink() const { return m_progressSink; }
  void StartWithCB(OnCompleteEvent cb);
  // InitDownload, then one frame at a time until the run has ended; read IsSuccess afterwards.
  engine::Routine StartWithCor();
  void Stop();

  // The run's listeners; public so the write-out and the progress text can be driven directly.
  void OnFileCompleteFun(const std::string& fileName, const VuRaRu::Download::ByteArray& buff,
                         const std::shared_ptr<VuRaRu::Download::DownloadData>& data);
  void OnFileErrorFun(const std::string& url, const std::string& fileName, const std::string& reason,
                      const std::shared_ptr<VuRaRu::Download::DownloadData>& data);
  void OnCompleteFun(bool isSucces);
  void OnProgressFun(std::int64_t size) { UpdateProcess(size); }
  void UpdateProcess(std::int64_t size);
  // Writes `count` bytes of `buff` from `startPos` on to m_saveFilePath + saveFileName. A name
  // that could leave the zip directory (empty, absolute, a ".." part) is refused. Errors are
  // logged only; true when the file was written.
  bool SaveToFile(const std::string& saveFileName, const std::vector<std::uint8_t>& buff, std::int64_t startPos,
                  std::int64_t count);

  // Declared for the scripts; the run does not raise them.
  engine::Event<std::int64_t> OnProgress;
  engine::Event<const std::string&, const VuRaRu::Download::ByteArray&,
                const std::shared_ptr<VuRaRu::Download::DownloadData>&>
      OnFileComplete;
  engine::Event<const std::string&, const std::string&, const std::string&,
                const std::shared_ptr<VuRaRu::Download::DownloadData>&>
      OnFileError;
  OnCompleteEvent OnComplete;

  VuRaRu::Downloader* downloader() const { return m_downloader.get(); }
  const std::string& AllSizeStr() const { return m_allSizeStr; }
  const std::string& SaveFilePath() const { return m_saveFilePath; }
  const std::string& HotResUrl() const { return m_hotResUrl; }

 private:
  void InitDownload();

  std::vector<ZvFramework::FileEntityPtr> m_downloadFiles;
  std::unique_ptr<VuRaRu::Downloader> m_downloader;
  std::string m_saveFilePath;
  std::string m_hotResUrl;
  bool m_isDone = false;
  float m_startTime = 0;
  std::int64_t m_allSize = 0;
  std::string m_allSizeStr;
  std::int64_t m_currentSize = 0;
  static constexpr int kWaitingAfterSeconds = 3;
  double m_lastBytesTime = 0;  // when the byte count last changed
  int m_waitingReported = 0;   // the seconds last told to the sink; 0 while bytes flow
  int m_concurrentCount = VuRaRu::Downloader::ConcurrentCount;
  bool m_isSuccess = false;
  std::shared_ptr<IDownloadProgressSink> m_progressSink;
};

}  // namespace Download

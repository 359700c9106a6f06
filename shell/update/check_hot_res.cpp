// The resource update of start-up: version number, file lists, download, verification,
// extraction, and the new local manifest. Runs after the version check chose a base address,
// as one frame routine on AppMain; a failed step offers to check again from the version number.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/app_const.h"
#include "core/facade.h"
#include "core/manager_name.h"
#include "diag/log.h"
#include "diag/zv_debug.h"
#include "diag/zv_io.h"
#include "diag/zv_startup.h"
#include "dialogs/abonormal.h"
#include "dialogs/dialog_answer.h"
#include "download/downloader.h"
#include "download/hot_res_download_attempt.h"
#include "engine/core/log.h"
#include "engine/runtime/application.h"
#include "engine/text/composite_format.h"
#include "engine/web/http_client.h"
#include "localization/localization_manager.h"
#include "luahost/resource_manager.h"
#include "luahost/util.h"
#include "platform/web_post.h"
#include "update/check_game_version.h"
#include "update/decompress_task.h"
#include "update/get_update_files_task.h"
#include "update/loading_progress_sink.h"
#include "update/loading_stage.h"
#include "update/script_guard.h"
#include "update/update_manager.h"
#include "update/update_progress.h"
#include "update/verify_compress_files_task.h"

namespace Version {

namespace {

using ZvFramework::Abonormal;
using ZvFramework::AppConst;
using ZvFramework::DialogAnswer;
using ZvFramework::GetUpdateFilesTask;
using ZvFramework::LoadingStage;
using ZvFramework::UpdateManager;
using ZvFramework::UpdateProgress;
using ZvFramework::Util;
using ZvFramework::WebPost;
using ZvGame::ZvDebug;

constexpr double kVersionNumConnectTimeout = 5.0;
constexpr double kVersionNumTimeout = 15.0;

void Stage(const std::string& text) { ZvFramework::ZvStartup::Inst().Stage(text, true); }
void Quit() { engine::Application::Quit(); }

std::string UploadLog(const GetUpdateFilesTask& task) {
  return engine::Format("下载zip开始，下载数量 = {0}, size = {1}", static_cast<int64_t>(task.updateFiles.size()),
                        task.totalSize);
}

ZvFramework::LocalizationManager* Languages() {
  return ZvFramework::AppFacade::Instance().GetManager<ZvFramework::LocalizationManager>(
      ZvFramework::ManagerName::Localization);
}

std::string Localized(const std::string& key) {
  auto* languages = Languages();
  return languages != nullptr ? languages->GetString(key) : key;
}

// "demo_texts.zip" -> "demo_texts": the bundle an archive holds.
// The root component the update's routines run on; null once the application is torn down.
engine::Component* Root() { return CheckGameVersion::Host(); }

// What a failed step offers: the retry dialog's text, the report sent when the player checks
// again, and the dot sent when the player quits instead.
struct RetryOffer {
  std::string text;
  std::string retryReport;
  std::string quitDot;
};

std::shared_ptr<engine::HttpRequest> SendVersionNumRequest() {
  Stage("访问UpdateUrl结束，hotres模块判断开始，下载");
  const std::string url = ZvGame::ZvIo::AppendUrlTick(UpdateManager::Instance().hotresUpdateUrl, "version_num.txt");
  ZvDebug::YLog("ab", "下载cdn的res版本号(version_num.txt)： " + url);
  auto request = engine::HttpRequest::Create(url, engine::HTTPMethods::Get);
  request->SetConnectTimeout(kVersionNumConnectTimeout);
  request->SetTimeout(kVersionNumTimeout);
  request->Send();
  return request;
}

// Download, verification and extraction of the lists' archives; sets `failure` at the first
// step that fails and stops there.
engine::Routine DownloadVerifyExtract(std::shared_ptr<GetUpdateFilesTask> filesTask,
                                      std::optional<RetryOffer>& failure) {
  Stage(UploadLog(*filesTask));
  if (!filesTask->updateFiles.empty()) {
    VuRaRu::Downloader::MaxMergeCount = 524288;
    bool downloaded = false;
    {
      // The attempt's scene object goes with this scope, also when the routine is stopped.
      Download::HotResDownloadAttempt attempt(filesTask->updateFiles, UpdateManager::Instance().hotresUpdateUrl,
                                              Util::DataZipPath(),
                                              std::make_shared<ZvFramework::LoadingProgressSink>());
      co_await attempt;
      downloaded = attempt.IsSuccess();
    }
    if (!downloaded) {
      failure = RetryOffer{"Mạng không ổn định. Lỗi tải tập tin này. Xin hãy thử lại?",
                           "2 fail download: " + UploadLog(*filesTask), "下载zip失败用户选择退出"};
      co_return;
    }
  }

  Stage("验证md5(zip)开始");
  if (AppConst::ZvZipVerifyMd5) {
    auto verify = std::make_shared<ZvFramework::VerifyCompressFilesTask>(filesTask->updateFiles);
    co_await verify->Run();
    if (!verify->verify) {
      failure = RetryOffer{"Lỗi kiểm tra dữ liệu, xin tải lại lần nữa", "verify fail, retry",
                           "验证zip的md5失败,用户选择退出"};
      co_return;
    }
  } else {
    LoadingStage::InitProgress_UnZips();
  }

  if (const auto plain = ZvFramework::ScriptGuard::RefusePlainScripts(filesTask->needUncompressFiles)) {
    ZvFramework::LOG::Error("the update brings a script that is not encrypted ({0}): refused, nothing installed",
                            *plain);
    failure = RetryOffer{"Lỗi cập nhật, thử lại", "plain script refused: " + *plain, "解压zip失败,用户选择退出"};
    co_return;
  }

  Stage("解压zip开始");
  auto decompress = std::make_shared<ZvFramework::DecompressTask>(filesTask->needUncompressFiles);
  ZvFramework::DecompressTask::MarkBundlesStale(filesTask->needUncompressFiles);
  co_await decompress->Run();
  if (const auto error = decompress->Error()) {
    failure = RetryOffer{"Lỗi cập nhật, thử lại", "decompress fail:" + *error, "解压zip失败,用户选择退出"};
  }
}

}  // namespace

void CheckGameVersion::StartHotRes(const std::string& url) {
  UpdateManager::Instance().hotresUpdateUrl = url;
  ZvDebug::Log("load", "StartHotRes " + url);
  CheckHotRes();
}

void CheckGameVersion::CheckHotRes() {
  engine::Component* root = Root();
  if (root == nullptr) {
    engine::Log::Error(
        "CheckGameVersion.CheckHotRes: the resource update runs as a frame routine on AppMain; "
        "start it once AppMain exists");
    return;
  }
  root->StartRoutine(HotResUpdate());
}

engine::Routine CheckGameVersion::HotResUpdate() {
  auto self = shared_from_this();  // the routine keeps the check alive
  std::optional<std::string> retryReport;
  for (;;) {
    // 1. The version number of the resources on the CDN.
    auto request = SendVersionNumRequest();
    // A retry is reported once the check it asked for has started.
    if (retryReport) WebPost::Instance().GameDotLoading(WebPost::TYPE_HOT_UPDATE_FAILED, *retryReport, nullptr);
    co_await request;
    engine::HttpResponse* response = request->response();
    const int status = GetResponseCode(response);
    const std::string text = engine::Format("req.State = {0}; resp.StatusCode = {1}",
                                            std::string(engine::HTTPRequestStateName(request->state())), status);
    ZvDebug::Log(text);
    WebPost::Instance().PostDot("下载version_num.txt返回, " + text);
    if (request->state() != engine::HTTPRequestStates::Finished || (status != 200 && status != 304)) {
      ZvDebug::RLog(text);
      ZvFramework::LOG::Error("the resources' version number cannot be fetched: GET " + request->url() + " answered " +
                              (status > 0 ? "HTTP " + std::to_string(status) : std::string("nothing")) + " (" +
                              engine::HTTPRequestStateName(request->state()) + ")");
      WebPost::Instance().PostDot("version_num.txt下载失败");
      LoadingStage::CloseProgress();
      OnTaskCompelete(false, false);
      co_return;
    }

    // 2. The file lists: what to download and what to extract.
    auto filesTask = std::make_shared<GetUpdateFilesTask>(UpdateManager::Instance().hotresUpdateUrl,
                                                          Util::DataZipPath(), response->dataAsText());
    filesTask->timeOut = 20;
    // A task that shows its own dialog (a missing local version number) raises no OnCompelete:
    // that dialog ends the application, and the update goes no further.
    auto reported = std::make_shared<bool>(false);
    filesTask->OnCompelete.Add([reported](const std::optional<std::string>&) { *reported = true; });
    co_await filesTask->Run();
    if (!*reported) co_return;
    if (filesTask->error) {
      UpdateProgress::End(false);
      OnTaskCompelete(false, false);
      co_return;
    }
    ZvFramework::LOG::Log("task.totalSize {0}", filesTask->totalSize);
    if (filesTask->totalSize <= 0 && !filesTask->hasUpdate()) {
      UpdateProgress::End(true);
      LoadingStage::CloseProgress();
      OnTaskCompelete(false, true);
      co_return;
    }
    if (OnStartHotres) OnStartHotres.Call();

    // 3. On mobile data the player agrees to the download first.
    switch (engine::Application::internetReachability()) {
      case engine::NetworkReachability::ReachableViaLocalAreaNetwork:
        break;
      case engine::NetworkReachability::ReachableViaCarrierDataNetwork: {
        WebPost::Instance().PostDot("用户是蜂窝移动数据");
        Abonormal::SetTitle(Localized("update_version"));
        Abonormal::SetButtonName(Localized("cancel"), Localized("update"));
        auto* languages = Languages();
        const std::string size = Util::ToByteUnitFormat(filesTask->totalSize);
        // Built outside the co_await: GCC 12 frees a conditional's temporaries inside one twice.
        std::string question = size;
        if (languages != nullptr) question = languages->GetString("need_update_version", size);
        auto answer = DialogAnswer::Show(question);
        if (!co_await answer) {
          WebPost::Instance().PostDot("用户是蜂窝移动数据, 选择退出");
          Quit();
          co_return;
        }
        break;
      }
      case engine::NetworkReachability::NotReachable:
        // Neither a download nor a question: the loading screen stays until the player ends.
        ZvDebug::RLog("ab", "the network is not reachable: the resource update waits");
        co_return;
    }

    // 4. Download, verification, extraction.
    std::optional<RetryOffer> failure;
    co_await DownloadVerifyExtract(filesTask, failure);
    if (!failure) {
      UpdateManager::Instance().Complete(0);
      LoadingStage::CloseProgress();
      UpdateProgress::End(true);
      WebPost::Instance().GameDotLoading(WebPost::TYPE_HOT_UPDATE_SUCCESS, "", nullptr);
      OnTaskCompelete(true, true);
      co_return;
    }

    // 5. A failed step: check again from the version number, or quit. The manifest it used may be
    // the cause (half published, or hostile): the retry fetches it again.
    GetUpdateFilesTask::DropCachedManifest();
    UpdateProgress::End(false);
    auto answer = DialogAnswer::Show(failure->text);
    if (!co_await answer) {
      WebPost::Instance().PostDot(failure->quitDot);
      Quit();
      co_return;
    }
    retryReport = failure->retryReport;
  }
}

}  // namespace Version

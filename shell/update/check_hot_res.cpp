// The resource update of start-up: version number, file lists, download, verification,
// extraction, and the new local manifest. Runs after the version check chose a base address.

#include "update/check_game_version.h"

#include "core/app_const.h"
#include "core/facade.h"
#include "localization/localization_manager.h"
#include "core/manager_name.h"
#include "diag/zv_startup.h"
#include "dialogs/abonormal.h"
#include "diag/log.h"
#include "diag/zv_debug.h"
#include "diag/zv_io.h"
#include "download/downloader.h"
#include "download/hot_res_downloader.h"
#include "engine/runtime/application.h"
#include "engine/text/composite_format.h"
#include "engine/web/http_client.h"
#include "luahost/resource_manager.h"
#include "luahost/util.h"
#include "platform/web_post.h"
#include "update/decompress_task.h"
#include "update/get_update_files_task.h"
#include "update/loading_stage.h"
#include "update/update_manager.h"
#include "update/update_progress.h"
#include "update/verify_compress_files_task.h"

namespace Version {

namespace {

using ZvFramework::Abonormal;
using ZvFramework::AppConst;
using ZvFramework::GetUpdateFilesTask;
using ZvFramework::LoadingStage;
using ZvFramework::UpdateManager;
using ZvFramework::UpdatePhase;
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
std::string WithoutExtension(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// The root component the update's routines run on; null once the application is torn down.
engine::Component* Root() { return CheckGameVersion::Host(); }

// A failure dialog of the update: confirm checks again from the version number (and reports the
// retry), cancel reports the choice and quits.
void OfferRetry(const std::shared_ptr<CheckGameVersion>& self, const std::string& text, std::string retryReport,
                std::string quitDot) {
  UpdateProgress::End(false);
  Abonormal::Show(
      text,
      [self, retryReport] {
        self->CheckHotRes();
        WebPost::Instance().GameDotLoading(WebPost::TYPE_HOT_UPDATE_FAILED, retryReport, nullptr);
      },
      [quitDot] {
        WebPost::Instance().PostDot(quitDot);
        Quit();
      });
}

}  // namespace

void CheckGameVersion::StartHotRes(const std::string& url) {
  UpdateManager::Instance().hotresUpdateUrl = url;
  ZvDebug::Log("load", "StartHotRes " + url);
  CheckHotRes();
}

void CheckGameVersion::CheckHotRes() {
  auto self = shared_from_this();
  Stage("访问UpdateUrl结束，hotres模块判断开始，下载");
  const std::string url = ZvGame::ZvIo::AppendUrlTick(UpdateManager::Instance().hotresUpdateUrl, "version_num.txt");
  ZvDebug::YLog("ab", "下载cdn的res版本号(version_num.txt)： " + url);
  auto request = engine::HttpRequest::Create(
      url, engine::HTTPMethods::Get,
      [self](engine::HttpRequest& request, engine::HttpResponse* response) {
        const int status = GetResponseCode(response);
        const std::string state = engine::HTTPRequestStateName(request.state());
        const std::string text = engine::Format("req.State = {0}; resp.StatusCode = {1}", state, status);
        ZvDebug::Log(text);
        WebPost::Instance().PostDot("下载version_num.txt返回, " + text);
        if (request.state() != engine::HTTPRequestStates::Finished || (status != 200 && status != 304)) {
          ZvDebug::RLog(text);
          WebPost::Instance().PostDot("version_num.txt下载失败");
          LoadingStage::CloseProgress();
          self->OnTaskCompelete(false, false);
          return;
        }
        self->BuildFileLists(response->dataAsText());
      });
  request->SetConnectTimeout(kVersionNumConnectTimeout);
  request->SetTimeout(kVersionNumTimeout);
  request->Send();
}

void CheckGameVersion::BuildFileLists(const std::string& remoteVersionNum) {
  auto self = shared_from_this();
  auto task = std::make_shared<GetUpdateFilesTask>(UpdateManager::Instance().hotresUpdateUrl, Util::DataZipPath(),
                                                   remoteVersionNum);
  task->timeOut = 20;
  task->OnCompelete.Add([self, task](const std::optional<std::string>& error) { self->OnFileListsReady(task, error); });
  if (auto* root = Root()) root->StartRoutine(task->Run());
}

void CheckGameVersion::OnFileListsReady(const std::shared_ptr<GetUpdateFilesTask>& task,
                                        const std::optional<std::string>& error) {
  if (error) {
    UpdateProgress::End(false);
    OnTaskCompelete(false, false);
    return;
  }
  ZvFramework::LOG::Log("task.totalSize {0}", task->totalSize);
  if (task->totalSize <= 0 && !task->hasUpdate()) {
    UpdateProgress::End(true);
    LoadingStage::CloseProgress();
    OnTaskCompelete(false, true);
    return;
  }
  if (OnStartHotres) OnStartHotres.Call();
  switch (engine::Application::internetReachability()) {
    case engine::NetworkReachability::ReachableViaLocalAreaNetwork:
      Download(task);
      break;
    case engine::NetworkReachability::ReachableViaCarrierDataNetwork: {
      auto self = shared_from_this();
      WebPost::Instance().PostDot("用户是蜂窝移动数据");
      Abonormal::SetTitle(Localized("update_version"));
      Abonormal::SetButtonName(Localized("cancel"), Localized("update"));
      auto* languages = Languages();
      const std::string size = Util::ToByteUnitFormat(task->totalSize);
      Abonormal::Show(
          languages != nullptr ? languages->GetString("need_update_version", size) : size,
          [self, task] { self->Download(task); },
          [] {
            WebPost::Instance().PostDot("用户是蜂窝移动数据, 选择退出");
            Quit();
          });
      break;
    }
    case engine::NetworkReachability::NotReachable:
      // Neither a download nor a question: the loading screen stays until the player ends.
      ZvDebug::RLog("ab", "the network is not reachable: the resource update waits");
      break;
  }
}

void CheckGameVersion::Download(const std::shared_ptr<GetUpdateFilesTask>& filesTask) {
  auto self = shared_from_this();
  Stage(UploadLog(*filesTask));
  if (filesTask->updateFiles.empty()) {
    if (auto* root = Root()) root->StartRoutine(VerifyCompressFiles(filesTask));
    return;
  }
  VuRaRu::Downloader::MaxMergeCount = 524288;
  auto* downloader = Download::HotResDownloader::Get();
  downloader->SetDownloadFiles(filesTask->updateFiles, UpdateManager::Instance().hotresUpdateUrl, Util::DataZipPath());
  downloader->StartWithCB([self, filesTask](bool isSucces) {
    if (isSucces) {
      if (auto* root = Root()) root->StartRoutine(self->VerifyCompressFiles(filesTask));
      return;
    }
    OfferRetry(self, "Mạng không ổn định. Lỗi tải tập tin này. Xin hãy thử lại?", "2 fail download: " + UploadLog(*filesTask),
               "下载zip失败用户选择退出");
  });
}

engine::Routine CheckGameVersion::VerifyCompressFiles(std::shared_ptr<GetUpdateFilesTask> filesTask) {
  auto self = shared_from_this();
  Stage("验证md5(zip)开始");
  if (AppConst::ZvZipVerifyMd5) {
    auto verify = std::make_shared<ZvFramework::VerifyCompressFilesTask>(filesTask->updateFiles);
    co_await verify->Run();
    if (!verify->verify) {
      OfferRetry(self, "Lỗi kiểm tra dữ liệu, xin tải lại lần nữa", "verify fail, retry", "验证zip的md5失败,用户选择退出");
      co_return;
    }
  } else {
    LoadingStage::InitProgress_UnZips();
  }
  co_await DecompressWhenFinish(filesTask);
}

engine::Routine CheckGameVersion::DecompressWhenFinish(std::shared_ptr<GetUpdateFilesTask> task) {
  auto self = shared_from_this();
  Stage("解压zip开始");
  auto decompress = std::make_shared<ZvFramework::DecompressTask>(task->needUncompressFiles);
  if (auto* resources = ZvFramework::AppFacade::Instance().GetManager<ZvFramework::ResourceManager>(
          ZvFramework::ManagerName::Resource)) {
    for (const auto& entity : task->needUncompressFiles) resources->SetDirty(WithoutExtension(entity->fileName));
  }
  co_await decompress->Run();
  if (const auto error = decompress->Error()) {
    OfferRetry(self, "Lỗi cập nhật, thử lại", "decompress fail:" + *error, "解压zip失败,用户选择退出");
    co_return;
  }
  UpdateManager::Instance().Complete(0);
  LoadingStage::CloseProgress();
  UpdateProgress::End(true);
  WebPost::Instance().GameDotLoading(WebPost::TYPE_HOT_UPDATE_SUCCESS, "", nullptr);
  OnTaskCompelete(true, true);
}

}  // namespace Version

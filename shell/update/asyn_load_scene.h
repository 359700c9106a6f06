#pragma once
// The loading scene of an in-game module update. The game puts the module code and the build
// index of the scene it wants into AsynLoadSceneGlobe and loads the loading scene; that scene's
// AsynLoadScene brings the module's pending archives up to date (download, verification,
// extraction, with its slider showing the progress), records the module as installed and loads
// the target scene in the background. The scripts' loading view and controller are told of each
// phase through Util.CallMethod:
//   "LoadingCtrl"/"LoadPanel"          the component was made
//   "LoadingView"/"InitSlider"         the check starts (the slider)
//   "LoadingView"/"StartDownload"      archives are to be downloaded
//   "LoadingView"/"StartDecompress"    the download is over, verification starts
//   "LoadingView"/"FinishedDownload"   the extraction is over
//   "LoadingView"/"StartLoadingRes"    the scene load started (the operation, held back: the view
//                                      sets its allowSceneActivation when it is ready)
//   "LoadingCtrl"/"UpdateFailure"      a phase failed; the scripts may call start to try again
//
//   AsynLoadSceneGlobe.hotres = 1
//   AsynLoadSceneGlobe.nextSceneIndex = SceneManager.BuildIndexOf('FishPaths')
//   SceneManager.LoadScene('ModuleLoading')      -- its template holds an AsynLoadScene
//
// Template field: "loadingSlider" (path of the object with the Slider). Main thread.

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/ref.h"
#include "engine/runtime/routine.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/slider.h"
#include "formats/file_entity.h"

namespace ZvFramework {

class AsynLoadScene;
class DecompressTask;
class VerifyCompressFilesTask;

class AsynLoadSceneGlobe {
 public:
  // Build index of the scene to load once the module is up to date.
  static inline int32_t nextSceneIndex = 0;
  // Module code (bits) to bring up to date; 0 brings nothing.
  static inline int32_t hotres = 0;
  // The active loading component, or none.
  static inline engine::Ref<AsynLoadScene> loadhandler;

  // start / stop of loadhandler, when there is one.
  static void start();
  static void stop();
};

class AsynLoadScene : public engine::Component {
 public:
  engine::Ref<engine::Slider> loadingSlider;
  float targetValue = 0;
  std::shared_ptr<engine::SceneLoadOperation> operation;
  bool updateting = false;
  bool needUpdate = false;
  bool decompressing = false;

  engine::FrameHooks hooks() const override { return engine::FrameHooks::Frame; }
  void ApplyFields(const nlohmann::json& fields) override;
  void OnCreate() override;
  void OnFirstActive() override;
  void OnFrame() override;
  void OnDestroy() override;

  // Starts the check routine (again); a routine still running is stopped first.
  void start();
  // Stops the running routine, if any, and lets a scene load that exists activate.
  void stop();
  bool IsRunning() const;

 private:
  engine::Routine CheckRoutine();
  engine::Routine DownloadRoutine(std::vector<FileEntityPtr> files);
  engine::Routine ExtractionRoutine(std::vector<FileEntityPtr> files);
  engine::Routine SceneLoadRoutine();
  // The stopped routine's tasks are told to stop; jobs not started report nothing.
  void StopTasks();
  void SetSlider(float value);
  void Failure();

  std::string m_sliderPath;
  engine::RoutineHandle m_routine;
  std::shared_ptr<VerifyCompressFilesTask> m_verifyTask;
  std::shared_ptr<DecompressTask> m_decompressTask;
};

}  // namespace ZvFramework

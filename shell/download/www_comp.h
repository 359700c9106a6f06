#pragma once
// Loads for the scripts: URLs or package files (the engine's web request reads both) handed to
// a Lua function, copies of files to disk, and the first-start seeding of the data directory.
//
//   WWWComp.DownloadFiles(go, {url1, url2}, function(loads) ... end)   -- loads in order
//   WWWComp.FirstMoveFiles(go, function() ... end)

#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/routine.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/web/web_request.h"
#include "lua/function.h"

namespace VuRaRu::Download {

class WWWComp : public engine::Component {
 public:
  using Load = std::shared_ptr<engine::WebRequest>;

  static WWWComp* GetComp(engine::SceneObject& go);
  static WWWComp* DownloadFile(engine::SceneObject& go, const std::string& url, lua::Function onFinished);
  static WWWComp* DownloadFiles(engine::SceneObject& go, const std::vector<std::string>& urls,
                                lua::Function onFinished);
  static WWWComp* MoveFiles(engine::SceneObject& go, const std::vector<std::string>& srcPaths,
                            const std::vector<std::string>& dstPaths, lua::Function onFinished);
  static WWWComp* FirstMoveFiles(engine::SceneObject& go, lua::Function onFinished);
  // Copies each name, relative to the package data directory, to the same name in the data
  // directory.
  static WWWComp* MoveStreamingAssetsFiles(engine::SceneObject& go, const std::vector<std::string>& urls,
                                           lua::Function onFinished);

  void DownloadFileCor(const std::string& url);
  void DownloadFilesCor(const std::vector<std::string>& urls);
  // Loads `localPath` and writes its bytes to `writePath` (its directory made when missing);
  // a load that fails writes nothing.
  engine::Routine ExtractFile(std::string localPath, std::string writePath);

  lua::Function onFinished;
  std::vector<Load> loadList;

 private:
  engine::Routine DownloadOne(std::string url);
  engine::Routine DownloadMany(std::vector<std::string> urls);
  engine::Routine Move(std::vector<std::string> srcPaths, std::vector<std::string> dstPaths);
  engine::Routine FirstMove();
};

}  // namespace VuRaRu::Download

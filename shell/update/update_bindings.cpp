// The update classes as the scripts see them.

#include "update/update_bindings.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "formats/file_entity.h"
#include "formats/file_entity_map.h"
#include "lua/class_builder.h"
#include "update/asyn_load_scene.h"
#include "update/check_game_version.h"
#include "update/res_download_comp.h"
#include "update/update_manager.h"

namespace ZvFramework {

namespace {

// Manifests reach the scripts as maps of copies keyed by file name (in name order).
using EntityTable = std::map<std::string, FileEntity>;

// Each call builds a new table from the entities behind the pointers, so what a script reads from
// remoteEntities, localEntities or update is a snapshot. Changing an entry in it leaves the
// manager's map untouched until the whole table is assigned back, which goes through FromTable.
// Every read copies the full manifest, so a loop should read the property once and keep the
// result.
EntityTable ToTable(const FileEntityMap& entities) {
  EntityTable table;
  // A name may be mapped to a null pointer, and a table of values has no way to show that, so such
  // names are dropped. With "a.zip" null and "b.zip" set, the script gets only "b.zip", and
  // writing that table back also loses the name "a.zip".
  for (const auto& [name, entity] : entities)
    if (entity) table.emplace(name, *entity);
  return table;
}

// The reverse of ToTable. The table's key decides the name an entity is stored under; nothing here
// compares it with the name inside the entity. An empty table gives an empty map, so assigning one
// clears the manifest it is assigned to.
FileEntityMap FromTable(const EntityTable& table) {
  FileEntityMap entities;
  // Every entity becomes a new object with its own owner. Pointers that C++ code took from the
  // previous map keep pointing at the old objects and do not see values written back by a script.
  for (const auto& [name, entity] : table) entities.Set(name, std::make_shared<FileEntity>(entity));
  return entities;
}

}  // namespace

// Members whose types can cross unchanged are bound directly; the lambdas exist where a type must
// be converted, mainly shared entity pointers to values and back. decompressPercent has accessors
// because it is atomic: the extraction worker writes it while others read it, and an atomic cannot
// be copied like a plain field.
void BindUpdateClasses(lua::Vm& vm) {
  // Singletons cross as shared pointers that own nothing: the scripts call their members on
  // Class.Instance like on any other object.
  lua::Class<UpdateManager>(vm, "ZvFramework.UpdateManager", "UpdateManager")
      .StaticProperty("Instance",
                      [] { return std::shared_ptr<UpdateManager>(&UpdateManager::Instance(), [](UpdateManager*) {}); })
      .Constant("allAssetsModule", UpdateManager::allAssetsModule)
      .Constant("FlushSize", UpdateManager::FlushSize)
      .Field("hotresUpdateUrl", &UpdateManager::hotresUpdateUrl)
      .Field("percent", &UpdateManager::percent)
      .Field("description", &UpdateManager::description)
      .Field("updateSize", &UpdateManager::updateSize)
      .Property(
          "decompressPercent", [](UpdateManager& m) { return m.decompressPercent.load(); },
          [](UpdateManager& m, float value) { m.decompressPercent = value; })
      .Method("Start", &UpdateManager::Start)
      .Method("ClearUpdateFiles", &UpdateManager::ClearUpdateFiles)
      .Method("GetTotalHotresSize", &UpdateManager::GetTotalHotresSize)
      .Method("NeedUpdate", &UpdateManager::NeedUpdate)
      .Method("GetModuleFileEntity",
              [](UpdateManager& m, int32_t code) {
                // Copies keep scripts from altering the manager's own entities through the result.
                // The list keeps the order the manager returned, unlike the tables, which are
                // sorted by name.
                std::vector<FileEntity> list;
                for (const auto& entity : m.GetModuleFileEntity(code)) list.push_back(*entity);
                return list;
              })
      .Method("GetUpdateModuleAssetsSize", &UpdateManager::GetUpdateModuleAssetsSize)
      .Method("GetRealUpdateModuleSize", &UpdateManager::GetRealUpdateModuleSize)
      .Method("Complete", &UpdateManager::Complete)
      .StaticMethod("ParseVersion",
                    [](const std::vector<uint8_t>& bytes, const std::string& url) {
                      // Parsing stores nothing in the manager: the script has to hand the table to
                      // SetRemoteVersion or SetLocalVersion. A manifest that ends early throws
                      // ManifestFormatError before any table is built, so no partial result comes
                      // back.
                      return ToTable(UpdateManager::ParseVersion(bytes, url));
                    })
      .Method("SetRemoteVersion", [](UpdateManager& m, const EntityTable& dic) { m.SetRemoteVersion(FromTable(dic)); })
      .Method("SetLocalVersion", [](UpdateManager& m, const EntityTable& dic) { m.SetLocalVersion(FromTable(dic)); })
      .Property(
          "remoteEntities", [](UpdateManager& m) { return ToTable(m.remoteEntities); },
          [](UpdateManager& m, const EntityTable& dic) { m.remoteEntities = FromTable(dic); })
      .Property(
          "localEntities", [](UpdateManager& m) { return ToTable(m.localEntities); },
          [](UpdateManager& m, const EntityTable& dic) { m.localEntities = FromTable(dic); })
      .Property(
          "update", [](UpdateManager& m) { return ToTable(m.update); },
          [](UpdateManager& m, const EntityTable& dic) { m.update = FromTable(dic); })
      .Method("InsertUpdateBundle",
              [](UpdateManager& m, const std::string& filename, const FileEntity& entity) {
                // The manager gets its own shared copy, so the script may reuse or change its
                // entity afterwards. This adds a single entry without the round trip of the whole
                // update table.
                m.InsertUpdateBundle(filename, std::make_shared<FileEntity>(entity));
              })
      .Method("SetTotalHotresSize", &UpdateManager::SetTotalHotresSize)
      .Method("UpdateVersion", &UpdateManager::UpdateVersion);
  // Scripts make their own checks (for an in-game package update) and hold them shared.
  lua::Class<Version::CheckGameVersion>(vm, "Version.CheckGameVersion", "CheckGameVersion")
      .StaticMethod("New", &Version::CheckGameVersion::Create)
      .Event("OnComplete", &Version::CheckGameVersion::OnComplete)
      .Field("OnCompleteCB", &Version::CheckGameVersion::OnCompleteCB)
      .Field("OnStartHotres", &Version::CheckGameVersion::OnStartHotres)
      .Method("Start", &Version::CheckGameVersion::Start)
      .Method("RequestUpdateUrl", &Version::CheckGameVersion::RequestUpdateUrl)
      .Method("StartHotRes", &Version::CheckGameVersion::StartHotRes)
      .Method("OnTaskCompelete", &Version::CheckGameVersion::OnTaskCompelete)
      .StaticMethod("DownloadApk", &Version::CheckGameVersion::DownloadApk)
      .Constant("ConnectTimeout", Version::CheckGameVersion::ConnectTimeout)
      .Constant("Timeout", Version::CheckGameVersion::Timeout)
      .Constant("ERROR_DATA_INVALID", Version::CheckGameVersion::ERROR_DATA_INVALID)
      .Constant("ERROR_NETWORK", Version::CheckGameVersion::ERROR_NETWORK)
      // The version entry as JSON text; a value that does not parse raises.
      .Method("CheckUpdate",
              [](Version::CheckGameVersion& c, const std::string& data) { c.CheckUpdate(nlohmann::json::parse(data)); })
      .Method("CheckHotRes", &Version::CheckGameVersion::CheckHotRes);

  // Only static members are bound, so scripts work on the class itself and need no instance.
  // loadhandler is held as an engine::Ref but crosses as a plain pointer, hence the unwrapping
  // getter and the wrapping setter.
  lua::Class<AsynLoadSceneGlobe>(vm, "ZvFramework.AsynLoadSceneGlobe", "AsynLoadSceneGlobe")
      .StaticProperty("nextSceneIndex", &AsynLoadSceneGlobe::nextSceneIndex)
      .StaticProperty("hotres", &AsynLoadSceneGlobe::hotres)
      .StaticProperty(
          "loadhandler", [] { return AsynLoadSceneGlobe::loadhandler.Get(); },
          [](AsynLoadScene* handler) { AsynLoadSceneGlobe::loadhandler = engine::Ref<AsynLoadScene>(handler); })
      .StaticMethod("start", &AsynLoadSceneGlobe::start)
      .StaticMethod("stop", &AsynLoadSceneGlobe::stop);
  // operation, updateting, needUpdate and decompressing have a getter only: scripts can watch the
  // loading state but not set it. targetValue and loadingSlider can be written.
  lua::Class<AsynLoadScene>(vm, "ZvFramework.AsynLoadScene", "AsynLoadScene")
      .Base<engine::Component>()
      .Property(
          "loadingSlider", [](AsynLoadScene& c) { return c.loadingSlider.Get(); },
          [](AsynLoadScene& c, engine::Slider* slider) { c.loadingSlider = engine::Ref<engine::Slider>(slider); })
      .Field("targetValue", &AsynLoadScene::targetValue)
      .Property("operation", [](AsynLoadScene& c) { return c.operation; })
      .Property("updateting", [](AsynLoadScene& c) { return c.updateting; })
      .Property("needUpdate", [](AsynLoadScene& c) { return c.needUpdate; })
      .Property("decompressing", [](AsynLoadScene& c) { return c.decompressing; })
      .Method("start", &AsynLoadScene::start)
      .Method("stop", &AsynLoadScene::stop);

  // Entries cross as copies; the component works on its own shared ones.
  auto shared = [](const std::vector<FileEntity>& list) {
    // Order and length are kept, and an entry listed twice becomes two separate objects, where a
    // table keyed by name would hold one.
    std::vector<FileEntityPtr> entities;
    for (const auto& entity : list) entities.push_back(std::make_shared<FileEntity>(entity));
    return entities;
  };
  // ResDownload takes a reference, so a null scene object is answered with null before it is
  // dereferenced. The four state values are read-only, while the callbacks are fields the script
  // assigns.
  lua::Class<ResDownloadComp>(vm, "ZvFramework.ResDownloadComp", "ResDownloadComp")
      .Base<engine::Component>()
      .StaticMethod("ResDownload",
                    [](engine::SceneObject* go) { return go ? ResDownloadComp::ResDownload(*go) : nullptr; })
      .Field("isSkipCompress", &ResDownloadComp::isSkipCompress)
      .Property("updateting", [](ResDownloadComp& c) { return c.updateting; })
      .Property("needUpdate", [](ResDownloadComp& c) { return c.needUpdate; })
      .Property("decompressing", [](ResDownloadComp& c) { return c.decompressing; })
      .Property("hotresCode", [](ResDownloadComp& c) { return c.hotresCode; })
      .Field("onFinished", &ResDownloadComp::onFinished)
      .Field("onDownloadFailed", &ResDownloadComp::onDownloadFailed)
      .Field("onVerifyFailed", &ResDownloadComp::onVerifyFailed)
      .Field("onCompressFailed", &ResDownloadComp::onCompressFailed)
      .Field("onStartDownload", &ResDownloadComp::onStartDownload)
      .Field("onStartCompress", &ResDownloadComp::onStartCompress)
      .Method("StartDownload", &ResDownloadComp::StartDownload)
      .Method("DownloadWithFiles",
              [shared](ResDownloadComp& c, int32_t code, const std::vector<FileEntity>& list) {
                // The converter is captured by value because this lambda runs long after
                // BindUpdateClasses has returned and its local variables are gone. Changes the
                // component makes to its entities do not show in the script's list.
                c.DownloadWithFiles(code, shared(list));
              })
      .Method("DownloadWithArray",
              [shared](ResDownloadComp& c, int32_t code, const std::vector<FileEntity>& list) {
                // Each call converts anew, so passing one list to two download methods gives the
                // component unrelated entities.
                c.DownloadWithArray(code, shared(list));
              })
      .Method("DownloadFiles",
              [shared](ResDownloadComp& c, const std::vector<FileEntity>& list) { c.DownloadFiles(shared(list)); })
      .Method("SetConcurrentCount", &ResDownloadComp::SetConcurrentCount)
      .Method("GetProgress", &ResDownloadComp::GetProgress)
      .Method("GetAllSize", &ResDownloadComp::GetAllSize)
      .Method("GetCurrentSize", &ResDownloadComp::GetCurrentSize)
      .Method("Stop", &ResDownloadComp::Stop);
}

}  // namespace ZvFramework

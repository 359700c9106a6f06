// The update classes as the scripts see them.

#include "update/update_bindings.h"

#include "formats/file_entity.h"
#include "lua/class_builder.h"
#include "update/check_game_version.h"
#include "update/update_manager.h"

namespace ZvFramework {

// Registers the classes through chained calls; the quoted names are what scripts use, so renaming
// a C++ member does not disturb them while its string stays the same. The empty deleter matters:
// with the default one, the last script reference to go would delete the instance that
// UpdateManager::Instance() still hands out. decompressPercent is atomic and so goes through a
// getter and setter that load and store a plain float, while the other fields are bound by member
// pointer.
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
                // Copies the entities out of their shared pointers, so a script that assigns to a
                // field of a list item leaves the manager's own entry unchanged. The call also
                // resets percent, decompressPercent and description, because the manager's method
                // runs Start first.
                std::vector<FileEntity> list;
                for (const auto& entity : m.GetModuleFileEntity(code)) list.push_back(*entity);
                return list;
              })
      .Method("GetUpdateModuleAssetsSize", &UpdateManager::GetUpdateModuleAssetsSize)
      .Method("GetRealUpdateModuleSize", &UpdateManager::GetRealUpdateModuleSize)
      .Method("Complete", &UpdateManager::Complete);
  // Scripts make their own checks (for an in-game package update) and hold them shared.
  lua::Class<Version::CheckGameVersion>(vm, "Version.CheckGameVersion", "CheckGameVersion")
      .StaticMethod("New", &Version::CheckGameVersion::Create)
      .Field("OnCompleteCB", &Version::CheckGameVersion::OnCompleteCB)
      .Field("OnStartHotres", &Version::CheckGameVersion::OnStartHotres)
      .Method("Start", &Version::CheckGameVersion::Start)
      .Method("RequestUpdateUrl", &Version::CheckGameVersion::RequestUpdateUrl)
      .Method("StartHotRes", &Version::CheckGameVersion::StartHotRes)
      .Method("OnTaskCompelete", &Version::CheckGameVersion::OnTaskCompelete)
      .Method("DownloadApk", &Version::CheckGameVersion::DownloadApk);
}

}  // namespace ZvFramework

#pragma once
// The first scene object's component: registers the log pipeline, reads "config.txt" into
// AppConst and instantiates the templates that carry the managers.

#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/runtime/routine.h"
#include "engine/scene/component.h"

namespace ZvFramework {

class AppMain : public engine::Component {
 public:
  static AppMain* Instance() { return static_cast<AppMain*>(_instance.Get()); }

  // Applies the configuration document, then the override document. Throws on a document that
  // is not JSON, lacks a required key or holds a value of the wrong type; the keys applied
  // before the failing one stay applied.
  static void InitConfig(const std::string& content);
  static void ReplaceConfig();

  // Why "config.txt" could not be applied in this run, or empty.
  static const std::string& ConfigError() { return s_configError; }

  // Instantiates every template of objNames whose scene object does not exist yet.
  void InstantiateTemplates();
  void InstantiateTemplate(const std::string& name);

  std::vector<std::string> objNames{"GameManager", "EventSystem"};

 protected:
  void OnCreate() override;
  void OnFirstActive() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

 private:
  engine::Routine LoadConfig();
  // The third guarded step of LoadConfig, also what the retry button runs.
  void InstantiateTemplatesGuarded();

  static inline engine::Ref<engine::Component> _instance;  // the live AppMain
  static inline std::string s_configError;
  bool m_ownsLog = false;
};

}  // namespace ZvFramework

// Template objects, the component registry and scene loading.

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/ref.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template_object.h"
#include "test_support.h"

namespace {

using namespace engine;

// Global because hooks run inside Instantiate, before a test has any pointer through which it
// could hand over a journal. SetUp clears it for each test.
std::vector<std::string> g_journal;

// Reads its fields; notes what it saw at creation.
class Probe : public Component {
 public:
  // Missing fields fall back to the same defaults as the members, so a template may leave out
  // either one.
  void ApplyFields(const nlohmann::json& fields) override {
    speed = fields.value("speed", 0.0f);
    label = fields.value("label", std::string());
  }
  void OnCreate() override {
    // The cast keeps the text short: 7.0 is noted as "7" and not as "7.000000".
    g_journal.push_back(GetName() + ":create speed=" + std::to_string(static_cast<int>(speed)) + " label=" + label);
  }
  void OnEnable() override { g_journal.push_back(GetName() + ":enable"); }
  float speed = 0.0f;
  std::string label;
};

class Picky : public Component {
 public:
  void ApplyFields(const nlohmann::json& fields) override {
    // Throwing is how a component refuses its fields; the instantiation is then undone.
    if (!fields.contains("required")) throw std::invalid_argument("\"required\" is missing");
  }
};

class Templates_ : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    g_journal.clear();
    // Templates name component types by these strings, so both must be registered before a test
    // instantiates one.
    ComponentRegistry::Instance().Register<Probe>("Probe");
    ComponentRegistry::Instance().Register<Picky>("Picky");
  }
  // The name may hold a slash: "ui/Dialog" ends up in a subdirectory that WriteFile creates.
  void WriteTemplate(const std::string& name, const std::string& json) {
    WriteFile(package() / "templates" / (name + ".json"), json);
  }
};

// Hud has no position and so sits at the root's origin. Reporter is inactive, which holds back the
// creation of its component.
const char* kGameManager = R"({
  "name": "GameManager",
  "position": [1, 2, 3],
  "rotation": [0, 90, 0],
  "scale": [2, 2, 2],
  "components": [{"type": "Probe", "fields": {"speed": 7, "label": "main"}}],
  "children": [
    {"name": "Hud", "components": [{"type": "Probe", "fields": {"label": "hud"}}],
     "children": [{"name": "Badge", "position": [0, 1, 0]}]},
    {"name": "Reporter", "active": false, "components": [{"type": "Probe"}]}
  ]
})";

TEST_F(Templates_, InstantiationBuildsTheTreeWithFieldsInPlaceBeforeCreation) {
  auto tpl = TemplateObject::Parse(kGameManager);
  ASSERT_TRUE(tpl);
  EXPECT_EQ(tpl->name(), "GameManager");
  SceneObject* root = tpl->Instantiate();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetName(), "GameManager");
  // A new root is added at the end of the list.
  EXPECT_EQ(SceneManager::RootObjects().back(), root);

  auto* probe = root->GetComponent<Probe>();
  ASSERT_NE(probe, nullptr);
  EXPECT_FLOAT_EQ(probe->speed, 7.0f);
  EXPECT_EQ(root->transform().GetLocalPosition(), (Vector3{1, 2, 3}));
  EXPECT_EQ(root->transform().GetLocalScale(), (Vector3{2, 2, 2}));
  // Child values are local: Badge sits one up in Hud, which sits at the root's origin.
  Transform* badge = root->transform().Find("Hud/Badge");
  ASSERT_NE(badge, nullptr);
  // Badge's local (0, 1, 0) is doubled by the root's scale to (0, 2, 0), is not moved by a turn
  // about the Y axis, and lands at (1, 2, 3) + (0, 2, 0) = (1, 4, 3).
  EXPECT_EQ(badge->GetPosition(), (Vector3{1, 4, 3}));

  // Every OnCreate saw its fields; the inactive child's component is not created yet.
  EXPECT_EQ(g_journal, (std::vector<std::string>{"GameManager:create speed=7 label=main", "GameManager:enable",
                                                 "Hud:create speed=0 label=hud", "Hud:enable"}));
  // The search by path also finds inactive children.
  SceneObject* reporter = root->transform().Find("Reporter")->sceneObject();
  EXPECT_FALSE(reporter->activeSelf());
  reporter->SetActive(true);
  // Activation makes up for the delayed creation, and the enable hook is the last entry.
  EXPECT_EQ(g_journal.back(), "Reporter:enable");
}

TEST_F(Templates_, AnInactiveTemplateRootStaysInactive) {
  auto tpl = TemplateObject::Parse(R"({"name": "Hidden", "active": false, "components": [{"type": "Probe"}]})");
  ASSERT_TRUE(tpl);
  SceneObject* root = tpl->Instantiate();
  EXPECT_FALSE(root->activeSelf());
  // An inactive root holds back the hooks of its components, so nothing is noted.
  EXPECT_TRUE(g_journal.empty());
}

TEST_F(Templates_, UnknownComponentTypesAreAnErrorNamingTheType) {
  auto tpl = TemplateObject::Parse(
      R"({"name": "Broken", "children": [{"name": "Inner", "components": [{"type": "NoSuchComponent"}]}]})");
  // Parsing succeeds although the type is unknown: type names are looked up only when the template
  // is instantiated.
  ASSERT_TRUE(tpl);
  try {
    tpl->Instantiate();
    FAIL() << "expected an exception";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("'NoSuchComponent'"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(SceneManager::RootObjects().empty());  // nothing half-built is left behind
}

TEST_F(Templates_, AComponentRejectingItsFieldsUndoesTheInstantiation) {
  // Probe comes first and accepts its fields, so the failure of Picky has to undo a component that
  // was already added.
  auto tpl = TemplateObject::Parse(
      R"({"name": "Strict", "components": [{"type": "Probe"}, {"type": "Picky", "fields": {}}]})");
  ASSERT_TRUE(tpl);
  // The inner catch checks the text and the outer macro checks the type. Picky throws
  // std::invalid_argument, which is not a std::runtime_error, so the engine must wrap it and keep
  // its message.
  EXPECT_THROW(
      {
        try {
          tpl->Instantiate();
        } catch (const std::runtime_error& e) {
          EXPECT_NE(std::string(e.what()).find("\"required\" is missing"), std::string::npos);
          // Passes the exception on, as EXPECT_THROW would otherwise see none.
          throw;
        }
      },
      std::runtime_error);
  EXPECT_TRUE(SceneManager::RootObjects().empty());
  EXPECT_TRUE(g_journal.empty());  // no hook ran before the fields were all in place
}

TEST_F(Templates_, MalformedTemplatesAreRejectedWithAReason) {
  // Each pair holds a template and a piece of text that the error must contain. The last one shows
  // that an error inside a child is reported with its position in the list.
  const std::pair<const char*, const char*> cases[] = {
      {"{not json", "not valid JSON"},
      {R"({"components": []})", "\"name\""},
      {R"([1, 2])", "JSON object"},
      {R"({"name": "x", "position": [1, 2]})", "\"position\""},
      {R"({"name": "x", "active": "yes"})", "\"active\""},
      {R"({"name": "x", "components": {"type": "Probe"}})", "\"components\""},
      {R"({"name": "x", "components": [{"fields": {}}]})", "\"type\""},
      {R"({"name": "x", "components": [{"type": "Probe", "fields": [1]}]})", "\"fields\""},
      {R"({"name": "x", "children": [{"name": 5}]})", "children[0]"},
  };
  for (const auto& [json, reason] : cases) {
    std::string error;
    EXPECT_FALSE(TemplateObject::Parse(json, &error)) << json;
    // On failure this prints both the template and the error, since all cases share this one line.
    EXPECT_NE(error.find(reason), std::string::npos) << json << " -> " << error;
  }
}

TEST_F(Templates_, BuiltInTemplatesComeFromThePackage) {
  WriteTemplate("GameManager", kGameManager);
  WriteTemplate("ui/Dialog", R"({"name": "Dialog"})");
  auto gm = Templates::Load("GameManager");
  ASSERT_TRUE(gm);
  EXPECT_EQ(gm->root()["components"][0]["type"], "Probe");
  ASSERT_TRUE(Templates::Load("ui/Dialog"));

  EXPECT_FALSE(Templates::Load("Missing"));
  EXPECT_EQ(log().Count(LogType::Error, "'Missing' failed to load"), 1);
  // This file exists exactly where the name below leads: up from templates to package, then to the
  // test directory. The refusal is therefore due to the name and not to a missing file.
  WriteFile(dir() / "secret.json", R"({"name": "outside"})");
  EXPECT_FALSE(Templates::Load("../../secret"));
  EXPECT_EQ(log().Count(LogType::Error, "not a template name"), 1);
}

TEST_F(Templates_, AddingComponentsByTypeName) {
  SceneObject* object = SceneObject::Create("Holder");
  EXPECT_NE(dynamic_cast<Probe*>(object->AddComponent("Probe")), nullptr);
  // Adding by name reports an unknown type with a null result and a log line, whereas
  // instantiating a template throws.
  EXPECT_EQ(object->AddComponent("Nope"), nullptr);
  EXPECT_EQ(log().Count(LogType::Error, "'Nope'"), 1);
  // This fixture does not register that type, so it must come with the engine.
  EXPECT_TRUE(ComponentRegistry::Instance().Has("MainThreadDispatcher"));
}

TEST_F(Templates_, LoadSceneKeepsObjectsMarkedToSurvive) {
  WriteTemplate("Hall", R"({"name": "HallRoot", "children": [{"name": "Panel"}]})");
  WriteTemplate("Fish", R"({"name": "FishRoot"})");
  SceneObject* managers = SceneObject::Create("GameManager");
  // The mark below is set on a child on purpose, to show that it takes effect on the whole
  // hierarchy.
  SceneObject* child = SceneObject::Create("Inner", managers);
  child->DontDestroyOnLoad();  // marks the root of its hierarchy
  // Refs are used because the scene switch destroys objects, and a plain pointer could not tell
  // whether its object is still there.
  Ref<SceneObject> managersRef(managers);
  Ref<SceneObject> scratch(SceneObject::Create("Scratch"));

  ASSERT_TRUE(SceneManager::LoadScene("Hall"));
  EXPECT_TRUE(scratch);  // the switch waits for the end of the frame
  Step();
  EXPECT_FALSE(scratch);
  EXPECT_TRUE(managersRef);
  EXPECT_TRUE(managers->IsKeptAcrossScenes());
  EXPECT_EQ(SceneManager::ActiveSceneName(), "Hall");
  ASSERT_NE(SceneObject::Find("HallRoot/Panel"), nullptr);

  std::vector<std::string> loaded;
  // Added after the first switch, so only the load of "Fish" is recorded.
  SceneManager::sceneLoaded().Add([&](std::string name) { loaded.push_back(name); });
  ASSERT_TRUE(SceneManager::LoadScene("Fish"));
  Step();
  EXPECT_EQ(SceneObject::Find("HallRoot"), nullptr);
  EXPECT_NE(SceneObject::Find("FishRoot"), nullptr);
  // The mark is not used up by one switch: the object survives the second as well.
  EXPECT_TRUE(managersRef);
  EXPECT_EQ(loaded, (std::vector<std::string>{"Fish"}));

  // A scene that cannot be loaded is refused at once, and the current one stays in place even
  // after the next frame.
  EXPECT_FALSE(SceneManager::LoadScene("Nowhere"));
  Step();
  EXPECT_EQ(SceneManager::ActiveSceneName(), "Fish");
  EXPECT_NE(SceneObject::Find("FishRoot"), nullptr);
}

}  // namespace

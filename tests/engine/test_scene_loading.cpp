// Scenes by name and by build index from the package's list, and background loads held back
// until their activation is allowed.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/runtime/routine.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_object.h"
#include "test_support.h"

namespace {

using namespace engine;

// Adds nothing to Component. It only gives a test's routine a component to run on.
class Host : public Component {};

// Writes a package with four scene templates, of which scenes.json lists three, and records the
// name of each scene reported as loaded, in order.
class SceneLoading : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    WriteTemplate("AppMain", R"({"name": "AppMainRoot"})");
    WriteTemplate("Loading", R"({"name": "LoadingRoot"})");
    WriteTemplate("Fish", R"({"name": "FishRoot", "children": [{"name": "Pond"}]})");
    WriteTemplate("Unlisted", R"({"name": "UnlistedRoot"})");
    WriteFile(package() / "templates" / "scenes.json", R"({"scenes": ["AppMain", "Loading", "Fish"]})");
    // The callback captures this fixture, so it must not outlive it; TearDown removes it by the id
    // kept here.
    m_listener = SceneManager::sceneLoaded().Add([this](std::string name) { loaded.push_back(name); });
  }
  // Unsubscribes before the base class tears the engine down, so a late scene event can't write
  // into a fixture that is going away.
  void TearDown() override {
    SceneManager::sceneLoaded().Remove(m_listener);
    EngineTest::TearDown();
  }
  void WriteTemplate(const std::string& name, const std::string& json) {
    WriteFile(package() / "templates" / (name + ".json"), json);
  }

  std::vector<std::string> loaded;

 private:
  int m_listener = -1;
};

TEST_F(SceneLoading, ScenesLoadByNameOrByTheirPlaceInThePackagesList) {
  EXPECT_EQ(SceneManager::ScenesInBuild(), (std::vector<std::string>{"AppMain", "Loading", "Fish"}));
  EXPECT_EQ(SceneManager::sceneCountInBuildSettings(), 3);
  EXPECT_EQ(SceneManager::BuildIndexOf("Fish"), 2);
  EXPECT_EQ(SceneManager::BuildIndexOf("Unlisted"), -1);

  // The return value only says that the request was accepted; the active scene is checked after a
  // frame. Index 2 is the third entry of the list, "Fish".
  ASSERT_TRUE(SceneManager::LoadScene(2));
  Step();
  EXPECT_EQ(SceneManager::ActiveSceneName(), "Fish");
  EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 2);
  EXPECT_NE(SceneObject::Find("FishRoot/Pond"), nullptr);

  // Any template loads by name; one outside the list has no build index.
  ASSERT_TRUE(SceneManager::LoadScene("Unlisted"));
  Step();
  EXPECT_EQ(SceneManager::ActiveSceneName(), "Unlisted");
  EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), -1);
  EXPECT_EQ(SceneObject::Find("FishRoot"), nullptr);
  EXPECT_EQ(loaded, (std::vector<std::string>{"Fish", "Unlisted"}));

  // Unknown scenes: an error, nothing pending, the scene stays.
  for (int index : {-1, 3, 42}) {
    // With three scenes listed, -1 lies just below the valid range, 3 just above it and 42 far
    // outside.
    SCOPED_TRACE(index);
    EXPECT_FALSE(SceneManager::LoadScene(index));
    EXPECT_EQ(SceneManager::LoadSceneAsync(index), nullptr);
  }
  // Two errors for index 3: one from LoadScene and one from LoadSceneAsync.
  EXPECT_EQ(log().Count(LogType::Error, "build index 3 is not in the package's scene list"), 2);
  EXPECT_FALSE(SceneManager::LoadScene("Nowhere"));
  EXPECT_EQ(SceneManager::LoadSceneAsync("Nowhere"), nullptr);
  EXPECT_EQ(log().Count(LogType::Error, "there is no scene 'Nowhere'"), 1);
  EXPECT_EQ(SceneManager::LoadSceneAsync("../outside"), nullptr);
  // Gives a request that was wrongly left pending the frames it would need to switch the scene.
  Step(2);
  EXPECT_EQ(SceneManager::ActiveSceneName(), "Unlisted");
  EXPECT_EQ(loaded.size(), 2u);
}

TEST_F(SceneLoading, ABackgroundLoadWaitsForItsActivationAndThenSwitchesOnce) {
  ASSERT_TRUE(SceneManager::LoadScene("Loading"));
  Step();
  // A Ref tests false once its object is destroyed, so it shows below that the old scene lives on
  // while the load is held and goes when the switch happens.
  Ref<SceneObject> loadingRoot(SceneObject::Find("LoadingRoot"));
  ASSERT_TRUE(loadingRoot);
  loaded.clear();

  auto operation = SceneManager::LoadSceneAsync(2);
  ASSERT_NE(operation, nullptr);
  // Has to come before the next frame. A load is allowed to activate unless told otherwise, and
  // this one would then switch by itself.
  operation->SetAllowSceneActivation(false);
  EXPECT_EQ(operation->sceneName(), "Fish");
  EXPECT_EQ(operation->buildIndex(), 2);
  EXPECT_FLOAT_EQ(operation->progress(), 0);
  EXPECT_FALSE(operation->isDone());

  // A routine awaiting the load resumes only once the scene is active.
  Host* host = SceneObject::Create("Host")->AddComponent<Host>();
  // Without this the host would be destroyed with the "Loading" scene, and its routine could not
  // go on after the switch.
  host->sceneObject()->DontDestroyOnLoad();
  std::string seenByRoutine;
  // Captures nothing on purpose. A coroutine keeps copies of its parameters but not of a lambda's
  // captures, which stay in the lambda object. The string behind the pointer must outlive the
  // routine.
  auto waiter = [](std::shared_ptr<SceneLoadOperation> load, std::string* seen) -> Routine {
    co_await load;
    *seen = SceneManager::ActiveSceneName() + (load->isDone() ? " done" : " running");
  };
  host->StartRoutine(waiter(operation, &seenByRoutine));

  // However many frames pass, a held load stops at ReadProgress: its template is read, the old
  // scene stays and the awaiting routine does not resume.
  Step(5);
  EXPECT_FLOAT_EQ(operation->progress(), SceneLoadOperation::ReadProgress);
  EXPECT_FALSE(operation->isDone());
  EXPECT_EQ(SceneManager::ActiveSceneName(), "Loading");
  EXPECT_TRUE(loadingRoot);
  EXPECT_TRUE(loaded.empty());
  EXPECT_EQ(seenByRoutine, "");

  operation->SetAllowSceneActivation(true);
  Step();
  EXPECT_TRUE(operation->isDone());
  EXPECT_FLOAT_EQ(operation->progress(), 1);
  EXPECT_EQ(operation->error(), "");
  EXPECT_EQ(SceneManager::ActiveSceneName(), "Fish");
  EXPECT_FALSE(loadingRoot);
  EXPECT_EQ(loaded, (std::vector<std::string>{"Fish"}));
  // The extra frames let the waiting routine finish and would also expose a second switch by the
  // same operation.
  Step(3);
  EXPECT_EQ(seenByRoutine, "Fish done");
  EXPECT_EQ(loaded.size(), 1u) << "a finished load must not switch again";
}

TEST_F(SceneLoading, BackgroundLoadsActivateInTheOrderTheyStarted) {
  auto first = SceneManager::LoadSceneAsync("Loading");
  auto second = SceneManager::LoadSceneAsync("Fish");
  ASSERT_TRUE(first && second);
  first->SetAllowSceneActivation(false);
  Step(2);
  // The second one is read and allowed, but waits behind the first.
  EXPECT_FLOAT_EQ(second->progress(), SceneLoadOperation::ReadProgress);
  EXPECT_FALSE(second->isDone());
  EXPECT_TRUE(loaded.empty());
  first->SetAllowSceneActivation(true);
  // One activation per frame: "Fish" has been ready for some time, yet it follows only in the next
  // step.
  Step();
  EXPECT_EQ(loaded, (std::vector<std::string>{"Loading"}));
  Step();
  EXPECT_EQ(loaded, (std::vector<std::string>{"Loading", "Fish"}));
  EXPECT_TRUE(first->isDone() && second->isDone());
}

TEST_F(SceneLoading, AnAbandonedLoadNeverActivatesAndNoLongerHoldsUpTheOthers) {
  auto held = SceneManager::LoadSceneAsync("Loading");
  held->SetAllowSceneActivation(false);
  auto next = SceneManager::LoadSceneAsync("Fish");
  Step(2);
  EXPECT_TRUE(loaded.empty());
  // Abandoning ends the operation at once, with an error, and clears the way for the load queued
  // behind it.
  SceneManager::AbandonSceneLoad(held);
  EXPECT_TRUE(held->isDone());
  EXPECT_NE(held->error().find("abandoned"), std::string::npos);
  // Allowing it afterwards has no effect: only "Fish" is reported as loaded.
  held->SetAllowSceneActivation(true);
  Step(2);
  EXPECT_EQ(loaded, (std::vector<std::string>{"Fish"}));
  SceneManager::AbandonSceneLoad(next);  // ended already: nothing changes
  EXPECT_EQ(next->error(), "");
}

TEST_F(SceneLoading, ABackgroundLoadOfABrokenTemplateEndsWithItsError) {
  WriteTemplate("Broken", R"({"name": )");
  auto operation = SceneManager::LoadSceneAsync("Broken");
  // The template exists, so the request is accepted. The malformed JSON comes to light while
  // loading and is reported by the operation, not by a null return.
  ASSERT_NE(operation, nullptr);
  Step();
  // Done does not mean loaded: the operation ends below ReadProgress, so a caller has to look at
  // error() as well.
  EXPECT_TRUE(operation->isDone());
  EXPECT_LT(operation->progress(), SceneLoadOperation::ReadProgress);
  EXPECT_NE(operation->error().find("scene 'Broken' failed to load"), std::string::npos) << operation->error();
  EXPECT_TRUE(loaded.empty());
  EXPECT_EQ(SceneManager::ActiveSceneName(), "");
}

TEST_F(SceneLoading, TheSceneListIsCheckedAndABadOneCountsAsEmpty) {
  struct Case {
    const char* json;
    const char* reason;
  };
  // Each case pairs a list with a part of the message it must cause. One bad entry is enough to
  // reject a list, even when the others are valid.
  const Case bad[] = {
      {R"(["AppMain"])", "\"scenes\" must be an array"},
      {R"({"scenes": "AppMain"})", "\"scenes\" must be an array"},
      {R"({"scenes": ["AppMain", 3]})", "only template names"},
      {R"({"scenes": ["AppMain", "../secret"]})", "'../secret' is not a template name"},
      {R"({"scenes": ["AppMain", "Fish", "AppMain"]})", "'AppMain' is listed twice"},
      {R"({"scenes": [)", "not valid JSON"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.json);
    std::string error;
    EXPECT_FALSE(SceneManager::ParseSceneList(c.json, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  // Names may contain a slash. No "ui/Shop" template was written, so parsing checks the form of a
  // name and not whether the scene exists.
  const auto good = SceneManager::ParseSceneList(R"({"scenes": ["AppMain", "ui/Shop"]})");
  ASSERT_TRUE(good);
  EXPECT_EQ(*good, (std::vector<std::string>{"AppMain", "ui/Shop"}));

  WriteFile(package() / "templates" / "scenes.json", R"({"scenes": ["AppMain", 3]})");
  // The list read earlier would otherwise stay in use; after the reset the next query reads the
  // rewritten file.
  SceneManager::Reset();
  EXPECT_TRUE(SceneManager::ScenesInBuild().empty());
  EXPECT_EQ(log().Count(LogType::Error, "scene list"), 1);
  // Index 0 would be the valid "AppMain", but the bad second entry empties the whole list, not
  // just its own place.
  EXPECT_FALSE(SceneManager::LoadScene(0));
  // A package without a list loads scenes by name only.
  std::filesystem::remove(package() / "templates" / "scenes.json");
  SceneManager::Reset();
  EXPECT_TRUE(SceneManager::ScenesInBuild().empty());
  EXPECT_TRUE(SceneManager::LoadScene("Fish"));
}

}  // namespace

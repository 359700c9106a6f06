// The loading panel built from the demo's own "Prefabs/Loading" template: what each phase of the
// update shows on it, and the attribution events its component sends the platform SDK.

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/app_const.h"
#include "core/facade.h"
#include "core/manager_name.h"
#include "engine/assets/asset.h"
#include "engine/assets/sprite.h"
#include "engine/runtime/application.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "luahost/resource_manager.h"
#include "platform/native_bridge.h"
#include "shell/luahost/bundle_fixture.h"
#include "shell/notice_layer.h"
#include "shell/shell_fixture.h"
#include "update/loading_mono.h"
#include "update/loading_progress_sink.h"
#include "update/loading_stage.h"
#include "update/update_manager.h"
#include "update/update_progress.h"

using namespace ZvFramework;
using engine::SceneObject;

namespace {

const std::filesystem::path kPrefabs = std::filesystem::path(ZV_SOURCE_DIR) / "examples/game/assets/Prefabs/Loading";
// The component logs this prefix followed by the event as JSON, so whatever comes after it can be
// parsed or compared as it stands.
constexpr const char* kSentPrefix = "LoadingMono.SendProgressLogEvent ";

class LoadingStageTest : public zvtest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    AppConst::Environment = "DEV";
    // The packaged bundle the panel comes from, with the demo's template as the packer stores it.
    zvtest::WriteManifestBundle(package() / "StreamingAssets.assetbundle", {{"prefabs_loading", {}}});
    engine::AssetBundleWriter prefabs;
    const std::string json = zvtest::ReadFile(kPrefabs / "LoadingPanel.prefab.json");
    // The template goes into the bundle as the raw bytes of its JSON file.
    prefabs.Add("LoadingPanel", engine::AssetType::Template, std::vector<uint8_t>(json.begin(), json.end()));
    // The file's name has to match the "prefabs_loading" entry of the manifest written above.
    zvtest::WriteBytes(package() / "prefabs_loading.assetbundle", zvtest::PlainBundleFile(prefabs));
    // Every attribution event the SDK receives queues one message back, due long after the test
    // ends: the queue counts the calls.
    zvtest::WriteFile(package() / SdkStandIn::FileName,
                      R"({"SendAppFlyEvent": {"callback": "OnCommonCallback", "text": "sent", "frames": 1000000}})");

    SceneObject::Create("GameManager");
    auto* resources = AppFacade::Instance().AddManager<ResourceManager>(ManagerName::Resource);
    ASSERT_NE(resources, nullptr);
    resources->InitStartUp();
    bridge = SceneObject::Create("NativeBridge")->AddComponent<NativeBridge>();
    ASSERT_EQ(NativeBridge::Instance(), bridge);
    log.emplace();  // after the engine reset, which drops every log handler
  }

  // Null while there is no panel, so tests assert on it before they read the stage.
  LoadingMono* Mono() const { return LoadingStage::panel ? LoadingStage::panel->GetComponent<LoadingMono>() : nullptr; }
  // Looks at the part's own active flag, not at its parents'. A missing or destroyed part counts
  // as not shown.
  bool Shown(const engine::Ref<SceneObject>& part) const { return part && part->activeSelf(); }

  // The stages of the events sent since the last call, from the component's log lines, checked
  // against the calls the SDK stand-in received.
  std::vector<int> TakeSentStages() {
    // Reads on from m_seenLog, so a call also discards what it returns: calling it and ignoring
    // the result clears earlier events before a measurement.
    std::vector<int> stages;
    const auto texts = log->Texts();
    for (std::size_t i = m_seenLog; i < texts.size(); ++i) {
      const auto at = texts[i].find(kSentPrefix);
      if (at == std::string::npos) continue;
      const auto event = nlohmann::ordered_json::parse(texts[i].substr(at + std::strlen(kSentPrefix)));
      const std::string type = event.at("eventType").get<std::string>();
      // "af_loading_7" without its 11-character prefix leaves "7", which becomes stage 7.
      stages.push_back(std::stoi(type.substr(std::strlen("af_loading_"))));
    }
    m_seenLog = texts.size();
    EXPECT_EQ(bridge->Sdk().TakeDue(INT_MAX).size(), stages.size()) << "calls that reached the SDK";
    return stages;
  }

  // Both ends are included: Range(1, 10) gives ten stages.
  static std::vector<int> Range(int from, int to) {
    std::vector<int> r;
    for (int i = from; i <= to; ++i) r.push_back(i);
    return r;
  }

  std::optional<zvtest::LogCapture> log;
  NativeBridge* bridge = nullptr;
  // Index of the first log text that TakeSentStages has not read yet.
  std::size_t m_seenLog = 0;
};

// Each case starts from a fresh panel, so its stages count from 1 whatever the case before it
// sent.
TEST_F(LoadingStageTest, TheBarFollowsEachPhaseAndSendsTheStagesItPasses) {
  zvtest::MakeNoticeLayer();
  struct Case {
    const char* what;
    std::function<void()> progress;
    // Matters for the result: below a full bar at most one stage goes out per frame, so too few
    // frames cut the list short.
    int frames;
    const char* percentText;
    float bar;
    std::vector<int> sent;
  };
  // List building fills the first quarter: 0.5 * 0.25 = 0.125, shown as 12%. The download values
  // fit 0.25 + 0.55 * p, so 0.5 gives 0.525, and 1.5 would give 1.075 but is held at 1. Extraction
  // at 0.5 stands at 0.9. At 25% a third frame adds no third stage, while at 90% three frames send
  // three. A bar filled by the list or extraction phase sends all ten in one frame and clears the
  // text.
  const std::vector<Case> cases = {
      {"list building at 50 %", [] { LoadingStage::TriggerProgress_3List(0.5f, "lists"); }, 1, "12%", 0.125f, {1}},
      {"list building done sends one stage in a frame",
       [] { LoadingStage::TriggerProgress_3List(1.0f, "lists"); },
       1,
       "25%",
       0.25f,
       {1}},
      {"and the next one in the next frame",
       [] { LoadingStage::TriggerProgress_3List(1.0f, "lists"); },
       3,
       "25%",
       0.25f,
       {1, 2}},
      {"download at 50 % is drawn directly and sends nothing",
       [] { LoadingStage::UpdateProgress_DownZips(0.5f, "download"); },
       2,
       "52%",
       0.525f,
       {}},
      {"download overshoot stays at the full bar",
       [] { LoadingStage::UpdateProgress_DownZips(1.5f, "download"); },
       1,
       "100%",
       1.0f,
       {}},
      {"extraction catches up on the stages the download passed",
       [] { LoadingStage::TriggerProgress_UnZips(0.5f); },
       3,
       "90%",
       0.9f,
       {1, 2, 3}},
      {"extraction at 0.96 fills the bar and sends every stage at once",
       [] { LoadingStage::TriggerProgress_UnZips(0.96f); }, 1, "", 1.0f, Range(1, 10)},
      {"nothing to update fills the bar and sends every stage",
       [] { LoadingStage::TriggerProgressMax_3List("nothing to update"); }, 1, "", 1.0f, Range(1, 10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Resets the static state and drops the panel of the previous case; in the first round there
    // is none to drop.
    LoadingStage::CloseProgress();
    StepFrames(1);  // the old panel goes at the end of the frame
    LoadingStage::DisplayLoading();
    ASSERT_NE(Mono(), nullptr);
    StepFrames(1);
    // Moves the log position past anything sent so far, so that the later call sees this case's
    // events alone.
    TakeSentStages();
    c.progress();
    StepFrames(c.frames);
    EXPECT_EQ(LoadingStage::progress->text(), c.percentText);
    EXPECT_FLOAT_EQ(LoadingStage::slider->value(), c.bar);
    EXPECT_EQ(TakeSentStages(), c.sent);
    // The field holds the next stage to send: after stages 1 and 2 it is 3, and after all ten it
    // is 11.
    EXPECT_EQ(Mono()->stage, 1 + static_cast<int>(c.sent.size()));
    EXPECT_TRUE(Shown(LoadingStage::update));
    EXPECT_FALSE(Shown(LoadingStage::check));
  }
}

// What the update's sink makes of the download's reports: the bar and its text, the values Lua
// reads from UpdateManager, and the download phase of the progress record.
TEST_F(LoadingStageTest, TheDownloadSinkFeedsTheBarTheManagerAndTheProgressRecord) {
  zvtest::MakeNoticeLayer();
  LoadingStage::DisplayLoading();
  StepFrames(1);
  LoadingProgressSink sink;
  // Starts the record with the total bytes and the number of archives; the done counts begin at
  // zero.
  sink.OnDownloadBegin(5000, 3);
  EXPECT_EQ(UpdateProgress::phase(), UpdatePhase::Download);
  EXPECT_EQ(UpdateProgress::totalBytes(), 5000);
  EXPECT_EQ(UpdateProgress::totalItems(), 3);
  EXPECT_EQ(UpdateProgress::doneBytes(), 0);

  // Bytes, progress and finished archives are reported separately. The bytes go to the record, the
  // fraction and text to the bar and the manager, and each written archive adds one done item.
  sink.OnDownloadBytes(2500);
  sink.OnDownloadProgress(0.5f, "2.5M/5.0M");
  sink.OnArchiveWritten();
  sink.OnArchiveWritten();
  EXPECT_EQ(UpdateProgress::doneBytes(), 2500);
  EXPECT_EQ(UpdateProgress::doneItems(), 2);
  EXPECT_EQ(LoadingStage::state(), LoadingState::Progress);
  EXPECT_EQ(LoadingStage::progress->text(), "52%");
  EXPECT_FLOAT_EQ(LoadingStage::slider->value(), 0.525f);
  // The manager keeps the download's own fraction, 0.5, while the bar shows its place in the whole
  // update, 0.525.
  EXPECT_FLOAT_EQ(UpdateManager::Instance().percent, 0.5f);
  EXPECT_EQ(UpdateManager::Instance().description, "2.5M/5.0M");
}

TEST_F(LoadingStageTest, EventsCarryTheStageCodeOfTheTemplateInKeyOrder) {
  zvtest::MakeNoticeLayer();
  LoadingStage::DisplayLoading();
  StepFrames(1);
  // A full bar sends all ten stages in the single frame stepped below.
  LoadingStage::TriggerProgressMax_3List("done");
  StepFrames(1);
  // The codes come from the panel's template, and stage n uses entry n - 1. The size check guards
  // the indexing in the loop.
  const std::vector<std::string> codes = Mono()->customList;
  ASSERT_EQ(codes.size(), 10u);
  std::vector<std::string> sent;
  for (const auto& text : log->Texts())
    if (auto at = text.find(kSentPrefix); at != std::string::npos)
      sent.push_back(text.substr(at + std::strlen(kSentPrefix)));
  ASSERT_EQ(sent.size(), 10u);
  for (int stage = 1; stage <= 10; ++stage) {
    // The event is compared as raw text, so a changed key order fails here even though the JSON
    // would mean the same.
    EXPECT_EQ(sent[stage - 1], "{\"eventType\":\"af_loading_" + std::to_string(stage) + "\",\"_custom_data\":\"" +
                                   codes[stage - 1] + "\"}");
    EXPECT_EQ(codes[stage - 1].size(), 6u);
  }
  // Once every stage is out, more progress sends nothing again.
  TakeSentStages();
  // The stage already stands past ten, so another full bar finds nothing left to send.
  LoadingStage::TriggerProgress_UnZips(1.0f);
  StepFrames(2);
  EXPECT_TRUE(TakeSentStages().empty());
}

TEST_F(LoadingStageTest, AFailingSdkCallLosesOnlyThatEvent) {
  zvtest::WriteFile(package() / SdkStandIn::FileName, R"({"SendAppFlyEvent": {"error": "attribution is down"}})");
  bridge->SetSdk(SdkStandIn::LoadFile((package() / SdkStandIn::FileName).string()));
  zvtest::MakeNoticeLayer();
  LoadingStage::DisplayLoading();
  StepFrames(1);
  LoadingStage::TriggerProgressMax_3List("done");
  StepFrames(1);
  int attempts = 0;
  int failures = 0;
  for (const auto& text : log->Texts()) {
    // The comparison adds 1 for a text that has the prefix and 0 otherwise.
    attempts += text.find(kSentPrefix) != std::string::npos;
    if (text.find("attribution is down") == std::string::npos) continue;
    ++failures;
    // rfind with position 0 matches at the start alone, so this asks whether the text begins with
    // the component's own message. That shows the component caught the error itself and could go
    // on to the next stage.
    EXPECT_EQ(text.rfind("LoadingMono: SendAppFlyEvent failed", 0), 0u)
        << "the failure escaped the frame hook: " << text;
  }
  EXPECT_EQ(attempts, 10);
  EXPECT_EQ(failures, 10);
  // Failed stages count as sent: the stage moves on to 11, and the ten attempts above show that
  // none was repeated.
  EXPECT_EQ(Mono()->stage, 11);
  EXPECT_EQ(LoadingStage::slider->value(), 1.0f);
}

TEST_F(LoadingStageTest, DisplayLoadingBuildsThePanelOnceUnderTheNoticeLayer) {
  SceneObject* layer = zvtest::MakeNoticeLayer();
  // The splash background of the first scene.
  SceneObject::Create("Image", SceneObject::Create("Canvas"))
      ->AddComponent<engine::Image>()
      ->SetSpriteName("splash_bg");
  // Both parts are set before the panel is built, because DisplayLoading fills in the version
  // text, joined with an underscore.
  AppConst::Version = "1.4.2";
  AppConst::VersionFlag = "beta";

  LoadingStage::DisplayLoading();
  SceneObject* panel = LoadingStage::panel.Get();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->parent(), layer);
  EXPECT_EQ(panel->GetName(), "LoadingPanel");
  EXPECT_EQ(panel->transform().GetLocalPosition(), engine::Vector3(0, 0, 0));
  EXPECT_EQ(panel->transform().GetLocalScale(), engine::Vector3(1, 1, 1));
  // The panel takes over the sprite of the splash image in the scene, so the background stays the
  // same when the panel covers it.
  EXPECT_EQ(panel->transform().Find("BG")->sceneObject()->GetComponent<engine::Image>()->spriteName(), "splash_bg");
  EXPECT_EQ(LoadingStage::version->text(), "1.4.2_beta");
  EXPECT_TRUE(LoadingStage::version->sceneObject()->activeSelf());
  // A reference converts to false when its part was not found in the template.
  for (bool found : {bool(LoadingStage::slider), bool(LoadingStage::progress), bool(LoadingStage::tag),
                     bool(LoadingStage::size), bool(LoadingStage::decompressText), bool(LoadingStage::installBtn)})
    EXPECT_TRUE(found);
  EXPECT_EQ(LoadingStage::state(), LoadingState::Check);
  EXPECT_TRUE(Shown(LoadingStage::check));
  EXPECT_FALSE(Shown(LoadingStage::update) || Shown(LoadingStage::decompress) || Shown(LoadingStage::install));
  EXPECT_TRUE(log->Contains("LoadingStage.DisplayLoading()"));

  LoadingStage::SetVersionVisible(false);
  EXPECT_FALSE(LoadingStage::version->sceneObject()->activeSelf());
  // A second call must keep the panel: the same object is still referenced, and the layer's child
  // count would reveal a second one.
  LoadingStage::DisplayLoading();
  EXPECT_EQ(LoadingStage::panel.Get(), panel);
  EXPECT_EQ(layer->transform().childCount(), 1);
}

TEST_F(LoadingStageTest, TheVersionTextIsHiddenWhereVersionsAreNotShown) {
  zvtest::MakeNoticeLayer();
  // The flag and the platform are both set before DisplayLoading, which decides there whether the
  // version is visible.
  AppConst::ZvGPRM = true;
  engine::Application::SetPlatform(engine::RuntimePlatform::IPhonePlayer);
  LoadingStage::DisplayLoading();
  // Makes sure the text was found, so that the check below is about hiding and not about a missing
  // part.
  ASSERT_TRUE(LoadingStage::version);
  EXPECT_FALSE(LoadingStage::version->sceneObject()->activeSelf());
}

TEST_F(LoadingStageTest, EachStateShowsItsPartOfThePanel) {
  zvtest::MakeNoticeLayer();
  // The click on the install button further down goes through the current event system, so one has
  // to exist.
  SceneObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
  LoadingStage::DisplayLoading();
  StepFrames(1);

  LoadingStage::TriggerProgress_3List(0.4f, "lists");
  // Leftover texts that InitProgress_UnZips is expected to clear.
  LoadingStage::tag->SetText("old tag");
  LoadingStage::size->SetText("3 MB");
  LoadingStage::decompressText->SetText("old");
  LoadingStage::UpdateProgress_DownZips(0.2f, "download");
  EXPECT_EQ(LoadingStage::state(), LoadingState::Progress);
  // The list phase ran just before; the direct download update leaves this flag off.
  EXPECT_FALSE(LoadingStage::AllowProgress);
  // 0.25 + 0.55 * 0.2 = 0.36.
  EXPECT_EQ(LoadingStage::progress->text(), "36%");

  LoadingStage::InitProgress_UnZips();
  EXPECT_EQ(LoadingStage::state(), LoadingState::Decompress);
  // The decompress state reuses the update part; the part named decompress stays hidden.
  EXPECT_TRUE(Shown(LoadingStage::update));
  EXPECT_FALSE(Shown(LoadingStage::check) || Shown(LoadingStage::install) || Shown(LoadingStage::decompress));
  EXPECT_EQ(LoadingStage::tag->text(), "");
  EXPECT_EQ(LoadingStage::size->text(), "");
  EXPECT_EQ(LoadingStage::decompressText->text(), "");

  int installs = 0;
  LoadingStage::UpdateInstall([&installs] { ++installs; });
  EXPECT_EQ(LoadingStage::state(), LoadingState::Install);
  EXPECT_TRUE(Shown(LoadingStage::install));
  EXPECT_FALSE(Shown(LoadingStage::check) || Shown(LoadingStage::update) || Shown(LoadingStage::decompress));
  // A person's click on the install button.
  EXPECT_EQ(engine::EventSystem::Current()->Click(LoadingStage::installBtn->sceneObject()),
            LoadingStage::installBtn->sceneObject());
  // One click runs the callback given to UpdateInstall exactly once.
  EXPECT_EQ(installs, 1);
  EXPECT_TRUE(log->Contains("LoadingStage.UpdateInstall() 开始安装apk"));
}

TEST_F(LoadingStageTest, CloseProgressDestroysThePanelAndTheNextOneStartsAtStageOne) {
  zvtest::MakeNoticeLayer();
  LoadingStage::DisplayLoading();
  StepFrames(1);
  LoadingStage::TriggerProgress_3List(1.0f, "lists");
  StepFrames(2);
  EXPECT_EQ(TakeSentStages(), (std::vector<int>{1, 2}));

  // Copies of the references are kept because CloseProgress clears the static ones, and the test
  // still has to see the objects themselves go.
  engine::Ref<SceneObject> old = LoadingStage::panel;
  engine::Ref<engine::Slider> oldSlider = LoadingStage::slider;
  LoadingStage::CloseProgress();
  EXPECT_EQ(LoadingStage::state(), LoadingState::None);
  EXPECT_FALSE(LoadingStage::AllowProgress);
  // The static references are empty at once, while the objects are checked after the next frame.
  EXPECT_FALSE(LoadingStage::panel || LoadingStage::slider || LoadingStage::check || LoadingStage::installBtn);
  StepFrames(1);
  EXPECT_FALSE(old);
  EXPECT_FALSE(oldSlider);
  // Calls without a panel do nothing.
  LoadingStage::UpdateProgress_DownZips(0.5f, "download");
  LoadingStage::InitProgress_UnZips();
  LoadingStage::UpdateInstall([] {});
  LoadingStage::SetVersionVisible(true);
  EXPECT_EQ(LoadingStage::state(), LoadingState::None);

  LoadingStage::DisplayLoading();
  ASSERT_TRUE(LoadingStage::panel);
  // The counter lives in the panel's component, so a new panel starts over although the old one
  // had already sent stages 1 and 2.
  EXPECT_EQ(Mono()->stage, 1);
  StepFrames(1);
  LoadingStage::TriggerProgress_3List(0.5f, "lists");
  StepFrames(1);
  EXPECT_EQ(TakeSentStages(), (std::vector<int>{1}));
}

TEST_F(LoadingStageTest, WithoutTheNoticeLayerThereIsNoPanel) {
  LoadingStage::DisplayLoading();
  EXPECT_FALSE(LoadingStage::panel);
  // The state changes to Check even though no panel could be built, so the state alone doesn't
  // tell that a panel exists.
  EXPECT_EQ(LoadingStage::state(), LoadingState::Check);
  // Without a panel there is no component to send events, so even a full bar sends none.
  LoadingStage::TriggerProgressMax_3List("done");
  StepFrames(1);
  EXPECT_TRUE(TakeSentStages().empty());
  // Once the layer exists the panel is built.
  zvtest::MakeNoticeLayer();
  // The earlier call without a layer doesn't block this one, so DisplayLoading can simply be
  // called again.
  LoadingStage::DisplayLoading();
  EXPECT_TRUE(LoadingStage::panel);
}

TEST(LoadingPercent, WholePartOfTheBar) {
  struct Case {
    float value;
    const char* text;
  };
  // The percentage is cut, not rounded: 0.999 shows 99% and 0.525 shows 52%. The value 0.7f is
  // stored slightly below 0.7, so cutting its exact product would give 69; the case holds the text
  // at 70%.
  for (const Case& c : {Case{0.0f, "0%"}, Case{0.125f, "12%"}, Case{0.525f, "52%"}, Case{0.8f, "80%"},
                        Case{0.7f, "70%"}, Case{0.999f, "99%"}, Case{1.0f, "100%"}}) {
    EXPECT_EQ(LoadingStage::PercentText(c.value), c.text) << c.value;
  }
}

}  // namespace

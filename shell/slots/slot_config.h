#pragma once
// The description of a slot machine as the slot scripts read it: the machine's boards, their
// reels and symbols, the effects and the pop-up windows. Records with reference semantics for
// the scripts (symbols, effects, pop-ups) are held through std::shared_ptr; the machine, boards
// and reels are components on the machine's scene objects. The reels derive their geometry
// (symbol positions, reverse and free-fall positions) from their child symbol objects.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/sprite.h"
#include "engine/core/ref.h"
#include "engine/scene/component.h"
#include "engine/scene/math.h"
#include "engine/ui/color.h"
#include "engine/ui/vector2.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

namespace Slots {

enum class SymbolType : int32_t { Normal = 0, Wild = 1, Scatter = 2, Bonus = 3, Jackpot = 4, Custom1 = 5 };
enum class JackpotType : int32_t {
  None = 0,
  Normal = 1,
  Number = 2,
  Mini = 3,
  Minor = 4,
  Major = 5,
  Grand = 6,
  Super = 7
};
enum class SymbolEffectType : int32_t {
  LowAnimation = 0,
  HighAnimation = 1,
  WinLine = 2,
  BlinkAnimation = 3,
  FeatureAnimation = 4,
  TriggerAnimation = 5
};
enum class CelebrationDurationType : int32_t { Small = 0, Mid = 1, Big = 2, Grand = 3, Super = 4 };
enum class EffectType : int32_t { SkelAnim = 0, Particle = 1, Prefab = 2, Video = 3 };
enum class EffectLayer : int32_t {
  BackgroundLayer = 0,
  NormalLayer = 1,
  InfoLayer = 2,
  TipLayer = 3,
  TopLayer = 4,
  ParentLayer = 5,
  LowerBoardLayer = 6,
  BoardFirstSiblingLayer = 7,
  BoardLastSiblingLayer = 8,
  UpperBoardLayer = 9,
  ParentLayerFirstSibling = 10,
  MachineFooterLayer = 11,
  MachineLowerUILowerLayer = 12,
  MachineLowerUIUpperLayer = 13,
  MachineHeaderLayer = 14,
  MachineUpperUILowerLayer = 15,
  MachineUpperUIUpperLayer = 16,
  AboveAllBoardLayer = 17
};
enum class UILayer : int32_t {
  BackgroundLayer = 0,
  NormalLayer = 1,
  InfoLayer = 2,
  TipLayer = 3,
  TopLayer = 4,
  MachineFooterLayer = 11,
  MachineLowerUILowerLayer = 12,
  MachineLowerUIUpperLayer = 13,
  MachineHeaderLayer = 14,
  MachineUpperUILowerLayer = 15,
  MachineUpperUIUpperLayer = 16
};
enum class PopUpUIType : int32_t { Confirm = 0, Tip = 1, SkipRoll = 2 };
enum class SlotReelSymbolGenerationStrategy : int32_t { FromStrips = 0, RandomSingleStrip = 1, RandomSymbols = 2 };

// The enumerations' value names in order of value, for text fields and Lua tables; UILayer skips
// 5 to 10.
const std::vector<std::pair<const char*, int>>& EffectLayerNames();
const std::vector<std::pair<const char*, int>>& EffectTypeNames();
const std::vector<std::pair<const char*, int>>& UILayerNames();
const std::vector<std::pair<const char*, int>>& PopUpTypeNames();
// The value named `name` in `names`; false (and `out` untouched) for an unknown name.
bool ParseEnumName(const std::vector<std::pair<const char*, int>>& names, const std::string& name, int& out);

struct AdditionalEffectConfig {
  engine::Ref<engine::TemplateAsset> Prefab;
  std::string PrefabPath;
  EffectType Type = EffectType::SkelAnim;
  EffectLayer Layer = EffectLayer::BackgroundLayer;
  float Duration = 0.0f;
  int32_t InstanceCount = 0;
  bool AutoDestroy = true;

  std::shared_ptr<AdditionalEffectConfig> Copy() const;
};

struct EffectConfig {
  engine::Ref<engine::TemplateAsset> Prefab;
  engine::Ref<engine::VideoClip> VideoClip;
  std::string PrefabPath;
  std::string VideoClipPath;
  uint32_t ClipWidth = 0;
  uint32_t ClipHeight = 0;
  EffectType Type = EffectType::SkelAnim;
  EffectLayer Layer = EffectLayer::BackgroundLayer;
  float Duration = 2.0f;
  int32_t InstanceCount = 2;
  bool AutoDestroy = true;
  bool HideSymbol = true;
  bool HideSubText1 = false;
  bool HideSubImage1 = false;
  bool EnableAdditionalEffect = false;
  // Never null: a null assignment keeps the record.
  std::shared_ptr<AdditionalEffectConfig> AdditionalEffect = std::make_shared<AdditionalEffectConfig>();
  bool IsSeparate = false;

  // A new record with the presentation fields and a deep copy of the additional effect; the video
  // fields and IsSeparate keep their defaults.
  std::shared_ptr<EffectConfig> Copy() const;
};

struct SlotSprite {
  engine::Ref<engine::Sprite> sprite;
  engine::Vector2 sizeDelta;
};

struct BigWildEffectConfig {
  int32_t symbolID = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<std::shared_ptr<SlotSprite>> replaceSprites;
  std::shared_ptr<EffectConfig> transitionEffect = std::make_shared<EffectConfig>();
  std::shared_ptr<EffectConfig> wildEffect = std::make_shared<EffectConfig>();
};

struct SuperStackEffectConfig {
  int32_t symbolID = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::shared_ptr<EffectConfig> transitionEffect = std::make_shared<EffectConfig>();
  std::shared_ptr<EffectConfig> mainEffect = std::make_shared<EffectConfig>();
  std::shared_ptr<EffectConfig> staticEffect = std::make_shared<EffectConfig>();
  bool playMainEffectWithTransition = false;

  std::shared_ptr<SuperStackEffectConfig> Copy() const;
};

struct PopUpUIConfig {
  engine::Ref<engine::TemplateAsset> Prefab;
  std::string PrefabPath;
  PopUpUIType Type = PopUpUIType::Confirm;
  UILayer Layer = UILayer::MachineLowerUIUpperLayer;
  float Duration = 1.0f;
};

struct PreloadObjConfig {
  engine::Ref<engine::TemplateAsset> PreloadPrefab;
  int32_t InstanceCount = 0;
  std::string PrefabPath;
};

struct Symbol {
  Symbol() { symbolEffects.reserve(6); }

  int32_t symbolID = 0;
  int32_t priority = 0;
  engine::Ref<engine::TemplateAsset> prefab;
  engine::Ref<engine::Sprite> imageSprite;
  engine::Vector2 imageSizeDelta;
  engine::Ref<engine::Sprite> subImage1Sprite;
  engine::Vector2 subImage1SizeDelta;
  bool subImage1Enabled = false;
  SymbolType type = SymbolType::Normal;
  JackpotType jackpotType = JackpotType::None;
  float jackpotMultiple = 0.0f;
  // One per SymbolEffectType, in the enumeration's order.
  std::vector<std::shared_ptr<EffectConfig>> symbolEffects;
  bool maskEnabled = false;
  bool isLong = false;
  int32_t width = 1;
  int32_t height = 4;
  std::string freeFallWinAudioId;
  int32_t freeFallWinAudioPriority = 1;
  std::string freeFallExplodeAudioId;
  int32_t freeFallExplodeAudioPriority = 1;
};

// One reel: its children are the reel's symbol objects, top to bottom as authored.
class SlotReelConfig : public engine::Component {
 public:
  int32_t ID = 0, RowIndex = 0, ColumnIndex = 0, GroupID = 0;
  int32_t ReelSize = 0, ReelTopExtendingSize = 0, ReelBottomExtendingSize = 0;
  int32_t StripIndexStart = 0;

  std::vector<engine::Ref<engine::SceneObject>> Symbols;
  std::vector<engine::Vector3> SymbolLocalPositions;
  // Empty when ReverseEnabled is off (the scripts read nil).
  std::vector<engine::Vector3> SymbolLocalPositionsReverse;
  float SymbolSizePlusMargin = 0.0f;

  bool FreeFallMode = false, JustFallingNotBouncing = false, NoMaskFreeFall = false, TwoTimesFreeFall = false,
       EnableFreeFallEndPositions = false, MixMode = false, ReverseEnabled = false, ConcelNormalBounc = false,
       EnableFreeFallEndLocalPositions = false;
  float ExtraHeight = 0.0f, ExtraDownOffset = 0.0f;
  float RotateTimeWhenStoppingNormal = 0.0f, StoppingNextReelDelayNormal = 0.0f, StoppingNextReelDelayMix = 0.0f,
        StoppingNextReelDelayPredict = 0.0f, StoppingNextReelDelayEnd = 0.0f;
  int32_t StopOffset = 0;
  float UnitSize = 0.0f;
  float FreeFallSpacingUnits = 0.0f, FreeFallAccelerationUnits = 0.0f, FreeFallBouncingSpeedUnits = 0.0f,
        FreeFallBouncingHeightUnits = 0.0f, FreeFallFixedDistanceToReelBottomUnits = 0.0f;
  float FreeFallSpacing = 0.0f, FreeFallAcceleration = 0.0f, FreeFallBouncingSpeed = 0.0f,
        FreeFallBouncingHeight = 0.0f, FreeFallFixedDistanceToReelBottom = 0.0f;
  float FreeFallBouncingHoldTime = 0.0f, EndFallSymbolSpanTime = 0.0f, FreeFallSymbolSpanTime = 0.0f;
  std::vector<engine::Vector3> FreeFallLocalPositions;
  std::vector<engine::Vector3> FreeFallEndLocalPositions;

  // Derives the geometry from the first `count` children. False, with an error logged and the
  // derived arrays left empty, when the children cannot carry it (fewer than two, or fewer than
  // `count`, or an index the reverse or mix layout needs falls outside them).
  bool Init(int32_t id, int32_t count);

  void ApplyFields(const nlohmann::json& fields) override;
  void ClearDerived();
};

class HoldReelConfig : public engine::Component {
 public:
  int32_t ID = 0, RowIndex = 0, ColumnIndex = 0;
  std::vector<engine::Ref<engine::SceneObject>> Symbols;
  bool bReverse = false;

  // The first `count` children, last first when bReverse; fewer when the reel has fewer.
  void Init(int32_t id, int32_t count);
  void ApplyFields(const nlohmann::json& fields) override;
};

struct SlotReelGroupConfig {
  std::vector<engine::Ref<SlotReelConfig>> ReelConfigs;
  float StoppingNextReelGroupDelay = 0.0f;
  float RotateTimeWhenStopping = 0.0f;

  void AddReelConfig(SlotReelConfig* reel) { ReelConfigs.emplace_back(reel); }
};

class SlotBoardConfig : public engine::Component {
 public:
  SlotBoardConfig();

  // Symbols
  std::vector<std::shared_ptr<Symbol>> Symbols;
  std::vector<SymbolType> SymbolTypeDisplayPriorities;
  bool EnableSortingSymbols = false;
  std::string SymbolNames;
  engine::Color MaskColor;
  bool MaskEnabled = false;
  // Holding
  std::vector<SymbolType> HoldingSymbolTypes;
  bool EnableHoldingReels = false;
  bool EnableHoldSymbol = false;
  engine::Ref<engine::SceneObject> HoldSymbolParent;
  std::vector<engine::Ref<HoldReelConfig>> HoldReelConfigs;
  // Layout
  engine::Ref<engine::SceneObject> Parent;
  std::vector<engine::Ref<SlotReelConfig>> ReelConfigs;
  int32_t RowCount = 0, ColumnCount = 0;
  engine::Ref<engine::SceneObject> RuntimeSymbolsParent;
  bool EnableRuntimeReparent = false;
  std::vector<engine::Ref<SlotBoardConfig>> ChildBoardConfigList;
  // Reel groups
  bool ReelGroupsEnabled = false;
  std::vector<std::shared_ptr<SlotReelGroupConfig>> ReelGroupConfigs;
  int32_t GroupSize = 0;
  std::vector<float> RotateTimeWhenStoppingList, StoppingNextReelGroupDelayList;
  // Stopping
  float StoppingFirstActiveReelDelayNormal = 0.0f;
  float StoppingFirstActiveReelDelayPredict = 0.68f;
  float MinimumSpinDuration = 0.0f;
  // Generation
  SlotReelSymbolGenerationStrategy SymbolGenerationStrategy = SlotReelSymbolGenerationStrategy::FromStrips;
  // Free fall
  bool FreeFallMode = false, DelayFirstFreeFall = false, EnableFreeFallEndPositions = false, MixMode = false;
  float StoppingNextReelDelayFirstFall = 0.0f, StoppingNextReelDelaySecondFall = 0.0f, BeforeFreeFall1WaitTime = 0.0f,
        BeforeFreeFall2WaitTime = 0.0f;
  float EndFallSpeed = 0.0f, EndFallSpeedUnits = 0.0f;
  // Spin motion
  float DampingHeight = 0.0f, DampingHeightUnits = 0.0f, DampingSpeed = 500.0f, DampingSpeedUnits = 0.0f,
        BouncingSpeed = 500.0f, BouncingSpeedUnits = 0.0f, AccelerationSpeed = 1.0f, DampingHeightFast = 0.0f,
        DampingHeightFastUnits = 0.0f, DampingSpeedFast = 500.0f, DampingSpeedFastUnits = 0.0f,
        BouncingSpeedFast = 500.0f, BouncingSpeedFastUnits = 0.0f, Acceleration = 3000.0f, AccelerationUnits = 0.0f,
        SpeedMax = 2000.0f, SpeedMaxUnits = 0.0f, SpeedBegin = 2000.0f, SpeedBeginUnits = 0.0f, MixSpeedBegin = 2000.0f,
        MixSpeedBeginUnits = 0.0f, BottomHoldTime = 1.0f / 60.0f;
  float UnitSize = -1.0f;
  // Wins
  float WinLineDuration = 2.0f;
  float AutoSpinDefaultDelay = 0.7f;
  std::string PayLine;
  // One duration per CelebrationDurationType.
  std::vector<float> CelebrationDurationMap = std::vector<float>(5, 0.0f);
  bool EnableWinLineRewardTogether = false;
  bool PauseMusicWhenPlayWinSound = true;
  // Special symbols
  std::vector<std::shared_ptr<BigWildEffectConfig>> BigWildEffectConfigs;
  bool EnableBigWild = false;
  std::vector<std::shared_ptr<SuperStackEffectConfig>> SuperStackEffectConfigs;
  bool EnableSuperStack = false;
  // Layers
  engine::Ref<engine::SceneObject> LowerBoardLayerObj, BoardFirstSiblingLayerObj, BoardLastSiblingLayerObj,
      UpperBoardLayerObj, AboveAllBoardLayerObj;
  bool BoardFadeIn = false, BoardFadeOut = false;
  // Preshow
  float PreshowThreshold = 3.0f;
  bool EnablePreshow = false;

  bool IsPreshowEnabled() const { return EnablePreshow; }

  // Fills the reel's symbols from its children; false, with "Symbols count is {0}, expecting
  // count is {1}." logged and no symbols kept, when the child count does not match the reel's
  // visible and hidden sizes outside free-fall mode.
  bool FillSymbolsForReel(SlotReelConfig* reel, int32_t id);
  bool FillSymbolsForHoldReel(HoldReelConfig* reel, int32_t id);
  // Authoring-tool steps: nothing to do in the player.
  bool FillBoardSymbols() { return true; }

  // Fields: the scalar fields by name, enumerations as their value names; unknown value names
  // are rejected with an error naming the field.
  void ApplyFields(const nlohmann::json& fields) override;
  // The reels among this board's children, collected into ReelConfigs in child order, each
  // filled with its index as id; the number of reels that filled.
  int CollectReels();
};

using SlotBoardConfigDictionary = std::map<std::string, engine::Ref<SlotBoardConfig>>;
using MachineEffectsDictionary = std::map<std::string, std::shared_ptr<EffectConfig>>;
using PopUpUIConfigsDictionary = std::map<std::string, std::shared_ptr<PopUpUIConfig>>;
using PreloadObjConfigsDictionary = std::map<std::string, std::shared_ptr<PreloadObjConfig>>;

class SlotMachineConfig : public engine::Component {
 public:
  SlotBoardConfigDictionary SlotBoardConfigMap;
  MachineEffectsDictionary MachineEffectConfigsMap;
  PopUpUIConfigsDictionary PupUpUIConfigsMap;
  bool DebugMode = false;
  bool UseDebugStrip = true;

  // The board under `key`; null when absent or destroyed.
  SlotBoardConfig* GetBoard(const std::string& key) const;
  // Authoring-tool step: nothing to do in the player.
  bool FillBoardSymbols() { return true; }
  // Collects the boards among the scene object's descendants, keyed by their scene object's
  // name; the number of boards found.
  int CollectBoards();
  // Fields: "effects" and "popups" objects of records by key; an unknown effect type or layer
  // name rejects the component with an error naming it.
  void ApplyFields(const nlohmann::json& fields) override;
};

}  // namespace Slots

// Asset-path helpers of the slot scripts.
class SlotGameUtility {
 public:
  // From the first "Slot/" to the end of that line; "" with "AssetPath error:{0}" logged when
  // the path has none.
  static std::string SimplifyAssetPath(const std::string& assetPath);
};

/*
 * Turns JSON fields and the scene hierarchy into the settings of a slot machine. The ApplyFields
 * methods store plain values on the components, CollectBoards indexes boards by name, and
 * CollectReels hands each reel to FillSymbolsForReel, which checks the child count and calls
 * SlotReelConfig::Init to derive the symbol positions. Reel sizes, mode flags and UnitSize must
 * therefore be in place before the reels are collected. Enumerations are read through the name
 * tables below, and an unknown name throws, whereas an unusable reel layout is logged and reported
 * through the return value.
 */
#include "slots/slot_config.h"

#include <regex>

#include "diag/log.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/field_reader.h"
#include "engine/ui/rect_transform.h"

namespace Slots {

using std::string;

namespace {

// The numbers must equal the EffectLayer values in the header, because ReadEnum casts them to the
// enumeration without a further check.
const std::vector<std::pair<const char*, int>> kEffectLayers = {{"BackgroundLayer", 0},
                                                                {"NormalLayer", 1},
                                                                {"InfoLayer", 2},
                                                                {"TipLayer", 3},
                                                                {"TopLayer", 4},
                                                                {"ParentLayer", 5},
                                                                {"LowerBoardLayer", 6},
                                                                {"BoardFirstSiblingLayer", 7},
                                                                {"BoardLastSiblingLayer", 8},
                                                                {"UpperBoardLayer", 9},
                                                                {"ParentLayerFirstSibling", 10},
                                                                {"MachineFooterLayer", 11},
                                                                {"MachineLowerUILowerLayer", 12},
                                                                {"MachineLowerUIUpperLayer", 13},
                                                                {"MachineHeaderLayer", 14},
                                                                {"MachineUpperUILowerLayer", 15},
                                                                {"MachineUpperUIUpperLayer", 16},
                                                                {"AboveAllBoardLayer", 17}};
const std::vector<std::pair<const char*, int>> kEffectTypes = {
    {"SkelAnim", 0}, {"Particle", 1}, {"Prefab", 2}, {"Video", 3}};
const std::vector<std::pair<const char*, int>> kPopUpTypes = {{"Confirm", 0}, {"Tip", 1}, {"SkipRoll", 2}};
// Narrower than the effect table: "TipLayer" gives 3 in both, but "ParentLayer" is accepted for an
// effect and rejected for a pop-up.
const std::vector<std::pair<const char*, int>> kUILayers = {{"BackgroundLayer", 0},
                                                            {"NormalLayer", 1},
                                                            {"InfoLayer", 2},
                                                            {"TipLayer", 3},
                                                            {"TopLayer", 4},
                                                            {"MachineFooterLayer", 11},
                                                            {"MachineLowerUILowerLayer", 12},
                                                            {"MachineLowerUIUpperLayer", 13},
                                                            {"MachineHeaderLayer", 14},
                                                            {"MachineUpperUILowerLayer", 15},
                                                            {"MachineUpperUIUpperLayer", 16}};
const std::vector<std::pair<const char*, int>> kStrategies = {
    {"FromStrips", 0}, {"RandomSingleStrip", 1}, {"RandomSymbols", 2}};

// Reads an enumeration written by value name; throws std::invalid_argument (the template then
// rejects the component) for a name the enumeration lacks.
template <class E>
void ReadEnum(const nlohmann::json& fields, const char* key, const std::vector<std::pair<const char*, int>>& names,
              E& out) {
  auto it = fields.find(key);
  // An absent key is no error: the caller's default stays in place.
  if (it == fields.end()) return;
  int value = 0;
  // A value that is not a string is rejected like an unknown name, so the number 3 is not accepted
  // in place of "Video".
  if (!it->is_string() || !ParseEnumName(names, it->get<string>(), value))
    throw std::invalid_argument("\"" + string(key) + "\": unknown value " + it->dump());
  out = static_cast<E>(value);
}

// Starts from a default record and overwrites it field by field, so a key that is left out keeps
// the default from the header, such as a Type of SkelAnim. An unknown Type or Layer name throws
// out of here before the caller receives a record.
std::shared_ptr<EffectConfig> ReadEffect(const nlohmann::json& j) {
  auto effect = std::make_shared<EffectConfig>();
  engine::FieldReader f(j);
  f.Read("PrefabPath", effect->PrefabPath);
  f.Read("VideoClipPath", effect->VideoClipPath);
  f.Read("Duration", effect->Duration);
  f.Read("InstanceCount", effect->InstanceCount);
  f.Read("AutoDestroy", effect->AutoDestroy);
  f.Read("HideSymbol", effect->HideSymbol);
  f.Read("IsSeparate", effect->IsSeparate);
  ReadEnum(j, "Type", kEffectTypes, effect->Type);
  ReadEnum(j, "Layer", kEffectLayers, effect->Layer);
  return effect;
}

// Replaces the first occurrence of the mark only, and returns the text unchanged when the mark is
// absent. Calls are nested to fill several marks.
string Replace(string text, const string& mark, const string& value) {
  auto at = text.find(mark);
  if (at != string::npos) text.replace(at, mark.size(), value);
  return text;
}

// A child without a RectTransform counts as height 0, which makes the step between derived
// positions 0 as well.
float ChildHeight(engine::Transform* child) {
  auto* rect = child->sceneObject()->GetComponent<engine::RectTransform>();
  return rect != nullptr ? rect->rect().height : 0.0f;
}

}  // namespace

const std::vector<std::pair<const char*, int>>& EffectLayerNames() { return kEffectLayers; }
const std::vector<std::pair<const char*, int>>& EffectTypeNames() { return kEffectTypes; }
const std::vector<std::pair<const char*, int>>& UILayerNames() { return kUILayers; }
const std::vector<std::pair<const char*, int>>& PopUpTypeNames() { return kPopUpTypes; }

bool ParseEnumName(const std::vector<std::pair<const char*, int>>& names, const string& name, int& out) {
  for (const auto& [n, v] : names) {
    // Compares the characters, not the pointers, and is case-sensitive: "tiplayer" does not find
    // "TipLayer".
    if (name == n) {
      out = v;
      return true;
    }
  }
  return false;
}

std::shared_ptr<AdditionalEffectConfig> AdditionalEffectConfig::Copy() const {
  // Uses the copy constructor, so a field added to the struct is copied without a change here,
  // unlike in the two Copy methods below.
  return std::make_shared<AdditionalEffectConfig>(*this);
}

// Copies field by field, so a new field that copies should carry needs its own line here.
std::shared_ptr<EffectConfig> EffectConfig::Copy() const {
  auto copy = std::make_shared<EffectConfig>();
  copy->Prefab = Prefab;
  copy->PrefabPath = PrefabPath;
  copy->Type = Type;
  copy->Layer = Layer;
  copy->Duration = Duration;
  copy->InstanceCount = InstanceCount;
  copy->AutoDestroy = AutoDestroy;
  copy->HideSymbol = HideSymbol;
  copy->HideSubText1 = HideSubText1;
  copy->HideSubImage1 = HideSubImage1;
  copy->EnableAdditionalEffect = EnableAdditionalEffect;
  // When the source has no additional effect, the copy keeps the default record its member
  // initializer made, so the pointer is non-null either way.
  if (AdditionalEffect) copy->AdditionalEffect = AdditionalEffect->Copy();
  return copy;
}

std::shared_ptr<SuperStackEffectConfig> SuperStackEffectConfig::Copy() const {
  auto copy = std::make_shared<SuperStackEffectConfig>();
  copy->symbolID = symbolID;
  copy->width = width;
  copy->height = height;
  copy->playMainEffectWithTransition = playMainEffectWithTransition;
  // A missing effect becomes a default record instead of a null pointer. Present ones go through
  // EffectConfig::Copy, so the fields which that method leaves at their defaults are at their
  // defaults here too.
  auto deep = [](const std::shared_ptr<EffectConfig>& e) { return e ? e->Copy() : std::make_shared<EffectConfig>(); };
  copy->transitionEffect = deep(transitionEffect);
  copy->mainEffect = deep(mainEffect);
  copy->staticEffect = deep(staticEffect);
  return copy;
}

// Emptying the arrays lets Init append to them and be run again without doubling entries. The
// converted free-fall distances and speeds are not reset here; Init overwrites them when a falling
// mode is on.
void SlotReelConfig::ClearDerived() {
  Symbols.clear();
  SymbolLocalPositions.clear();
  SymbolLocalPositionsReverse.clear();
  FreeFallLocalPositions.clear();
  FreeFallEndLocalPositions.clear();
  SymbolSizePlusMargin = 0.0f;
}

// All layout checks come before the first append, so a failure leaves the arrays empty and not
// half filled. The ID is assigned before the checks and stays set even when they fail.
bool SlotReelConfig::Init(int32_t id, int32_t n) {
  ClearDerived();
  ID = id;
  engine::Transform& t = transform();
  const string where = "SlotReelConfig " + GetName() + ": ";
  // Two symbols are the minimum because the height is measured on child 1. The upper bound keeps
  // the GetChild calls below within the existing children.
  if (n < 2 || n > t.childCount()) {
    ZvFramework::LOG::Error(where + "needs at least 2 symbol objects and " + std::to_string(n) + " children, has " +
                            std::to_string(t.childCount()));
    return false;
  }
  // Index of the symbol where the reverse layout starts. With ReelSize 3 and one extra symbol at
  // each end, n is 5 and the index is 3 + 2 - 1 = 4, the last symbol. With two extra at the bottom
  // and one at the top, n is 6 and the index is also 6, so the reel is refused.
  const int reverseBase = ReelSize + 2 * ReelBottomExtendingSize - 1;
  if (ReverseEnabled && (reverseBase < 0 || reverseBase >= n)) {
    ZvFramework::LOG::Error(where + "the reverse layout needs symbol " + std::to_string(reverseBase) + " of " +
                            std::to_string(n));
    return false;
  }
  // Index of the symbol above which the mix layout stacks its falling symbols: 5 children with one
  // extra at each end give 3. FreeFallMode takes precedence over MixMode further down, so the
  // index is checked only when it will be used.
  const int mixBase = n - ReelTopExtendingSize - ReelBottomExtendingSize;
  if (!FreeFallMode && MixMode && (mixBase < 0 || mixBase >= n)) {
    ZvFramework::LOG::Error(where + "the mix layout needs symbol " + std::to_string(mixBase) + " of " +
                            std::to_string(n));
    return false;
  }

  // Records where the children stand at this moment, so Init has to run while they are at their
  // resting places and not in the middle of a spin.
  for (int i = 0; i < n; ++i) {
    engine::Transform* child = t.GetChild(i);
    Symbols.emplace_back(child->sceneObject());
    SymbolLocalPositions.push_back(child->GetLocalPosition());
  }
  SymbolSizePlusMargin = ChildHeight(t.GetChild(1));
  const float step = SymbolSizePlusMargin;

  if (ReverseEnabled) {
    // Steps downwards from the base symbol: with a base y of 400 and a step of 100, the entries
    // are 400, 300, 200 and so on.
    const engine::Vector3 b = SymbolLocalPositions[reverseBase];
    for (int i = 0; i < n; ++i) SymbolLocalPositionsReverse.emplace_back(b.x, b.y - step * i, b.z);
  }

  // Has to run before fallFrom, which reads the converted FreeFallSpacing.
  auto convertUnits = [this] {
    FreeFallSpacing = FreeFallSpacingUnits * UnitSize;
    FreeFallAcceleration = FreeFallAccelerationUnits * UnitSize;
    FreeFallBouncingSpeed = FreeFallBouncingSpeedUnits * UnitSize;
    FreeFallBouncingHeight = FreeFallBouncingHeightUnits * UnitSize;
  };
  // Stacks the start positions upwards from the given symbol, the first one a full step above it.
  // With top.y 200, a step of 100, a spacing of 20 and no extra, the y values are 300, 420 and
  // 540.
  auto fallFrom = [this, n, step](const engine::Vector3& top, float extra) {
    for (int i = 0; i < n; ++i)
      FreeFallLocalPositions.emplace_back(top.x, top.y + step * (i + 1) + FreeFallSpacing * i + extra, top.z);
  };
  if (FreeFallMode) {
    convertUnits();
    // Free fall starts above the last symbol. ExtraHeight raises the whole stack equally and
    // applies only with NoMaskFreeFall.
    fallFrom(SymbolLocalPositions[n - 1], NoMaskFreeFall ? ExtraHeight : 0.0f);
    if (EnableFreeFallEndLocalPositions) {
      FreeFallFixedDistanceToReelBottom = UnitSize * FreeFallFixedDistanceToReelBottomUnits;
      const engine::Vector3 f = SymbolLocalPositions[0];
      for (int i = 0; i < n; ++i)
        FreeFallEndLocalPositions.emplace_back(f.x, f.y - FreeFallFixedDistanceToReelBottom - FreeFallSpacing * i, f.z);
    }
  } else if (MixMode) {
    convertUnits();
    fallFrom(SymbolLocalPositions[mixBase], 0.0f);
  }
  return true;
}

// Stores the inputs only. Positions already derived do not follow a later change of sizes, flags
// or UnitSize until Init runs again.
void SlotReelConfig::ApplyFields(const nlohmann::json& fields) {
  engine::FieldReader f(fields);
  f.Read("ID", ID);
  f.Read("RowIndex", RowIndex);
  f.Read("ColumnIndex", ColumnIndex);
  f.Read("GroupID", GroupID);
  f.Read("ReelSize", ReelSize);
  f.Read("ReelTopExtendingSize", ReelTopExtendingSize);
  f.Read("ReelBottomExtendingSize", ReelBottomExtendingSize);
  f.Read("StripIndexStart", StripIndexStart);
  f.Read("FreeFallMode", FreeFallMode);
  f.Read("NoMaskFreeFall", NoMaskFreeFall);
  f.Read("MixMode", MixMode);
  f.Read("ReverseEnabled", ReverseEnabled);
  f.Read("EnableFreeFallEndLocalPositions", EnableFreeFallEndLocalPositions);
  f.Read("ExtraHeight", ExtraHeight);
  f.Read("UnitSize", UnitSize);
  f.Read("FreeFallSpacingUnits", FreeFallSpacingUnits);
  f.Read("StopOffset", StopOffset);
}

void HoldReelConfig::Init(int32_t id, int32_t count) {
  ID = id;
  Symbols.clear();
  const int n = std::min<int>(count, transform().childCount());
  // Reversal happens within the first n children: with a count of 3 and 5 children, bReverse
  // yields children 2, 1, 0 and not 4, 3, 2.
  for (int i = 0; i < n; ++i) Symbols.emplace_back(transform().GetChild(bReverse ? n - 1 - i : i)->sceneObject());
}

void HoldReelConfig::ApplyFields(const nlohmann::json& fields) {
  engine::FieldReader f(fields);
  f.Read("ID", ID);
  f.Read("RowIndex", RowIndex);
  f.Read("ColumnIndex", ColumnIndex);
  f.Read("bReverse", bReverse);
}

SlotBoardConfig::SlotBoardConfig() = default;

// Clears the reel before comparing counts, since a mismatch returns without reaching Init and
// would otherwise leave the symbols of an earlier fill. With sizes 3, 1 and 1 the reel needs
// exactly 5 children; in free-fall mode any count goes on to the checks in Init.
bool SlotBoardConfig::FillSymbolsForReel(SlotReelConfig* reel, int32_t id) {
  if (reel == nullptr) {
    ZvFramework::LOG::Error("FillSymbolsForReel: no reel");
    return false;
  }
  const int n = reel->transform().childCount();
  const int expected = reel->ReelSize + reel->ReelTopExtendingSize + reel->ReelBottomExtendingSize;
  reel->ClearDerived();
  if (n != expected && !reel->FreeFallMode) {
    ZvFramework::LOG::Error(Replace(Replace("Symbols count is {0}, expecting count is {1}.", "{0}", std::to_string(n)),
                                    "{1}", std::to_string(expected)));
    return false;
  }
  return reel->Init(id, n);
}

// Reports success even for a null reel, which is simply skipped.
bool SlotBoardConfig::FillSymbolsForHoldReel(HoldReelConfig* reel, int32_t id) {
  if (reel != nullptr) reel->Init(id, reel->transform().childCount());
  return true;
}

int SlotBoardConfig::CollectReels() {
  ReelConfigs.clear();
  int filled = 0;
  for (int i = 0; i < transform().childCount(); ++i) {
    auto* reel = transform().GetChild(i)->sceneObject()->GetComponent<SlotReelConfig>();
    if (reel == nullptr) continue;
    // The id is the position in ReelConfigs, not the child index: for children reel, decoration,
    // reel the ids are 0 and 1. A reel that fails to fill still keeps its place in the list, so
    // the returned count can be smaller than the list.
    const int id = static_cast<int>(ReelConfigs.size());
    ReelConfigs.emplace_back(reel);
    if (FillSymbolsForReel(reel, id)) ++filled;
  }
  if (ReelConfigs.empty()) ZvFramework::LOG::Error("SlotBoardConfig " + GetName() + ": the board has no reels");
  return filled;
}

void SlotBoardConfig::ApplyFields(const nlohmann::json& fields) {
  engine::FieldReader f(fields);
  f.Read("RowCount", RowCount);
  f.Read("ColumnCount", ColumnCount);
  f.Read("SymbolNames", SymbolNames);
  f.Read("PayLine", PayLine);
  f.Read("WinLineDuration", WinLineDuration);
  f.Read("AutoSpinDefaultDelay", AutoSpinDefaultDelay);
  f.Read("MinimumSpinDuration", MinimumSpinDuration);
  f.Read("UnitSize", UnitSize);
  f.Read("FreeFallMode", FreeFallMode);
  f.Read("MixMode", MixMode);
  f.Read("EnablePreshow", EnablePreshow);
  f.Read("PreshowThreshold", PreshowThreshold);
  // Throws on an unknown name before the symbol list is touched, though the scalar fields above
  // have been read by then.
  ReadEnum(fields, "SymbolGenerationStrategy", kStrategies, SymbolGenerationStrategy);
  auto symbols = fields.find("Symbols");
  // A "Symbols" array replaces the whole list, and an empty one clears it. If the key is absent or
  // not an array, the present list stays.
  if (symbols != fields.end() && symbols->is_array()) {
    Symbols.clear();
    for (const auto& s : *symbols) {
      auto symbol = std::make_shared<Symbol>();
      engine::FieldReader sf(s);
      sf.Read("symbolID", symbol->symbolID);
      sf.Read("priority", symbol->priority);
      int type = 0;
      // The chosen index is cast to SymbolType, so the names must stay in the enumeration's order:
      // "Scatter" is 2. Without a valid choice the symbol remains Normal.
      if (sf.ReadChoice("type", {"Normal", "Wild", "Scatter", "Bonus", "Jackpot", "Custom1"}, type))
        symbol->type = static_cast<SymbolType>(type);
      Symbols.push_back(symbol);
    }
  }
}

SlotBoardConfig* SlotMachineConfig::GetBoard(const string& key) const {
  // Uses find and not operator[], so asking for an unknown key does not add an empty entry.
  auto it = SlotBoardConfigMap.find(key);
  return it != SlotBoardConfigMap.end() ? it->second.Get() : nullptr;
}

int SlotMachineConfig::CollectBoards() {
  int found = 0;
  for (SlotBoardConfig* board : sceneObject()->GetComponentsInChildren<SlotBoardConfig>(true)) {
    // Boards are added to the map without clearing it. If two boards share a name, the later one
    // takes the key while both are counted.
    SlotBoardConfigMap[board->GetName()] = board;
    ++found;
  }
  return found;
}

void SlotMachineConfig::ApplyFields(const nlohmann::json& fields) {
  engine::FieldReader f(fields);
  f.Read("DebugMode", DebugMode);
  f.Read("UseDebugStrip", UseDebugStrip);
  auto effects = fields.find("effects");
  if (effects != fields.end() && effects->is_object())
    for (const auto& [key, value] : effects->items()) MachineEffectConfigsMap[key] = ReadEffect(value);
  auto popups = fields.find("popups");
  if (popups != fields.end() && popups->is_object()) {
    for (const auto& [key, value] : popups->items()) {
      auto popup = std::make_shared<PopUpUIConfig>();
      engine::FieldReader pf(value);
      pf.Read("PrefabPath", popup->PrefabPath);
      pf.Read("Duration", popup->Duration);
      ReadEnum(value, "Type", kPopUpTypes, popup->Type);
      ReadEnum(value, "Layer", kUILayers, popup->Layer);
      // Stored only after both enumerations were read, so a rejected pop-up never enters the map.
      PupUpUIConfigsMap[key] = popup;
    }
  }
}

}  // namespace Slots

std::string SlotGameUtility::SimplifyAssetPath(const std::string& assetPath) {
  // Compiled once, on the first call. The pattern is not tied to a folder boundary:
  // "Assets/Slot/A/b.png" gives "Slot/A/b.png" and "BigSlot/b.png" gives "Slot/b.png", while
  // "Slots/b.png" does not match.
  static const std::regex kSlot("Slot/.*");
  std::smatch match;
  if (std::regex_search(assetPath, match, kSlot)) return match.str();
  ZvFramework::LOG::Error("AssetPath error:" + assetPath);
  return "";
}

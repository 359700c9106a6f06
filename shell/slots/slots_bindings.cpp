// The slot machine descriptions as the slot scripts see them.

#include "slots/slots_bindings.h"

#include "engine/scene/scene_object.h"
#include "lua/class_builder.h"
#include "slots/slot_config.h"
#include "slots/slot_window.h"

namespace Slots {

using engine::Ref;
using engine::SceneObject;
using engine::TemplateAsset;
using std::shared_ptr;
using std::string;
using std::vector;

namespace {

// Copies the objects that still exist into a new vector and leaves out the rest, so the result
// holds no null but can be shorter than refs. Positions then shift: {a, gone, c} becomes {a, c},
// and c moves from index 2 to index 1. An index into such a list must not be taken for an index
// into the stored one.
template <class T>
vector<T*> Live(const vector<Ref<T>>& refs) {
  vector<T*> out;
  for (const auto& r : refs)
    if (T* p = r.Get()) out.push_back(p);
  return out;
}
template <class T>
vector<Ref<T>> Refs(const vector<T*>& objects) {
  return vector<Ref<T>>(objects.begin(), objects.end());
}

// A weak object field as a property: nil once the object is gone.
template <class C, class T>
auto RefGet(Ref<T> C::*member) {
  return [member](C& c) { return (c.*member).Get(); };
}
template <class C, class T>
auto RefSet(Ref<T> C::*member) {
  // Writes this one member and nothing else. Where a class also has a path field, as
  // AdditionalEffectConfig has Prefab and PrefabPath, setting the object leaves the path as it
  // was.
  return [member](C& c, T* value) { c.*member = value; };
}
template <class C, class T>
auto ListGet(vector<Ref<T>> C::*member) {
  // Each read builds a new vector, so adding to it or removing from it does not reach the member.
  // To change the stored list a script has to assign a whole list back, which needs a property
  // that is also given ListSet.
  return [member](C& c) { return Live(c.*member); };
}
template <class C, class T>
auto ListSet(vector<Ref<T>> C::*member) {
  // Replaces the whole list. Reading a list, changing it and assigning it back also drops the
  // references whose objects were gone at the read, because Live had left them out.
  return [member](C& c, vector<T*> value) { c.*member = Refs(value); };
}

// An enumeration for the scripts; the tables the configuration reads its fields with are passed
// as they are.
template <class E>
void EnumValues(lua::Vm& vm, const char* qualified, const char* shortName,
                const std::vector<std::pair<const char*, int>>& values) {
  lua::Enum<E> e(vm, qualified, shortName);
  // The cast is unchecked, so a number that E does not declare would still be registered under its
  // name. The table alone ties the script's name to the C++ value: {"Scatter", 2} registers
  // Scatter as static_cast<SymbolType>(2).
  for (const auto& [name, value] : values) e.Value(name, static_cast<E>(value));
}

// The tables come from two places. Those written out here carry their numbers by hand, and the
// compiler does not compare them with the C++ enumerations, so a change there has to be made here
// as well. Those returned by functions, such as EffectTypeNames, are handed on unchanged: an entry
// added to one reaches the scripts with no edit here.
void BindEnums(lua::Vm& vm) {
  EnumValues<SymbolType>(vm, "Slots.SymbolType", "SymbolType",
                         {{"Normal", 0}, {"Wild", 1}, {"Scatter", 2}, {"Bonus", 3}, {"Jackpot", 4}, {"Custom1", 5}});
  // Names recur with other numbers from one enumeration to the next: Normal is 1 here and 0 in
  // SymbolType, Grand is 6 here and 3 in CelebrationDurationType. A number taken from one must not
  // be used for another.
  EnumValues<JackpotType>(
      vm, "Slots.JackpotType", "JackpotType",
      {{"None", 0}, {"Normal", 1}, {"Number", 2}, {"Mini", 3}, {"Minor", 4}, {"Major", 5}, {"Grand", 6}, {"Super", 7}});
  EnumValues<SymbolEffectType>(vm, "Slots.SymbolEffectType", "SymbolEffectType",
                               {{"LowAnimation", 0},
                                {"HighAnimation", 1},
                                {"WinLine", 2},
                                {"BlinkAnimation", 3},
                                {"FeatureAnimation", 4},
                                {"TriggerAnimation", 5}});
  EnumValues<CelebrationDurationType>(vm, "Slots.CelebrationDurationType", "CelebrationDurationType",
                                      {{"Small", 0}, {"Mid", 1}, {"Big", 2}, {"Grand", 3}, {"Super", 4}});
  EnumValues<EffectType>(vm, "Slots.EffectType", "EffectType", EffectTypeNames());
  EnumValues<EffectLayer>(vm, "Slots.EffectLayer", "EffectLayer", EffectLayerNames());
  EnumValues<UILayer>(vm, "Slots.UILayer", "UILayer", UILayerNames());
  EnumValues<PopUpUIType>(vm, "Slots.PopUpUIType", "PopUpUIType", PopUpTypeNames());
  EnumValues<SlotReelSymbolGenerationStrategy>(vm, "Slots.SlotReelSymbolGenerationStrategy",
                                               "SlotReelSymbolGenerationStrategy",
                                               {{"FromStrips", 0}, {"RandomSingleStrip", 1}, {"RandomSymbols", 2}});
}

// Members are exposed in two main ways. Plain values go through Field with a pointer to member;
// engine objects held as Ref go through Property with RefGet and RefSet, so that scripts receive
// the object itself and not the reference wrapper. A new Ref member needs the second form. The
// one-letter aliases are local to each function: B is BigWildEffectConfig here and SlotBoardConfig
// in BindBoard.
void BindEffects(lua::Vm& vm) {
  using A = AdditionalEffectConfig;
  lua::Class<A>(vm, "Slots.AdditionalEffectConfig", "AdditionalEffectConfig")
      .SharedConstructor<>()
      .Property("Prefab", RefGet(&A::Prefab), RefSet(&A::Prefab))
      .Field("PrefabPath", &A::PrefabPath)
      .Field("Type", &A::Type)
      .Field("Layer", &A::Layer)
      .Field("Duration", &A::Duration)
      .Field("InstanceCount", &A::InstanceCount)
      .Field("AutoDestroy", &A::AutoDestroy)
      .Method("Copy", &A::Copy);
  using E = EffectConfig;
  lua::Class<E>(vm, "Slots.EffectConfig", "EffectConfig")
      .SharedConstructor<>()
      .Property("Prefab", RefGet(&E::Prefab), RefSet(&E::Prefab))
      .Property("VideoClip", RefGet(&E::VideoClip), RefSet(&E::VideoClip))
      .Field("PrefabPath", &E::PrefabPath)
      .Field("VideoClipPath", &E::VideoClipPath)
      .Field("ClipWidth", &E::ClipWidth)
      .Field("ClipHeight", &E::ClipHeight)
      .Field("Type", &E::Type)
      .Field("Layer", &E::Layer)
      .Field("Duration", &E::Duration)
      .Field("InstanceCount", &E::InstanceCount)
      .Field("AutoDestroy", &E::AutoDestroy)
      .Field("HideSymbol", &E::HideSymbol)
      .Field("HideSubText1", &E::HideSubText1)
      .Field("HideSubImage1", &E::HideSubImage1)
      .Field("EnableAdditionalEffect", &E::EnableAdditionalEffect)
      .Property(
          "AdditionalEffect", [](E& e) { return e.AdditionalEffect; },
          [](E& e, shared_ptr<A> a) {
            // Assigning nil changes nothing, so a script cannot clear the effect through this
            // property. Any other value is shared, not copied: the config then points to the very
            // object that was passed in, and a later change to that object's Duration shows in the
            // config too.
            if (a) e.AdditionalEffect = std::move(a);
          })
      .Field("IsSeparate", &E::IsSeparate)
      .Method("Copy", &E::Copy);
  lua::Class<SlotSprite>(vm, "Slots.SlotSprite", "SlotSprite")
      .SharedConstructor<>()
      .Property("sprite", RefGet(&SlotSprite::sprite), RefSet(&SlotSprite::sprite))
      .Field("sizeDelta", &SlotSprite::sizeDelta);
  using B = BigWildEffectConfig;
  lua::Class<B>(vm, "Slots.BigWildEffectConfig", "BigWildEffectConfig")
      .SharedConstructor<>()
      .Field("symbolID", &B::symbolID)
      .Field("width", &B::width)
      .Field("height", &B::height)
      .Field("replaceSprites", &B::replaceSprites)
      .Field("transitionEffect", &B::transitionEffect)
      .Field("wildEffect", &B::wildEffect);
  using S = SuperStackEffectConfig;
  // Copy is bound here as it is for EffectConfig and AdditionalEffectConfig, but not for
  // BigWildEffectConfig, PopUpUIConfig or PreloadObjConfig. A script that needs a second one of
  // those has to construct it and set the fields itself.
  lua::Class<S>(vm, "Slots.SuperStackEffectConfig", "SuperStackEffectConfig")
      .SharedConstructor<>()
      .Field("symbolID", &S::symbolID)
      .Field("width", &S::width)
      .Field("height", &S::height)
      .Field("transitionEffect", &S::transitionEffect)
      .Field("mainEffect", &S::mainEffect)
      .Field("staticEffect", &S::staticEffect)
      .Field("playMainEffectWithTransition", &S::playMainEffectWithTransition)
      .Method("Copy", &S::Copy);
  using P = PopUpUIConfig;
  lua::Class<P>(vm, "Slots.PopUpUIConfig", "PopUpUIConfig")
      .SharedConstructor<>()
      .Property("Prefab", RefGet(&P::Prefab), RefSet(&P::Prefab))
      .Field("PrefabPath", &P::PrefabPath)
      .Field("Type", &P::Type)
      .Field("Layer", &P::Layer)
      .Field("Duration", &P::Duration);
  using O = PreloadObjConfig;
  lua::Class<O>(vm, "Slots.PreloadObjConfig", "PreloadObjConfig")
      .SharedConstructor<>()
      .Property("PreloadPrefab", RefGet(&O::PreloadPrefab), RefSet(&O::PreloadPrefab))
      .Field("InstanceCount", &O::InstanceCount)
      .Field("PrefabPath", &O::PrefabPath);
}

void BindSymbolAndReels(lua::Vm& vm) {
  // prefab, imageSprite and subImage1Sprite read as nil once their object is gone, while the size
  // and flag fields beside them keep their values. A script therefore has to test the sprite
  // itself and not rely on subImage1Enabled.
  lua::Class<Symbol>(vm, "Slots.Symbol", "Symbol")
      .SharedConstructor<>()
      .Field("symbolID", &Symbol::symbolID)
      .Field("priority", &Symbol::priority)
      .Property("prefab", RefGet(&Symbol::prefab), RefSet(&Symbol::prefab))
      .Property("imageSprite", RefGet(&Symbol::imageSprite), RefSet(&Symbol::imageSprite))
      .Field("imageSizeDelta", &Symbol::imageSizeDelta)
      .Property("subImage1Sprite", RefGet(&Symbol::subImage1Sprite), RefSet(&Symbol::subImage1Sprite))
      .Field("subImage1SizeDelta", &Symbol::subImage1SizeDelta)
      .Field("subImage1Enabled", &Symbol::subImage1Enabled)
      .Field("type", &Symbol::type)
      .Field("jackpotType", &Symbol::jackpotType)
      .Field("jackpotMultiple", &Symbol::jackpotMultiple)
      .Field("symbolEffects", &Symbol::symbolEffects)
      .Field("maskEnabled", &Symbol::maskEnabled)
      .Field("isLong", &Symbol::isLong)
      .Field("width", &Symbol::width)
      .Field("height", &Symbol::height)
      .Field("freeFallWinAudioId", &Symbol::freeFallWinAudioId)
      .Field("freeFallWinAudioPriority", &Symbol::freeFallWinAudioPriority)
      .Field("freeFallExplodeAudioId", &Symbol::freeFallExplodeAudioId)
      .Field("freeFallExplodeAudioPriority", &Symbol::freeFallExplodeAudioPriority);

  using R = SlotReelConfig;
  // No constructor is bound for this component; scripts reach existing reels, for example through
  // a board's ReelConfigs. Symbols and SymbolLocalPositionsReverse have a getter only, so they
  // cannot be assigned through these properties. The strings are the script interface, odd
  // spellings such as ConcelNormalBounc included: changing one breaks the scripts that use it,
  // even if the C++ member is renamed along with it.
  lua::Class<R>(vm, "Slots.SlotReelConfig", "SlotReelConfig")
      .Base<engine::Component>()
      .Field("ID", &R::ID)
      .Field("RowIndex", &R::RowIndex)
      .Field("ColumnIndex", &R::ColumnIndex)
      .Field("GroupID", &R::GroupID)
      .Field("ReelSize", &R::ReelSize)
      .Field("ReelTopExtendingSize", &R::ReelTopExtendingSize)
      .Field("ReelBottomExtendingSize", &R::ReelBottomExtendingSize)
      .Field("StripIndexStart", &R::StripIndexStart)
      .Property("Symbols", ListGet(&R::Symbols))
      .Field("SymbolLocalPositions", &R::SymbolLocalPositions)
      .Property("SymbolLocalPositionsReverse",
                [](R& r) -> std::optional<vector<engine::Vector3>> {
                  // Two cases give no value instead of an empty list: the reel is not reversed, or
                  // no reverse positions are stored. With five stored positions and ReverseEnabled
                  // false the optional is empty; with ReverseEnabled true it holds a copy of all
                  // five. Scripts have to allow for the missing value before they index the list.
                  if (!r.ReverseEnabled || r.SymbolLocalPositionsReverse.empty()) return std::nullopt;
                  return r.SymbolLocalPositionsReverse;
                })
      .Field("SymbolSizePlusMargin", &R::SymbolSizePlusMargin)
      .Field("FreeFallMode", &R::FreeFallMode)
      .Field("JustFallingNotBouncing", &R::JustFallingNotBouncing)
      .Field("NoMaskFreeFall", &R::NoMaskFreeFall)
      .Field("TwoTimesFreeFall", &R::TwoTimesFreeFall)
      .Field("EnableFreeFallEndPositions", &R::EnableFreeFallEndPositions)
      .Field("MixMode", &R::MixMode)
      .Field("ReverseEnabled", &R::ReverseEnabled)
      .Field("ConcelNormalBounc", &R::ConcelNormalBounc)
      .Field("EnableFreeFallEndLocalPositions", &R::EnableFreeFallEndLocalPositions)
      .Field("ExtraHeight", &R::ExtraHeight)
      .Field("ExtraDownOffset", &R::ExtraDownOffset)
      .Field("RotateTimeWhenStoppingNormal", &R::RotateTimeWhenStoppingNormal)
      .Field("StoppingNextReelDelayNormal", &R::StoppingNextReelDelayNormal)
      .Field("StoppingNextReelDelayMix", &R::StoppingNextReelDelayMix)
      .Field("StoppingNextReelDelayPredict", &R::StoppingNextReelDelayPredict)
      .Field("StoppingNextReelDelayEnd", &R::StoppingNextReelDelayEnd)
      .Field("StopOffset", &R::StopOffset)
      .Field("UnitSize", &R::UnitSize)
      .Field("FreeFallSpacingUnits", &R::FreeFallSpacingUnits)
      .Field("FreeFallAccelerationUnits", &R::FreeFallAccelerationUnits)
      .Field("FreeFallBouncingSpeedUnits", &R::FreeFallBouncingSpeedUnits)
      .Field("FreeFallBouncingHeightUnits", &R::FreeFallBouncingHeightUnits)
      .Field("FreeFallFixedDistanceToReelBottomUnits", &R::FreeFallFixedDistanceToReelBottomUnits)
      .Field("FreeFallSpacing", &R::FreeFallSpacing)
      .Field("FreeFallAcceleration", &R::FreeFallAcceleration)
      .Field("FreeFallBouncingSpeed", &R::FreeFallBouncingSpeed)
      .Field("FreeFallBouncingHeight", &R::FreeFallBouncingHeight)
      .Field("FreeFallFixedDistanceToReelBottom", &R::FreeFallFixedDistanceToReelBottom)
      .Field("FreeFallBouncingHoldTime", &R::FreeFallBouncingHoldTime)
      .Field("EndFallSymbolSpanTime", &R::EndFallSymbolSpanTime)
      .Field("FreeFallSymbolSpanTime", &R::FreeFallSymbolSpanTime)
      .Field("FreeFallLocalPositions", &R::FreeFallLocalPositions)
      .Field("FreeFallEndLocalPositions", &R::FreeFallEndLocalPositions)
      .Method("Init", &R::Init);

  using H = HoldReelConfig;
  lua::Class<H>(vm, "Slots.HoldReelConfig", "HoldReelConfig")
      .Base<engine::Component>()
      .Field("ID", &H::ID)
      .Field("RowIndex", &H::RowIndex)
      .Field("ColumnIndex", &H::ColumnIndex)
      .Property("Symbols", ListGet(&H::Symbols))
      .Field("bReverse", &H::bReverse)
      .Method("Init", &H::Init);

  using G = SlotReelGroupConfig;
  // Unlike the reels, a group is not bound as a component and can be constructed by scripts. Its
  // ReelConfigs only refers to reels, so the list read from it gets shorter when reel objects are
  // destroyed.
  lua::Class<G>(vm, "Slots.SlotReelGroupConfig", "SlotReelGroupConfig")
      .SharedConstructor<>()
      .Property("ReelConfigs", ListGet(&G::ReelConfigs), ListSet(&G::ReelConfigs))
      .Field("StoppingNextReelGroupDelay", &G::StoppingNextReelGroupDelay)
      .Field("RotateTimeWhenStopping", &G::RotateTimeWhenStopping)
      .Method("AddReelConfig", &G::AddReelConfig);
}

void BindBoard(lua::Vm& vm) {
  using B = SlotBoardConfig;
  // Symbols is a plain Field here, whereas a reel's Symbols is a list of object references read
  // through ListGet. Assigning ReelConfigs writes that list alone and leaves RowCount, ColumnCount
  // and ReelGroupConfigs as they were, so a script that changes the layout has to keep them in
  // step. The same goes for pairs such as SpeedMax and SpeedMaxUnits: they are separate members,
  // and the binding does not recalculate one from the other.
  lua::Class<B>(vm, "Slots.SlotBoardConfig", "SlotBoardConfig")
      .Base<engine::Component>()
      .Field("Symbols", &B::Symbols)
      .Field("SymbolTypeDisplayPriorities", &B::SymbolTypeDisplayPriorities)
      .Field("EnableSortingSymbols", &B::EnableSortingSymbols)
      .Field("SymbolNames", &B::SymbolNames)
      .Field("MaskColor", &B::MaskColor)
      .Field("MaskEnabled", &B::MaskEnabled)
      .Field("HoldingSymbolTypes", &B::HoldingSymbolTypes)
      .Field("EnableHoldingReels", &B::EnableHoldingReels)
      .Field("EnableHoldSymbol", &B::EnableHoldSymbol)
      .Property("HoldSymbolParent", RefGet(&B::HoldSymbolParent), RefSet(&B::HoldSymbolParent))
      .Property("HoldReelConfigs", ListGet(&B::HoldReelConfigs), ListSet(&B::HoldReelConfigs))
      .Property("Parent", RefGet(&B::Parent), RefSet(&B::Parent))
      .Property("ReelConfigs", ListGet(&B::ReelConfigs), ListSet(&B::ReelConfigs))
      .Field("RowCount", &B::RowCount)
      .Field("ColumnCount", &B::ColumnCount)
      .Property("RuntimeSymbolsParent", RefGet(&B::RuntimeSymbolsParent), RefSet(&B::RuntimeSymbolsParent))
      .Field("EnableRuntimeReparent", &B::EnableRuntimeReparent)
      .Property("ChildBoardConfigList", ListGet(&B::ChildBoardConfigList), ListSet(&B::ChildBoardConfigList))
      .Field("ReelGroupsEnabled", &B::ReelGroupsEnabled)
      .Field("ReelGroupConfigs", &B::ReelGroupConfigs)
      .Field("GroupSize", &B::GroupSize)
      .Field("RotateTimeWhenStoppingList", &B::RotateTimeWhenStoppingList)
      .Field("StoppingNextReelGroupDelayList", &B::StoppingNextReelGroupDelayList)
      .Field("StoppingFirstActiveReelDelayNormal", &B::StoppingFirstActiveReelDelayNormal)
      .Field("StoppingFirstActiveReelDelayPredict", &B::StoppingFirstActiveReelDelayPredict)
      .Field("MinimumSpinDuration", &B::MinimumSpinDuration)
      .Field("SymbolGenerationStrategy", &B::SymbolGenerationStrategy)
      .Field("FreeFallMode", &B::FreeFallMode)
      .Field("DelayFirstFreeFall", &B::DelayFirstFreeFall)
      .Field("EnableFreeFallEndPositions", &B::EnableFreeFallEndPositions)
      .Field("MixMode", &B::MixMode)
      .Field("StoppingNextReelDelayFirstFall", &B::StoppingNextReelDelayFirstFall)
      .Field("StoppingNextReelDelaySecondFall", &B::StoppingNextReelDelaySecondFall)
      .Field("BeforeFreeFall1WaitTime", &B::BeforeFreeFall1WaitTime)
      .Field("BeforeFreeFall2WaitTime", &B::BeforeFreeFall2WaitTime)
      .Field("EndFallSpeed", &B::EndFallSpeed)
      .Field("EndFallSpeedUnits", &B::EndFallSpeedUnits)
      .Field("DampingHeight", &B::DampingHeight)
      .Field("DampingHeightUnits", &B::DampingHeightUnits)
      .Field("DampingSpeed", &B::DampingSpeed)
      .Field("DampingSpeedUnits", &B::DampingSpeedUnits)
      .Field("BouncingSpeed", &B::BouncingSpeed)
      .Field("BouncingSpeedUnits", &B::BouncingSpeedUnits)
      .Field("AccelerationSpeed", &B::AccelerationSpeed)
      .Field("DampingHeightFast", &B::DampingHeightFast)
      .Field("DampingHeightFastUnits", &B::DampingHeightFastUnits)
      .Field("DampingSpeedFast", &B::DampingSpeedFast)
      .Field("DampingSpeedFastUnits", &B::DampingSpeedFastUnits)
      .Field("BouncingSpeedFast", &B::BouncingSpeedFast)
      .Field("BouncingSpeedFastUnits", &B::BouncingSpeedFastUnits)
      .Field("Acceleration", &B::Acceleration)
      .Field("AccelerationUnits", &B::AccelerationUnits)
      .Field("SpeedMax", &B::SpeedMax)
      .Field("SpeedMaxUnits", &B::SpeedMaxUnits)
      .Field("SpeedBegin", &B::SpeedBegin)
      .Field("SpeedBeginUnits", &B::SpeedBeginUnits)
      .Field("MixSpeedBegin", &B::MixSpeedBegin)
      .Field("MixSpeedBeginUnits", &B::MixSpeedBeginUnits)
      .Field("BottomHoldTime", &B::BottomHoldTime)
      .Field("UnitSize", &B::UnitSize)
      .Field("WinLineDuration", &B::WinLineDuration)
      .Field("AutoSpinDefaultDelay", &B::AutoSpinDefaultDelay)
      .Field("PayLine", &B::PayLine)
      .Field("CelebrationDurationMap", &B::CelebrationDurationMap)
      .Field("EnableWinLineRewardTogether", &B::EnableWinLineRewardTogether)
      .Field("PauseMusicWhenPlayWinSound", &B::PauseMusicWhenPlayWinSound)
      .Field("BigWildEffectConfigs", &B::BigWildEffectConfigs)
      .Field("EnableBigWild", &B::EnableBigWild)
      .Field("SuperStackEffectConfigs", &B::SuperStackEffectConfigs)
      .Field("EnableSuperStack", &B::EnableSuperStack)
      .Property("LowerBoardLayerObj", RefGet(&B::LowerBoardLayerObj), RefSet(&B::LowerBoardLayerObj))
      .Property("BoardFirstSiblingLayerObj", RefGet(&B::BoardFirstSiblingLayerObj),
                RefSet(&B::BoardFirstSiblingLayerObj))
      .Property("BoardLastSiblingLayerObj", RefGet(&B::BoardLastSiblingLayerObj), RefSet(&B::BoardLastSiblingLayerObj))
      .Property("UpperBoardLayerObj", RefGet(&B::UpperBoardLayerObj), RefSet(&B::UpperBoardLayerObj))
      .Property("AboveAllBoardLayerObj", RefGet(&B::AboveAllBoardLayerObj), RefSet(&B::AboveAllBoardLayerObj))
      .Field("BoardFadeIn", &B::BoardFadeIn)
      .Field("BoardFadeOut", &B::BoardFadeOut)
      .Field("PreshowThreshold", &B::PreshowThreshold)
      .Field("EnablePreshow", &B::EnablePreshow)
      .Method("IsPreshowEnabled", &B::IsPreshowEnabled)
      .Method("FillSymbolsForReel", &B::FillSymbolsForReel)
      .Method("FillSymbolsForHoldReel", &B::FillSymbolsForHoldReel)
      .Method("FillBoardSymbols", &B::FillBoardSymbols)
      .Method("CollectReels", &B::CollectReels);

  using M = SlotMachineConfig;
  // Of the maps bound here, only SlotBoardConfigMap holds object references and is converted in
  // both directions; the other two are bound as they are. The spelling PupUpUIConfigsMap is part
  // of the script interface.
  lua::Class<M>(vm, "Slots.SlotMachineConfig", "SlotMachineConfig")
      .Base<engine::Component>()
      .Property(
          "SlotBoardConfigMap",
          [](M& m) {
            // Each read builds a new map without the boards that are gone: {"a": live, "b": gone}
            // is read as {"a": live}. Adding a key to the result does not add a board to the
            // machine; the map has to be assigned back.
            std::map<string, SlotBoardConfig*> out;
            for (const auto& [key, board] : m.SlotBoardConfigMap)
              if (board) out[key] = board.Get();
            return out;
          },
          [](M& m, std::map<string, SlotBoardConfig*> boards) {
            // Assignment replaces instead of merging, so a key missing from the new map disappears
            // from the machine. boards is passed by value, so clearing the member first cannot
            // empty what the loop reads. Reading the map and assigning it back also removes the
            // keys whose boards were gone.
            m.SlotBoardConfigMap.clear();
            for (const auto& [key, board] : boards) m.SlotBoardConfigMap[key] = board;
          })
      .Field("MachineEffectConfigsMap", &M::MachineEffectConfigsMap)
      .Field("PupUpUIConfigsMap", &M::PupUpUIConfigsMap)
      .Field("DebugMode", &M::DebugMode)
      .Field("UseDebugStrip", &M::UseDebugStrip)
      .Method("GetBoard", &M::GetBoard)
      .Method("FillBoardSymbols", &M::FillBoardSymbols)
      .Method("CollectBoards", &M::CollectBoards);

  // Registered without the Slots prefix, unlike the other classes here, so scripts have to use its
  // bare name. It offers one static function and no constructor.
  lua::Class<SlotGameUtility>(vm, "SlotGameUtility", "SlotGameUtility")
      .StaticMethod("SimplifyAssetPath", &SlotGameUtility::SimplifyAssetPath);
}

void BindWindows(lua::Vm& vm) {
  using A = SlotWindowAnimator;
  // Default arguments are not part of a member pointer's type, so &A::Play takes all three
  // arguments. The lambdas add the shorter forms and let C++ fill in the rest: Play(name) uses
  // layer 0 and time 0, Play(name, 1) layer 1 and time 0. Likewise Stop() means Stop(false), which
  // lets the completion callback run. isOpening and isClosing are writable, and Stop and the
  // completion handlers decide by them, so a script that sets them changes which callback can run.
  lua::Class<A>(vm, "Slots.SlotWindowAnimator", "SlotWindowAnimator")
      .Base<engine::Component>()
      .Constant("OpenAnimationName", string(A::OpenAnimationName))
      .Constant("CloseAnimationName", string(A::CloseAnimationName))
      .Field("playOpenAnimation", &A::playOpenAnimation)
      .Field("playCloseAnimation", &A::playCloseAnimation)
      .Property("animator", RefGet(&A::animator), RefSet(&A::animator))
      .Field("OnOpenAnimationCompleted", &A::OnOpenAnimationCompleted)
      .Field("OnCloseAnimationCompleted", &A::OnCloseAnimationCompleted)
      .Field("isOpening", &A::isOpening)
      .Field("isClosing", &A::isClosing)
      .Field("isOpenCallBackCompleted", &A::isOpenCallBackCompleted)
      .Property("IsPlaying", &A::IsPlaying)
      .Method("Play", [](A& w, const string& name) { w.Play(name); })
      .Method("Play", [](A& w, const string& name, int layer) { w.Play(name, layer); })
      .Method("Play", &A::Play)
      .Method("Stop", [](A& w) { w.Stop(); })
      .Method("Stop", &A::Stop)
      .Method("GetCurrAnimatorStateLength", &A::GetCurrAnimatorStateLength);
  using S = SlotWindowSkelAnim;
  // The animation names are compared when an animation finishes, not when it starts. If a script
  // changes openname from "open" to "start" while "open" plays, the finished animation no longer
  // matches, and OnOpenAnimationCompleted is not called; OnSkelAnimAnimationComplete still is.
  // Assigning a particle list only stores it: the objects keep their active state until Init, Play
  // or OnComplete next shows or hides that list. Play(name) stands for Play(name, false), so a
  // loop has to be asked for.
  lua::Class<S>(vm, "Slots.SlotWindowSkelAnim", "SlotWindowSkelAnim")
      .Base<engine::Component>()
      .Constant("OpenAnimationName", string(S::OpenAnimationName))
      .Constant("CloseAnimationName", string(S::CloseAnimationName))
      .Field("playOpenAnimation", &S::playOpenAnimation)
      .Field("playCloseAnimation", &S::playCloseAnimation)
      .Field("playIdleAnimation", &S::playIdleAnimation)
      .Field("openname", &S::openname)
      .Field("closename", &S::closename)
      .Field("idlename", &S::idlename)
      .Property("skeletonGraphic", RefGet(&S::skeletonGraphic), RefSet(&S::skeletonGraphic))
      .Field("OnOpenAnimationCompleted", &S::OnOpenAnimationCompleted)
      .Field("OnCloseAnimationCompleted", &S::OnCloseAnimationCompleted)
      .Field("OnSkelAnimAnimationComplete", &S::OnSkelAnimAnimationComplete)
      .Property("openParticleList", ListGet(&S::openParticleList), ListSet(&S::openParticleList))
      .Property("idleParticleList", ListGet(&S::idleParticleList), ListSet(&S::idleParticleList))
      .Property("closeParticleList", ListGet(&S::closeParticleList), ListSet(&S::closeParticleList))
      .Field("needCloseOpen", &S::needCloseOpen)
      .Field("needCloseIdle", &S::needCloseIdle)
      .Method("Play", [](S& w, const string& name) { w.Play(name); })
      .Method("Play", &S::Play)
      .Method("PlayCloseAnimation", &S::PlayCloseAnimation)
      .Method("Stop", &S::Stop);
}

}  // namespace

// The one function here outside the unnamed namespace, through which the others are reached. A new
// Bind function has to be called from it, or its classes stay unknown to the scripts. The five
// calls share nothing but vm. The names are registered only by this call, so it must come before
// scripts that use them.
void BindSlotClasses(lua::Vm& vm) {
  BindWindows(vm);
  BindEnums(vm);
  BindEffects(vm);
  BindSymbolAndReels(vm);
  BindBoard(vm);
}

}  // namespace Slots

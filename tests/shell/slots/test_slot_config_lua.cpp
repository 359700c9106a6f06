// The slot machine descriptions as the slot scripts reach them: enumerations, record defaults,
// reference semantics of nested records, and a board assembled and filled from Lua.

#include <gtest/gtest.h>

#include "shell/lua_checks.h"

namespace {

// Runs Lua scripts against the slot configuration types and compares what the scripts read with
// expected values. Each test hands one script to ExpectCases, where a check gives a label, the
// value obtained and the value expected. The first script works on plain records made with New,
// the second on components attached to scene objects, from reels up through a board to the
// machine. The checks of a script share its locals, so later ones depend on earlier assignments.
class SlotConfigLuaTest : public zvtest::LuaCheckTest {};

TEST_F(SlotConfigLuaTest, EnumerationsAndRecordDefaults) {
  // Copy is selective: e has Type Video and ClipWidth 640, and the copy keeps the type but reads a
  // width of 0. The nested record is copied as well, so setting c's duration to 5 leaves e's at 3.
  ExpectCases(R"(
    check('UILayer skips the board layers', Slots.UILayer.MachineFooterLayer, 11)
    check('UILayer has no ParentLayer', Slots.UILayer.ParentLayer, nil)
    check('EffectLayer', EffectLayer.AboveAllBoardLayer, 17)
    check('JackpotType', Slots.JackpotType.Super, 7)
    local s = Slots.Symbol.New()
    check('symbol width', s.width, 1)
    check('symbol height', s.height, 4)
    check('win audio priority', s.freeFallWinAudioPriority, 1)
    check('explode audio priority', s.freeFallExplodeAudioPriority, 1)
    check('no effects yet', s.symbolEffects.Count, 0)
    local p = Slots.PopUpUIConfig.New()
    check('pop-up layer', p.Layer, UILayer.MachineLowerUIUpperLayer)
    check('pop-up duration', p.Duration, 1)
    local e = Slots.EffectConfig.New()
    check('effect duration', e.Duration, 2)
    check('effect instances', e.InstanceCount, 2)
    e.AdditionalEffect.Duration = 3
    check('nested records are shared', e.AdditionalEffect.Duration, 3)
    e.AdditionalEffect = nil
    check('the additional effect stays', e.AdditionalEffect.Duration, 3)
    e.Type = EffectType.Video
    e.ClipWidth = 640
    local c = e:Copy()
    check('copy keeps the type', c.Type, EffectType.Video)
    check('copy drops the clip width', c.ClipWidth, 0)
    check('copy of the additional effect', c.AdditionalEffect.Duration, 3)
    c.AdditionalEffect.Duration = 5
    check('the copy is deep', e.AdditionalEffect.Duration, 3)
    check('asset path', SlotGameUtility.SimplifyAssetPath('Assets/Game/Slot/M/x'), 'Slot/M/x')
  )");
}

TEST_F(SlotConfigLuaTest, ABoardAssembledFromLua) {
  // Lua's for includes its upper bound, so columns 0 and 1 get 3 symbol children and column 2 gets
  // 4. With ReelSize 3 throughout, CollectReels counts 2 filled reels, while ReelConfigs still
  // lists all 3. Lists are indexed from 0 here, even one assigned from a Lua table: the only entry
  // of {symbol} is Symbols[0].
  ExpectCases(R"(
    local machine = SceneObject.Create('machine')
    local config = machine:AddComponent('SlotMachineConfig')
    local boardObject = SceneObject.Create('main', machine)
    local board = boardObject:AddComponent('SlotBoardConfig')
    check('board default', board.StoppingFirstActiveReelDelayPredict > 0.679 and board.StoppingFirstActiveReelDelayPredict < 0.681, true)
    check('unit size default', board.UnitSize, -1)
    check('celebration durations', board.CelebrationDurationMap.Count, 5)
    for col = 0, 2 do
      local reelObject = SceneObject.Create('reel' .. col, boardObject)
      local reel = reelObject:AddComponent('SlotReelConfig')
      reel.ReelSize = 3
      reel.ColumnIndex = col
      for i = 0, (col == 2 and 3 or 2) do SceneObject.Create('s' .. i, reelObject) end
    end
    check('reels filled', board:CollectReels(), 2)
    check('reels collected', board.ReelConfigs.Count, 3)
    check('filled reel symbols', board.ReelConfigs[0].Symbols.Count, 3)
    check('no reverse positions', board.ReelConfigs[0].SymbolLocalPositionsReverse, nil)
    check('short reel keeps no symbols', board.ReelConfigs[2].Symbols.Count, 0)
    check('boards found', config:CollectBoards(), 1)
    check('board by key', config:GetBoard('main'), board)
    check('missing board', config:GetBoard('free'), nil)
    local n = 0
    for key, b in pairs(config.SlotBoardConfigMap) do n = n + 1 end
    check('boards enumerated', n, 1)
    local symbol = Slots.Symbol.New()
    symbol.symbolID = 12
    board.Symbols = {symbol}
    check('symbols set', board.Symbols[0].symbolID, 12)
    board.Symbols[0].priority = 3
    check('symbols shared', symbol.priority, 3)
  )");
}

}  // namespace

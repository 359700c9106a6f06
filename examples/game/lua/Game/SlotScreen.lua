-- The slot screen: a machine from the template "SlotMachine" of the bundle demo_slots, its board's
-- reels filled from their symbol objects, one spin with its sound, and a big win shown in the
-- pop-up window the machine names, with its open, idle and close animation. Music plays on
-- channel 0 and the effects on channels 1 and 2, at the volumes kept in the stored settings.

local SlotScreen = {}

local function Volumes()
  -- First run: the player's volumes are not stored yet (they would read as 0, silent).
  if not StoredSettings.HasKey("BgmVal") then StoredSettings.SetFloat("BgmVal", 0.6) end
  if not StoredSettings.HasKey("SoundVal") then StoredSettings.SetFloat("SoundVal", 0.9) end
  StoredSettings.Save()
  return StoredSettings.GetFloat("BgmVal"), StoredSettings.GetFloat("SoundVal")
end

function SlotScreen.Open()
  local resources = LuaHelper.GetResourceManager()
  local sound = LuaHelper.GetSoundManager()
  local canvas = SceneObject.Find("AppMain/UIRoot/Canvas")
  local machineObject = resources:LoadPrefab("Demo/Slots", "SlotMachine"):Instantiate(canvas)
  local machine = machineObject:GetComponent("SlotMachineConfig")
  machine:CollectBoards()
  local board = machine:GetBoard("main")
  local filled = board:CollectReels()
  local reel = board.ReelConfigs[0]
  ZvDebug.Log(string.format("demo: slot board main: %d of %d reels filled, %d symbols, symbol step %g, top at y %g",
    filled, board.ReelConfigs.Count, board.Symbols.Count, reel.SymbolSizePlusMargin, reel.SymbolLocalPositions[0].y))

  local bgmVolume, soundVolume = Volumes()
  local bgm = resources:LoadAudioClip("Demo/Audio", "slot_bgm.wav")
  local spin = resources:LoadAudioClip("Demo/Audio", "reel_spin.wav")
  local win = resources:LoadAudioClip("Demo/Audio", "big_win.wav")
  sound:PlayAudio(bgm, 0, true)
  ZvDebug.Log(string.format("demo: slot music %s on channel 0 at volume %.2f", bgm.name, sound.BgmAudioSource.volume))

  coroutine.start(function()
    coroutine.step(2)
    sound:PlayAudio(spin, 1)
    ZvDebug.Log(string.format("demo: spin: %s on channel 1 at volume %.2f (stored %.2f, %.2f)", spin.name,
      sound.sourceList[1].volume, bgmVolume, soundVolume))
    coroutine.wait(0.3)
    -- The strip stops on the wild symbol in every column: a line win on the pay line.
    local wild = board.Symbols[2]
    local stops = {}
    for i = 0, board.ReelConfigs.Count - 1 do stops[#stops + 1] = wild.symbolID end
    ZvDebug.Log("demo: reels stop on " .. table.concat(stops, " ") .. " along pay line " .. board.PayLine)
    SlotScreen.ShowWin(machine, machineObject, sound, win, 2500)
  end)
end

function SlotScreen.ShowWin(machine, machineObject, sound, win, amount)
  local popup = machine.PupUpUIConfigsMap:Get("BigWin")
  local path = popup.PrefabPath
  local folder, name = string.match(path, "^(.*)/([^/]+)$")
  local window = LuaHelper.GetResourceManager():LoadPrefab(folder, name):Instantiate(machineObject)
  local anim = window:GetComponent("SlotWindowSkelAnim")
  -- The win rolls up on the window's label, grouped as coin amounts are.
  local rolled = window:Find("Amount"):AddComponent("UIFormattedInteger")
  rolled.OnRollingFinishedAction = function(value)
    ZvDebug.Log("demo: big win coins rolled up to " .. rolled.Text.text .. " (" .. NumberUtils.GetKMBCoins(value, 1000) .. ")")
  end
  rolled:SetNumber(amount, false, 0.5)
  anim.OnOpenAnimationCompleted = function()
    ZvDebug.Log("demo: big win window opened: " .. amount .. " coins")
  end
  anim.OnCloseAnimationCompleted = function()
    ZvDebug.Log("demo: big win window closed")
    sound:StopAudio(win.name, true)
  end
  anim.OnSkelAnimAnimationComplete = function(animation)
    ZvDebug.Log("demo: big win animation " .. animation .. " completed, particles open " ..
      tostring(window:Find("OpenFx").activeSelf) .. " idle " .. tostring(window:Find("IdleFx").activeSelf) ..
      " close " .. tostring(window:Find("CloseFx").activeSelf))
  end
  sound:PlayAudio(win, 2)
  ZvDebug.Log(string.format("demo: big win (%s pop-up, %g s): %s on channel 2", path, popup.Duration, win.name))
  anim:Play(SlotWindowSkelAnim.OpenAnimationName)
  coroutine.start(function()
    coroutine.wait(popup.Duration)
    anim:Play(SlotWindowSkelAnim.CloseAnimationName)
  end)
end

return SlotScreen

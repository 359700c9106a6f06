-- The lobby's toolkit parts, built in Lua on the lobby panel: a 16:9 frame fitted to the screen,
-- a coin label rolling to its value, a list of 1,000 rooms of which only the visible rows exist,
-- a prize wheel that stops on a chosen slot, and a tutorial mask over the play button.
LobbyToolkit = {}

local function Rect(go, w, h, x, y)
  local rect = RectTransform.Ensure(go)
  rect.sizeDelta = Vector2.New(w, h)
  rect.anchoredPosition = Vector2.New(x or 0, y or 0)
  return rect
end

local function Frame(panel)
  local frame = SceneObject.Create("Frame", panel)
  RectTransform.Ensure(frame).sizeDelta = Vector2.New(0, 0)
  frame:SetActive(false)  -- the adapter fits the frame when it first becomes active
  local adapter = frame:AddComponent("ZvFixedSizeAdapter")
  adapter.inScreen21 = true
  adapter.inScreen11 = true
  frame:SetActive(true)
  local rect = frame:GetComponent("RectTransform")
  ZvDebug.Log(string.format("demo: screen %dx%d, 16:9 frame %.0fx%.0f", Screen.width, Screen.height,
                            rect.width, rect.height))
end

local function Coins(panel)
  local coins = SceneObject.Create("Coins", panel)
  Rect(coins, 400, 60, 0, 300)
  coins:AddComponent("Text")
  local label = coins:AddComponent("UIFormattedInteger")
  label:RegisterValueCallback(1000000, function(index, threshold, shown)
    ZvDebug.Log("demo: coins passed " .. NumberUtils.GetKMBCoins(threshold, 1000))
  end)
  label.OnRollingFinishedAction = function(value)
    ZvDebug.Log("demo: coins rolled to " .. label.Text.text .. " (" .. NumberUtils.GetKMBCoins(value, 1000) .. ")")
  end
  label:SetNumber(1234567, false, 0.5)
end

local function Rooms(panel)
  local rooms = SceneObject.Create("Rooms", panel)
  Rect(rooms, 600, 400, -500, 0)
  local row = SceneObject.Create("Room", rooms)
  Rect(row, 600, 100)
  row:AddComponent("Text")
  local list = rooms:AddComponent("ListView")
  list.itemTemplate = row
  list.itemSize = Vector2.New(600, 100)
  list.OnItemUpdate = function(item, data) item:GetComponent("Text").text = "Room " .. data.index end
  list:SetCount(1000)
  ZvDebug.Log("demo: " .. list.Count .. " rooms listed with " .. list.ScrollView.ItemCount .. " row objects")
end

local function Wheel(panel)
  local wheel = SceneObject.Create("Wheel", panel)
  Rect(wheel, 200, 600, 500, 0)
  for i = 0, 5 do
    local slot = SceneObject.Create(tostring(i), wheel)
    Rect(slot, 200, 100)
  end
  local loop = wheel:AddComponent("LoopList")
  loop.speed = 30
  coroutine.start(function()
    coroutine.step(2)
    loop:Run(3, function() ZvDebug.Log("demo: the prize wheel stopped on slot 3") end, 0.5)
  end)
end

local function Guide(panel)
  local mask = SceneObject.Create("GuideMask", panel)
  Rect(mask, 1920, 1080)
  local dimming = mask:AddComponent("Image")
  dimming.raycastTarget = false  -- the dimming lets the click through
  dimming.color = Color.New(0, 0, 0, 0.6)
  mask:AddComponent("GuideHighlightMask")
  Util.SetGuideUI(mask, panel:Find("PlayButton"), SceneObject.Find("AppMain/UIRoot/Canvas"), 0, 0, 0)
  ZvDebug.Log("demo: tutorial mask shown over PlayButton")
end

function LobbyToolkit.Build(panel)
  Frame(panel)
  Coins(panel)
  Rooms(panel)
  Wheel(panel)
  Guide(panel)
end

return LobbyToolkit

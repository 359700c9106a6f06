-- The Lua module of the lobby panel: the shell calls LobbyPanel.Awake, Start and OnDestroy by
-- name from the panel's LuaBehaviour.
require "Game/LobbyToolkit"
local SlotScreen = require "Game/SlotScreen"

LobbyPanel = {}

function LobbyPanel.Awake(go)
  LobbyPanel.panel = go
  ZvDebug.Log("demo: LobbyPanel.Awake on " .. go.name)
end

function LobbyPanel.Start()
  local behaviour = LobbyPanel.panel:GetComponent("LuaBehaviour")
  behaviour:AddClick(LobbyPanel.panel:Find("PlayButton"), LobbyPanel.OnPlay)
  ZvDebug.Log("demo: LobbyPanel.Start wired the play button")
  LobbyToolkit.Build(LobbyPanel.panel)
end

function LobbyPanel.OnPlay(button)
  ZvDebug.GLog("demo: " .. button.name .. " clicked: the slot screen opens")
  SlotScreen.Open()
end

function LobbyPanel.OnDestroy()
end

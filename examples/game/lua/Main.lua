-- The demo game's entry: the shell runs this file from the script bundle "lua" and then calls
-- Main(). Everything it does is printed through ZvDebug, so the player's console shows it.
local Lobby = require "Game/Lobby"
local FishScene = require "Game/FishScene"
local Net = require "Game/Net"

function Main()
  ZvDebug.Log("demo: Main() runs, version " .. AppConst.AppVersion)
  Lobby.Open()
  FishScene.Open()
  Net.Start()
end

function OnLevelWasLoaded(index)
  ZvDebug.Log("demo: a scene was loaded")
end

-- The demo's entry in resource version 2, delivered by the hot update: it says which resource
-- version runs and shows the bundle that version 2 adds.
local Lobby = require "Game/Lobby"
local FishScene = require "Game/FishScene"
local Net = require "Game/Net"

function Main()
  ZvDebug.Log("demo: Main() of resource version 2 runs, version " .. AppConst.AppVersion)
  local headline = LuaHelper.GetResourceManager():LoadText("Demo/News", "headline.txt")
  ZvDebug.Log("demo: the update brought demo_news: " .. headline.text)
  Lobby.Open()
  FishScene.Open()
  Net.Start()
end

function OnLevelWasLoaded(index)
  ZvDebug.Log("demo: a scene was loaded")
end

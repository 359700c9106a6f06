-- The scene of the optional module Fish/Paths (module bits 1): version 2 publishes the module
-- and leaves it on the CDN. Entering the scene goes through the loading scene "ModuleLoading",
-- whose AsynLoadScene downloads, verifies and extracts the module's archives and then loads the
-- scene "FishPaths" in the background. The loading view below is told of each phase.

local ModuleScene = {}

local MODULE = 1
local SCENE = "FishPaths"

LoadingCtrl = {}
LoadingView = {}

function LoadingCtrl.LoadPanel()
  ZvDebug.Log("demo: the loading scene is up")
end

function LoadingCtrl.UpdateFailure()
  ZvDebug.RLog("demo: the module update failed; trying again in 2 s")
  coroutine.start(function()
    coroutine.wait(2)
    AsynLoadSceneGlobe.start()
  end)
end

function LoadingView.InitSlider(slider)
  ZvDebug.Log("demo: checking module " .. AsynLoadSceneGlobe.hotres .. " (slider at " .. slider.value .. ")")
end

function LoadingView.StartDownload()
  ZvDebug.Log("demo: the module's archives are downloading")
end

function LoadingView.StartDecompress()
  ZvDebug.Log(string.format("demo: the module's archives arrived (%s), verifying", UpdateManager.Instance.description))
end

function LoadingView.FinishedDownload()
  ZvDebug.Log("demo: the module's archives are extracted")
end

-- The view lets the scene activate once the load has read it.
function LoadingView.StartLoadingRes(operation)
  ZvDebug.Log("demo: loading the scene " .. operation.sceneName .. " in the background")
  coroutine.start(function()
    while operation.progress < 0.9 do coroutine.step() end
    ZvDebug.Log(string.format("demo: the scene is read (%.1f), activating it", operation.progress))
    operation.allowSceneActivation = true
  end)
end

function ModuleScene.Enter()
  local pending = UpdateManager.Instance:NeedUpdate(MODULE)
  ZvDebug.Log("demo: entering the module scene; module " .. MODULE .. " installed: " .. tostring(not pending))
  AsynLoadSceneGlobe.hotres = MODULE
  AsynLoadSceneGlobe.nextSceneIndex = SceneManager.BuildIndexOf(SCENE)
  SceneManager.LoadScene("ModuleLoading")
end

-- The module's content, read once its scene is active.
function ModuleScene.OnLevelWasLoaded(index)
  if index ~= SceneManager.BuildIndexOf(SCENE) then return false end
  local spiral = LuaHelper.GetResourceManager():LoadText("Fish/Paths", "spiral.json")
  ZvDebug.Log("demo: the module scene " .. SCENE .. " is active; its path spiral.json: " .. spiral.text)
  return true
end

return ModuleScene

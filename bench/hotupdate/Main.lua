-- The benchmark's version 2 entry: the update is done once this runs, so it says so and ends
-- the player.
function Main()
  ZvDebug.Log("bench: resource version 2 runs")
  Util.ApplicationQuit()
end

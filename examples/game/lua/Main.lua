-- The demo game's entry: the shell runs this file and then calls Main().
function Main()
  ZvDebug.Log("demo: Main() runs")
end

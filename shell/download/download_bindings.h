#pragma once

namespace lua {
class Vm;
}

namespace VuRaRu::Download {

// Registers the finished web request and the download components NexoDownloadComp and WWWComp.
void BindDownloadClasses(lua::Vm& vm);

}  // namespace VuRaRu::Download

#pragma once
#include "app/base.h"

namespace ZvFramework {

// Background music and effect channels; playback arrives with the audio layer.
class SoundManager : public Manager {};

}  // namespace ZvFramework

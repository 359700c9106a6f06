#pragma once
#include "core/base.h"

namespace ZvFramework {

// Background music and effect channels; playback arrives with the audio layer.
class SoundManager : public Manager {};

}  // namespace ZvFramework

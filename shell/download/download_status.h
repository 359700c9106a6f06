#pragma once
// The state of one download unit. DOWNLOADING is part of the set the scripts know; no unit is
// ever put in it (a unit in flight stays NONE until it is judged).

namespace VuRaRu::Download {

enum class DownloadStatus : int { NONE = 0, DOWNLOADING = 1, SUCCESS = 2, FAILED = 3 };

}  // namespace VuRaRu::Download

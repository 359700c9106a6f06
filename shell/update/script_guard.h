#pragma once
// A package built with encrypted scripts takes no plain script from an update: a script in plain
// text could only come from someone without the script key (a hostile or broken CDN). The update
// looks into the archives it is about to extract before anything is installed.

#include <optional>
#include <string>
#include <vector>

#include "formats/file_entity.h"

namespace ZvFramework {

class ScriptGuard {
 public:
  // The first script (an asset ending in ".lua") in a bundle of the archive at `zipPath` that does
  // not start with the encrypted header, as "<script> in <bundle>", or the reason the archive
  // could not be read; nothing when every script is encrypted (or the archive holds none).
  static std::optional<std::string> PlainScriptIn(const std::string& zipPath);

  // Whether a manifest's archive holds a script bundle: "lua.zip" or "lua_<folders>.zip", the
  // only bundles the loader takes scripts from (the packer keeps other bundles off these names).
  static bool IsScriptArchive(const std::string& archiveName);

  // With AppConst::EncryptedScripts, the first script archive among `archives` (downloaded, not
  // yet extracted) that holds a plain script: the archive is removed, so a corrected version is
  // fetched again, and PlainScriptIn's text returned. Nothing when scripts are not encrypted or
  // every script is.
  static std::optional<std::string> RefusePlainScripts(const std::vector<FileEntityPtr>& archives);
};

}  // namespace ZvFramework

#pragma once
// Checks a resource tree before it is packed, so what would fail only on a phone fails here:
// config.txt (JSON, every required key, value types), the keys file, every template (shape,
// component types, field names and field types), every Lua script (compiled, not run), the
// content the player needs (first scene, notice layer, loading and dialog panels, language
// lists) and the portability of file and bundle names. Every finding names the file, the line
// where there is one, and what to do.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zvpack {

struct Finding {
  enum class Level { Error, Warning };
  Level level = Level::Error;
  std::string file;  // relative to the tree, "/"-separated ("package/config.txt")
  int line = 0;      // 1-based; 0 when the finding has no line
  std::string message;

  // "package/config.txt:3: ..." (the line only when there is one).
  std::string Text() const;
};

struct CheckReport {
  std::vector<Finding> findings;
  bool HasErrors() const;
  std::size_t Count(Finding::Level level) const;
};

// The keys config.txt must hold (the player stops reading the file at the first one missing).
const std::vector<std::string>& RequiredConfigKeys();
// Every key the player reads from config.txt, in the order it reads them.
const std::vector<std::string>& KnownConfigKeys();
// The component types a template may use, with the fields each reads (the engine's own types
// come from its registry; the shell's are listed here).
std::vector<std::string> KnownComponentTypes();

// Checks the text of a config.txt; findings carry `file`.
void CheckConfigText(const std::string& text, const std::string& file, CheckReport& report);
// Checks one template (JSON text); findings carry `file`.
void CheckTemplateText(const std::string& text, const std::string& file, CheckReport& report);
// Compiles one script (not run); a syntax error names its line.
void CheckScriptText(const std::string& text, const std::string& file, CheckReport& report);
// Errors for characters no file system takes, warnings for spaces, non-ASCII and names that
// end in a dot or a blank. `name` is one path part; `file` is what the finding names.
void CheckPortableName(const std::string& name, const std::string& file, CheckReport& report);

// The whole tree. `keys` as for `zvpack package` (default <tree>/package/keys.json). A tree that
// cannot even be scanned is one error.
CheckReport CheckTree(const std::filesystem::path& tree, const std::optional<std::filesystem::path>& keys);

}  // namespace zvpack

#pragma once
// The command line of the tools: one exit-code scheme and messages that name what is wrong.
//   0  success (also --help and --version)
//   1  the tool's job itself failed (a check that found faults, a game that failed)
//   2  bad usage or unusable input
// CLI11's own codes (105 and up) never reach the shell: every parse error becomes 2.

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "zv_version.h"

namespace zvtools {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Adds `--version`, which prints "<tool> <version>" and exits with 0.
inline void AddVersionFlag(CLI::App& cli, const std::string& tool) {
  cli.set_version_flag("--version", tool + " " + kVersion, "print the version and exit");
}

namespace detail {

// The arguments CLI11 lists after "...not expected: ".
inline std::vector<std::string> ExtraArguments(const std::string& message) {
  std::vector<std::string> words;
  const auto colon = message.find(": ");
  if (colon == std::string::npos) return words;
  std::istringstream in(message.substr(colon + 2));
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

inline std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace detail

// The reason of a parse error in this project's words: unknown options and stray arguments are
// named as such.
inline std::string DescribeParseError(const CLI::ParseError& error) {
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    std::string options;
    std::string arguments;
    for (const std::string& word : detail::ExtraArguments(error.what())) {
      std::string& list = word.size() > 1 && word[0] == '-' ? options : arguments;
      list += (list.empty() ? "" : ", ") + detail::Quoted(word);
    }
    std::string text;
    if (!options.empty()) text = "unknown option " + options;
    if (!arguments.empty()) text += (text.empty() ? "" : "; ") + std::string("unexpected argument ") + arguments;
    if (!text.empty()) return text;
  }
  return error.what();
}

// Parses the command line. Returns nothing when the tool should go on, else the exit code: 0
// after --help or --version (printed to stdout), 2 after a usage error (one line on stderr,
// "<tool>: <reason> (see <tool> --help)"). A tool with subcommands names a first word that is
// none of them: `zvpack frobnicate` is an unknown subcommand, not a missing one.
inline std::optional<int> ParseCommandLine(CLI::App& cli, int argc, char** argv, const std::string& tool) {
  const auto subcommands = cli.get_subcommands([](const CLI::App*) { return true; });
  if (!subcommands.empty() && argc > 1 && argv[1][0] != '-') {
    const std::string word = argv[1];
    std::string known;
    bool found = false;
    for (const CLI::App* sub : subcommands) {
      found = found || sub->get_name() == word;
      known += (known.empty() ? "" : ", ") + sub->get_name();
    }
    if (!found) {
      std::fprintf(stderr, "%s: unknown subcommand \"%s\" (the subcommands are %s; see %s --help)\n", tool.c_str(),
                   word.c_str(), known.c_str(), tool.c_str());
      return kExitUsage;
    }
  }
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return cli.exit(help) == 0 ? kExitOk : kExitUsage;
  } catch (const CLI::CallForAllHelp& help) {
    return cli.exit(help) == 0 ? kExitOk : kExitUsage;
  } catch (const CLI::CallForVersion& version) {
    return cli.exit(version) == 0 ? kExitOk : kExitUsage;
  } catch (const CLI::Success&) {
    return kExitOk;
  } catch (const CLI::ParseError& error) {
    std::string help = tool;
    std::vector<const CLI::App*> apps{&cli};
    for (const CLI::App* sub : subcommands)
      if (sub->parsed()) {
        help += " " + sub->get_name();
        apps.push_back(sub);
      }
    // CLI11 names a missing required option before an unknown one; the unknown one is the
    // likelier mistake (a misspelt --tree), so it is named first.
    std::string reason = DescribeParseError(error);
    std::string unknown;
    for (int i = 1; i < argc; ++i) {
      std::string word = argv[i];
      if (word == "--") break;
      if (word.size() < 2 || word[0] != '-' || (word[1] >= '0' && word[1] <= '9')) continue;
      word = word.substr(0, word.find('='));
      bool known = false;
      for (const CLI::App* app : apps)
        for (const CLI::Option* option : app->get_options()) known = known || option->check_name(word);
      if (!known) unknown += (unknown.empty() ? "" : ", ") + detail::Quoted(word);
    }
    if (!unknown.empty()) reason = "unknown option " + unknown;
    if (subcommands.size() > 0 && dynamic_cast<const CLI::RequiredError*>(&error) != nullptr && argc == 1) {
      std::string known;
      for (const CLI::App* sub : subcommands) known += (known.empty() ? "" : ", ") + sub->get_name();
      reason = "a subcommand is required: " + known;
    }
    std::fprintf(stderr, "%s: %s (see %s --help)\n", tool.c_str(), reason.c_str(), help.c_str());
    return kExitUsage;
  }
  return std::nullopt;
}

}  // namespace zvtools

// zvpack: the packer. `zvpack package` turns a resource tree into the package that ships inside
// the app (bundles, manifest, init.txt, the package files).

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "package_writer.h"

namespace {

int Refuse(const std::string& reason) {
  std::fprintf(stderr, "zvpack: %s\n", reason.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"zvpack: turns a resource tree into a game package"};
  cli.require_subcommand(1);

  std::string tree;
  std::string out;
  bool encryptScripts = false;
  std::optional<std::string> keys;
  auto* package = cli.add_subcommand("package", "write the package: bundles, manifest, init.txt and the package/ files");
  package->add_option("--tree", tree, "resource tree: package/, lua/, assets/")->required();
  package->add_option("--out", out, "package folder to write (replaces an earlier package there)")->required();
  package->add_flag("--encrypt-scripts", encryptScripts, "encrypt every script with its own key");
  package->add_option("--keys", keys, "keys file (default: <tree>/package/keys.json)");

  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = cli.exit(error);
    return code == 0 ? 0 : 2;
  }

  try {
    zvpack::PackageOptions options;
    options.tree = tree;
    options.out = out;
    options.encryptScripts = encryptScripts;
    if (keys) options.keys = *keys;
    const zvpack::PackageSummary summary = zvpack::WritePackage(options);
    for (const auto& warning : summary.warnings) std::fprintf(stderr, "zvpack: warning: %s\n", warning.c_str());
    std::printf("zvpack: %zu bundles written (the manifest and %zu script bundle%s among them), %zu assets%s, "
                "%zu package files copied, %llu bytes, in %s\n",
                summary.bundles, summary.scriptBundles, summary.scriptBundles == 1 ? "" : "s", summary.assets,
                encryptScripts ? " (scripts encrypted)" : "", summary.packageFiles,
                static_cast<unsigned long long>(summary.bytes), out.c_str());
    return 0;
  } catch (const std::exception& error) {
    return Refuse(error.what());
  }
}

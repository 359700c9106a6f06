// zvpack: the packer. `zvpack package` turns a resource tree into the package that ships inside
// the app (bundles, manifest, init.txt, the package files); `zvpack publish` writes a CDN tree;
// `zvpack list` prints a version manifest; `zvpack keys` makes a key pair for signing versions
// and a fresh keys file; `zvpack init` writes a starter tree; `zvpack validate` checks a tree;
// `zvpack diff` compares two CDN trees and `zvpack verify` checks one (and its server).

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>
#include <fcntl.h>
#include <unistd.h>

#include "cdn_compare.h"
#include "cdn_publisher.h"
#include "crypto/manifest_signature.h"
#include "formats/version_manifest.h"
#include "game_keys.h"
#include "package_writer.h"
#include "starter_tree.h"
#include "tool_cli.h"
#include "tree_check.h"

namespace {

int Refuse(const std::string& reason) {
  std::fprintf(stderr, "zvpack: %s\n", reason.c_str());
  return zvtools::kExitUsage;
}

// Prints every finding to stderr; true when none is an error.
bool Report(const zvpack::CheckReport& report) {
  for (const auto& finding : report.findings)
    std::fprintf(stderr, "zvpack: %s: %s\n", finding.level == zvpack::Finding::Level::Error ? "error" : "warning",
                 finding.Text().c_str());
  return !report.HasErrors();
}

// The check `package` and `publish` run first: a tree with errors is not written.
bool TreeIsUsable(const std::string& tree, const std::optional<std::string>& keys) {
  std::optional<std::filesystem::path> keysPath;
  if (keys) keysPath = *keys;
  const auto report = zvpack::CheckTree(tree, keysPath);
  if (Report(report)) return true;
  std::fprintf(stderr, "zvpack: %zu error%s in %s; nothing was written (zvpack validate --tree %s checks again)\n",
               report.Count(zvpack::Finding::Level::Error), report.Count(zvpack::Finding::Level::Error) == 1 ? "" : "s",
               tree.c_str(), tree.c_str());
  return false;
}

int Validate(const std::string& tree, const std::optional<std::string>& keys, bool listComponents) {
  if (listComponents) {
    for (const auto& name : zvpack::KnownComponentTypes()) std::printf("%s\n", name.c_str());
    return zvtools::kExitOk;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(tree, ec)) return Refuse(tree + " is not a folder");
  std::optional<std::filesystem::path> keysPath;
  if (keys) keysPath = *keys;
  const auto report = zvpack::CheckTree(tree, keysPath);
  const bool ok = Report(report);
  std::printf("zvpack: %s: %zu error%s, %zu warning%s\n", tree.c_str(), report.Count(zvpack::Finding::Level::Error),
              report.Count(zvpack::Finding::Level::Error) == 1 ? "" : "s",
              report.Count(zvpack::Finding::Level::Warning),
              report.Count(zvpack::Finding::Level::Warning) == 1 ? "" : "s");
  return ok ? zvtools::kExitOk : zvtools::kExitFailed;
}

int Init(const std::string& dir) {
  try {
    const auto summary = zvpack::WriteStarterTree(dir);
    for (const auto& file : summary.files) std::printf("zvpack: wrote %s/%s\n", dir.c_str(), file.c_str());
    std::printf(
        "zvpack: a new game in %s. Pack and play it:\n"
        "  zvpack package --tree %s --out %s/build/package\n"
        "  zvshell --package %s/build/package --data %s/build/data --seconds 2\n"
        "The game server's RSA private key is %s/secrets/game_server_rsa_private.xml: keep it off the package and "
        "the CDN.\n",
        dir.c_str(), dir.c_str(), dir.c_str(), dir.c_str(), dir.c_str(), dir.c_str());
    return zvtools::kExitOk;
  } catch (const std::exception& error) {
    return Refuse(error.what());
  }
}

std::string Size(int64_t bytes) { return std::to_string(bytes) + " B"; }

int Diff(const std::string& olderDir, const std::string& newerDir) {
  try {
    const auto older = zvpack::ReadCdnTree(olderDir);
    const auto newer = zvpack::ReadCdnTree(newerDir);
    const auto changes = zvpack::DiffCdnTrees(older, newer);
    std::size_t counts[3] = {0, 0, 0};
    int64_t download = 0;
    for (const auto& change : changes) {
      switch (change.kind) {
        case zvpack::ArchiveChange::Kind::Added:
          std::printf("added\t%s\t%s\n", change.name.c_str(), Size(change.newSize).c_str());
          download += change.newSize;
          break;
        case zvpack::ArchiveChange::Kind::Changed:
          std::printf("changed\t%s\t%s -> %s\n", change.name.c_str(), Size(change.oldSize).c_str(),
                      Size(change.newSize).c_str());
          download += change.newSize;
          break;
        case zvpack::ArchiveChange::Kind::Removed:
          std::printf("removed\t%s\t%s\n", change.name.c_str(), Size(change.oldSize).c_str());
          break;
      }
      ++counts[static_cast<int>(change.kind)];
    }
    std::printf("zvpack: version %s -> %s: %zu added, %zu changed, %zu removed, %s to download\n",
                older.versionNumber.c_str(), newer.versionNumber.c_str(), counts[0], counts[1], counts[2],
                Size(download).c_str());
    return zvtools::kExitOk;
  } catch (const std::exception& error) {
    return Refuse(error.what());
  }
}

int Verify(const std::string& dir, const std::optional<std::string>& url) {
  try {
    const auto tree = zvpack::ReadCdnTree(dir);
    const auto faults = zvpack::VerifyCdnTree(dir, url);
    for (const auto& fault : faults) std::fprintf(stderr, "zvpack: error: %s\n", fault.c_str());
    if (!faults.empty()) {
      std::printf("zvpack: %s: %zu fault%s found\n", dir.c_str(), faults.size(), faults.size() == 1 ? "" : "s");
      return zvtools::kExitFailed;
    }
    std::printf("zvpack: %s: version %s, %zu archives verified%s\n", dir.c_str(), tree.versionNumber.c_str(),
                tree.entries.size(), url ? (", served with byte ranges by " + *url).c_str() : "");
    return zvtools::kExitOk;
  } catch (const std::exception& error) {
    return Refuse(error.what());
  }
}

int MakeGameKeys(const std::string& keysFile, const std::string& serverKey) {
  try {
    std::error_code ec;
    if (std::filesystem::exists(keysFile, ec))
      return Refuse(keysFile + " exists (an existing keys file is never replaced)");
    const auto keys = zvpack::GenerateGameKeys();
    zvpack::WriteNewSecretFile(serverKey, keys.serverPrivateXml);
    try {
      zvpack::WriteNewSecretFile(keysFile, keys.keysJson);
    } catch (...) {
      std::filesystem::remove(serverKey, ec);
      throw;
    }
    std::printf("zvpack: keys file written to %s (for the package: package/keys.json)\n", keysFile.c_str());
    std::printf("zvpack: the game server's RSA private key written to %s (keep it on the server only)\n",
                serverKey.c_str());
    return zvtools::kExitOk;
  } catch (const std::exception& error) {
    return Refuse(error.what());
  }
}

// One line per entry, tab-separated: name, MD5, size, change marker, module bits, first and last
// byte in the data file. Scripts (and the benchmarks) read the byte ranges from it.
int ListManifest(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Refuse("cannot read " + path);
  // The braces keep this from being parsed as a function declaration, and the iterator pair still
  // selects the range constructor.
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  try {
    // An exception from reading the manifest is caught below and becomes a refusal that names the
    // file, with exit status 2.
    for (const auto& e : ZvFramework::VersionManifest::Read(bytes))
      std::printf("%s\t%s\t%lld\t%s\t%d\t%u\t%u\n", e.fileName.c_str(), e.md5.c_str(), static_cast<long long>(e.size),
                  e.check.c_str(), e.module, e.startPos, e.endPos);
  } catch (const std::exception& error) {
    return Refuse(path + ": " + error.what());
  }
  return 0;
}

// Writes a new private key to `path` (owner-only, never over an existing file) and prints the
// public key with the line the package's keys file takes.
int MakeSigningKeys(const std::string& path) {
  try {
    // The pair is made before the file is opened, so a failure here leaves no empty key file
    // behind.
    const auto pair = ZvFramework::ManifestSignature::Generate();
    // O_EXCL makes the existence check and the creation one step, so no other process can slip a
    // file in between. The mode is given at creation, so the key is at no moment readable by group
    // or others.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return Refuse(path + ": " + std::strerror(errno) + " (an existing key is never replaced)");
    // A short write counts as a failure too, since part of a PEM text is no usable key.
    const bool written = ::write(fd, pair.privateKeyPem.data(), pair.privateKeyPem.size()) ==
                         static_cast<ssize_t>(pair.privateKeyPem.size());
    // Kept apart from the write result so that the descriptor is closed even after a failed write;
    // some write errors are also reported only on close.
    const bool closed = ::close(fd) == 0;
    // The partial file has to go, because O_EXCL would make the next attempt with the same path
    // fail.
    if (!written || !closed) {
      ::unlink(path.c_str());
      return Refuse(path + ": the key could not be written");
    }
    // Only the path of the private key is printed; the key itself goes nowhere but into the file.
    std::printf("zvpack: private signing key written to %s (keep it secret: zvpack publish --sign %s)\n", path.c_str(),
                path.c_str());
    std::printf("zvpack: public key for the package's keys.json:\n  \"ManifestPublicKey\": \"%s\"\n",
                pair.publicKeyBase64.c_str());
    return 0;
  } catch (const std::exception& error) {
    return Refuse(error.what());
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"zvpack: turns a resource tree into a game package"};
  cli.require_subcommand(1);
  zvtools::AddVersionFlag(cli, "zvpack");

  std::string tree;
  std::string out;
  bool encryptScripts = false;
  std::optional<std::string> keys;
  auto* package =
      cli.add_subcommand("package", "write the package: bundles, manifest, init.txt and the package/ files");
  package->add_option("--tree", tree, "resource tree: package/, lua/, assets/")->required();
  package->add_option("--out", out, "package folder to write (replaces an earlier package there)")->required();
  package->add_flag("--encrypt-scripts", encryptScripts, "encrypt every script with its own key");
  package->add_option("--keys", keys, "keys file (default: <tree>/package/keys.json)");

  std::string version;
  std::string encoding = "plain";
  std::optional<std::string> seedPackage;
  bool publishEncrypt = false;
  std::optional<std::string> publishKeys;
  std::string cdnOut;
  std::string publishTree;
  auto* publish =
      cli.add_subcommand("publish", "write the CDN tree of one resource version: archives, data file, manifest");
  publish->add_option("--tree", publishTree, "resource tree: package/, lua/, assets/")->required();
  publish->add_option("--out", cdnOut, "CDN folder to write (replaces an earlier CDN tree there)")->required();
  publish->add_option("--version", version, "the resource version number")->required();
  publish->add_option("--encoding", encoding, "encoding of asset bundles")
      ->check(CLI::IsMember({"plain", "full", "head"}));
  publish->add_option("--package", seedPackage,
                      "also write this version's version.txt and version_num.txt into this package");
  publish->add_flag("--encrypt-scripts", publishEncrypt, "encrypt every script with its own key");
  publish->add_option("--keys", publishKeys, "keys file (default: <tree>/package/keys.json)");

  std::optional<std::string> signingKey;
  publish->add_option("--sign", signingKey,
                      "Ed25519 private key (PEM, from zvpack keys): write version.sig, the signature of the version");

  bool publishForce = false;
  publish->add_flag("--force", publishForce,
                    "replace the tree at --out even when its version is higher, or the same with other content");

  std::optional<std::string> keysOut;
  std::optional<std::string> gameKeysFile;
  std::optional<std::string> serverKeyFile;
  auto* keysCommand = cli.add_subcommand(
      "keys", "make keys: an Ed25519 pair for signing versions (--out), a fresh keys file for a game (--keys-file)");
  keysCommand->add_option("--out", keysOut, "the signing key file to write (not replaced when it exists)");
  auto* keysFileOption = keysCommand->add_option("--keys-file", gameKeysFile,
                                                 "a new keys file to write: random secrets and a new RSA public key");
  keysCommand
      ->add_option("--server-key", serverKeyFile,
                   "where the RSA private key goes (for the game server; never inside the package)")
      ->needs(keysFileOption);
  keysFileOption->needs("--server-key");

  std::string initDir;
  auto* init = cli.add_subcommand("init", "write a starter resource tree that packs and runs at once");
  init->add_option("dir", initDir, "the new tree's folder (new or empty)")->required();

  std::string validateTree;
  std::optional<std::string> validateKeys;
  bool listComponents = false;
  auto* validate = cli.add_subcommand(
      "validate", "check a resource tree: config.txt, keys, templates, scripts, names (package and publish do too)");
  validate->add_option("--tree", validateTree, "resource tree: package/, lua/, assets/");
  validate->add_option("--keys", validateKeys, "keys file (default: <tree>/package/keys.json)");
  validate->add_flag("--list-components", listComponents, "print the component types templates may use");

  std::string diffOld;
  std::string diffNew;
  auto* diff = cli.add_subcommand("diff", "list the archives a CDN tree adds, changes and removes against another");
  diff->add_option("old", diffOld, "the earlier CDN tree")->required();
  diff->add_option("new", diffNew, "the later CDN tree")->required();

  std::string verifyDir;
  std::optional<std::string> verifyUrl;
  auto* verify = cli.add_subcommand("verify", "check a CDN tree's archives, digests and byte ranges");
  verify->add_option("cdn", verifyDir, "the CDN tree")->required();
  verify->add_option("--url", verifyUrl,
                     "also ask the server that serves the tree (its base URL) for the version and for byte ranges");

  std::string manifest;
  auto* list =
      cli.add_subcommand("list", "print a version manifest: name, md5, size, check, module, first and last byte");
  list->add_option("manifest", manifest, "a version.txt")->required();

  if (const auto code = zvtools::ParseCommandLine(cli, argc, argv, "zvpack")) return *code;

  if (list->parsed()) return ListManifest(manifest);
  if (keysCommand->parsed()) {
    if (!keysOut && !gameKeysFile)
      return Refuse("keys: give --out FILE (a signing key), --keys-file FILE --server-key FILE (a keys file), or both");
    if (keysOut) {
      const int code = MakeSigningKeys(*keysOut);
      if (code != 0 || !gameKeysFile) return code;
    }
    return MakeGameKeys(*gameKeysFile, *serverKeyFile);
  }
  if (init->parsed()) return Init(initDir);
  if (validate->parsed()) {
    if (validateTree.empty() && !listComponents)
      return Refuse("validate: --tree is required (see zvpack validate --help)");
    return Validate(validateTree, validateKeys, listComponents);
  }
  if (diff->parsed()) return Diff(diffOld, diffNew);
  if (verify->parsed()) return Verify(verifyDir, verifyUrl);

  if (publish->parsed()) {
    if (!zvpack::ParseVersionNumber(version))
      return Refuse("--version \"" + version +
                    "\" is not a resource version number; give a whole number from 1, for example --version 2");
    if (!TreeIsUsable(publishTree, publishKeys)) return zvtools::kExitUsage;
    try {
      zvpack::PublishOptions options;
      options.tree = publishTree;
      options.out = cdnOut;
      options.version = version;
      options.encoding = encoding == "full"   ? zvpack::BundleEncoding::Full
                         : encoding == "head" ? zvpack::BundleEncoding::Head
                                              : zvpack::BundleEncoding::Plain;
      options.encryptScripts = publishEncrypt;
      if (publishKeys) options.keys = *publishKeys;
      if (seedPackage) options.package = *seedPackage;
      if (signingKey) options.signingKey = *signingKey;
      options.force = publishForce;
      const auto summary = zvpack::PublishCdn(options);
      std::printf("zvpack: version %s published: %zu archives, %llu bytes of data, in %s%s\n", version.c_str(),
                  summary.archives, static_cast<unsigned long long>(summary.dataBytes), cdnOut.c_str(),
                  seedPackage ? (", seeds written into " + *seedPackage).c_str() : "");
      return 0;
    } catch (const std::exception& error) {
      return Refuse(error.what());
    }
  }

  if (!TreeIsUsable(tree, keys)) return zvtools::kExitUsage;
  try {
    zvpack::PackageOptions options;
    options.tree = tree;
    options.out = out;
    options.encryptScripts = encryptScripts;
    if (keys) options.keys = *keys;
    const zvpack::PackageSummary summary = zvpack::WritePackage(options);
    for (const auto& warning : summary.warnings) std::fprintf(stderr, "zvpack: warning: %s\n", warning.c_str());
    std::printf(
        "zvpack: %zu bundles written (the manifest and %zu script bundle%s among them), %zu assets%s, "
        "%zu package files copied, %llu bytes, in %s\n",
        summary.bundles, summary.scriptBundles, summary.scriptBundles == 1 ? "" : "s", summary.assets,
        encryptScripts ? " (scripts encrypted)" : "", summary.packageFiles,
        static_cast<unsigned long long>(summary.bytes), out.c_str());
    return 0;
  } catch (const std::exception& error) {
    return Refuse(error.what());
  }
}

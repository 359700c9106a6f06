// zvpack: the packer. `zvpack package` turns a resource tree into the package that ships inside
// the app (bundles, manifest, init.txt, the package files); `zvpack publish` writes a CDN tree;
// `zvpack list` prints a version manifest; `zvpack keys` makes a key pair for signing versions.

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

#include "cdn_publisher.h"
#include "crypto/manifest_signature.h"
#include "formats/version_manifest.h"
#include "package_writer.h"

namespace {

// Returns the exit status so that a caller can report and leave in one statement. Messages go to
// stderr, which keeps the tab-separated listing on stdout free of them.
int Refuse(const std::string& reason) {
  std::fprintf(stderr, "zvpack: %s\n", reason.c_str());
  return 2;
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

// Declares the four subcommands, parses once, then runs the chosen one. The exit status is 0 on
// success and 2 for every failure handled here, whether it comes from the command line or from the
// work itself.
int main(int argc, char** argv) {
  CLI::App cli{"zvpack: turns a resource tree into a game package"};
  // Exactly one subcommand is accepted. The dispatch at the end depends on this: when it is not
  // list, keys or publish, it must be package.
  cli.require_subcommand(1);

  std::string tree;
  std::string out;
  bool encryptScripts = false;
  // Stays empty when the option is not given, which lets LoadKeys tell a file the user named from
  // the default path and word its error accordingly.
  std::optional<std::string> keys;
  auto* package =
      cli.add_subcommand("package", "write the package: bundles, manifest, init.txt and the package/ files");
  package->add_option("--tree", tree, "resource tree: package/, lua/, assets/")->required();
  package->add_option("--out", out, "package folder to write (replaces an earlier package there)")->required();
  package->add_flag("--encrypt-scripts", encryptScripts, "encrypt every script with its own key");
  package->add_option("--keys", keys, "keys file (default: <tree>/package/keys.json)");

  // Publish binds its options to variables of its own, even where package has an option of the
  // same name, so neither subcommand's declarations touch the other's values.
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
  // The check rejects other words during parsing, so the mapping to BundleEncoding further down
  // can treat whatever is neither full nor head as plain.
  publish->add_option("--encoding", encoding, "encoding of asset bundles")
      ->check(CLI::IsMember({"plain", "full", "head"}));
  publish->add_option("--package", seedPackage,
                      "also write this version's version.txt and version_num.txt into this package");
  publish->add_flag("--encrypt-scripts", publishEncrypt, "encrypt every script with its own key");
  publish->add_option("--keys", publishKeys, "keys file (default: <tree>/package/keys.json)");

  std::optional<std::string> signingKey;
  publish->add_option("--sign", signingKey,
                      "Ed25519 private key (PEM, from zvpack keys): write version.sig, the signature of the version");

  std::string keysOut;
  auto* keysCommand = cli.add_subcommand(
      "keys", "make an Ed25519 key pair for signing published versions: the private key file and the public key");
  keysCommand->add_option("--out", keysOut, "the private key file to write (not replaced when it exists)")->required();

  std::string manifest;
  auto* list =
      cli.add_subcommand("list", "print a version manifest: name, md5, size, check, module, first and last byte");
  list->add_option("manifest", manifest, "a version.txt")->required();

  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // CLI11 reports a request for help through this exception as well. For that, exit prints the
    // help text and returns 0, while its various error codes are all folded into 2.
    const int code = cli.exit(error);
    return code == 0 ? 0 : 2;
  }

  if (list->parsed()) return ListManifest(manifest);
  if (keysCommand->parsed()) return MakeSigningKeys(keysOut);

  if (publish->parsed()) {
    try {
      zvpack::PublishOptions options;
      options.tree = publishTree;
      options.out = cdnOut;
      options.version = version;
      options.encoding = encoding == "full"   ? zvpack::BundleEncoding::Full
                         : encoding == "head" ? zvpack::BundleEncoding::Head
                                              : zvpack::BundleEncoding::Plain;
      options.encryptScripts = publishEncrypt;
      // Optional settings are copied only when given, so that PublishCdn sees an absent one as
      // absent and not as an empty path.
      if (publishKeys) options.keys = *publishKeys;
      if (seedPackage) options.package = *seedPackage;
      if (signingKey) options.signingKey = *signingKey;
      const auto summary = zvpack::PublishCdn(options);
      // The string joined for the seeds message is a temporary that lives until the whole call
      // ends, so its c_str stays valid while printf reads it.
      std::printf("zvpack: version %s published: %zu archives, %llu bytes of data, in %s%s\n", version.c_str(),
                  summary.archives, static_cast<unsigned long long>(summary.dataBytes), cdnOut.c_str(),
                  seedPackage ? (", seeds written into " + *seedPackage).c_str() : "");
      return 0;
    } catch (const std::exception& error) {
      // Catching std::exception covers PackError and also the errors that throwing std::filesystem
      // calls raise.
      return Refuse(error.what());
    }
  }

  // Only package can be left at this point.
  try {
    zvpack::PackageOptions options;
    options.tree = tree;
    options.out = out;
    options.encryptScripts = encryptScripts;
    if (keys) options.keys = *keys;
    const zvpack::PackageSummary summary = zvpack::WritePackage(options);
    // Warnings leave the exit status at 0: by now the package is in place.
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

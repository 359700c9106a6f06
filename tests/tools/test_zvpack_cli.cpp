// zvpack as a game team's CI runs it: exit codes (0 done, 1 a check found faults, 2 bad usage or
// unusable input), messages that name the mistake, and the starter tree through every subcommand.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "support/temp_dir.h"
#include "zv_version.h"

namespace fs = std::filesystem;

namespace {

// Holds what one zvpack run left behind. The code stays -1 unless a normal exit is seen, a value
// outside the 0, 1 and 2 the tests expect, so such a run cannot pass for a real result.
struct CliRun {
  int code = -1;
  std::string out;
  std::string err;
};

class ZvpackCli : public ::testing::Test {
 protected:
  // Runs through the shell after a cd into the temp folder, so relative paths in the arguments
  // land there, while a relative ZVPACK_EXE would be looked up there too. The arguments are pasted
  // in unquoted: the shell splits them into words, and an empty string passes none. Each call
  // overwrites stdout.txt and stderr.txt, so a test must not use those names for its own files.
  CliRun Zvpack(const std::string& arguments) {
    const std::string command = std::string("cd \"") + m_dir.path().string() + "\" && \"" + ZVPACK_EXE + "\" " +
                                arguments + " >stdout.txt 2>stderr.txt";
    // std::system returns a wait status, not an exit code, hence the macros below. A zvpack killed
    // by a signal normally shows up as the shell's own exit code, 128 plus the signal number; -1
    // means that the shell itself did not exit normally.
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, zvtest::ReadFile(m_dir / "stdout.txt"),
            zvtest::ReadFile(m_dir / "stderr.txt")};
  }
  // GoogleTest builds a new fixture for each test, so no test sees another's trees.
  zvtest::TempDir m_dir;
};

TEST_F(ZvpackCli, BadInputGivesItsExitCodeAndNamesTheMistake) {
  // An ASSERT, because later cases need game to exist: they must fail for the mistake they name,
  // not for a missing tree.
  ASSERT_EQ(Zvpack("init game").code, 0);
  zvtest::WriteFile(m_dir / "full" / "file.txt", "taken");
  struct Case {
    std::string args;
    int code;
    std::string says;  // in stderr
  };
  // The cases share one folder and run in order, so none may rely on output from another. The
  // --bogus case also lacks --out, which pins down that the unknown option is the mistake
  // reported.
  const std::vector<Case> cases = {
      {"frobnicate", 2, "zvpack: unknown subcommand \"frobnicate\" (the subcommands are package, publish"},
      {"", 2, "zvpack: a subcommand is required: package, publish"},
      {"package --bogus --tree game", 2, "zvpack: unknown option \"--bogus\" (see zvpack package --help)"},
      {"package --tree game", 2, "--out is required"},
      {"package --tree game --out pkg stray", 2, "unexpected argument \"stray\""},
      {"publish --tree game --out cdn --version abc", 2, "--version \"abc\" is not a resource version number"},
      {"publish --tree game --out cdn --version 0", 2, "--version \"0\" is not a resource version number"},
      {"publish --tree game --out cdn --version -5", 2, "--version \"-5\" is not a resource version number"},
      {"publish --tree game --out cdn --encoding zip --version 2", 2, "--encoding"},
      {"init full", 2, "exists and is not an empty folder"},
      {"validate --tree nowhere", 2, "nowhere is not a folder"},
      {"validate", 2, "--tree is required"},
      {"diff nowhere game", 2, "nowhere is not a CDN tree"},
      {"verify game", 2, "is not a CDN tree"},
      {"list nowhere.txt", 2, "cannot read nowhere.txt"},
      {"keys", 2, "give --out FILE"},
      {"keys --keys-file k.json", 2, "--keys-file requires --server-key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const CliRun run = Zvpack(c.args);
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // Exactly one line: a refusal must not add usage text or a second error after the message.
    EXPECT_EQ(zvtest::Lines(run.err).size(), 1u) << run.err;
  }
  // These are the output folders named in the publish and package cases; a refused run must not
  // create them.
  EXPECT_FALSE(fs::exists(m_dir / "cdn"));
  EXPECT_FALSE(fs::exists(m_dir / "pkg"));
}

TEST_F(ZvpackCli, HelpAndVersionEndWithZero) {
  const CliRun version = Zvpack("--version");
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, std::string("zvpack ") + zvtools::kVersion + "\n");
  const CliRun help = Zvpack("publish --help");
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("--force"), std::string::npos) << help.out;
}

// The starter tree packs, validates, publishes, and a broken copy is refused before anything is
// written; a published version can only grow.
TEST_F(ZvpackCli, TheStarterTreeGoesThroughEverySubcommand) {
  const CliRun init = Zvpack("init game");
  ASSERT_EQ(init.code, 0) << init.err;
  // The mask leaves only the rwx bits, and equality demands exactly 0600: any group or other
  // access to the private key fails the test.
  EXPECT_EQ(fs::status(m_dir / "game" / "secrets" / "game_server_rsa_private.xml").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  const CliRun validate = Zvpack("validate --tree game");
  EXPECT_EQ(validate.code, 0) << validate.err;
  EXPECT_EQ(validate.err, "");
  EXPECT_NE(validate.out.find("0 errors, 0 warnings"), std::string::npos) << validate.out;
  EXPECT_EQ(Zvpack("package --tree game --out pkg").code, 0);
  EXPECT_TRUE(fs::exists(m_dir / "pkg" / "init.txt"));

  ASSERT_EQ(Zvpack("publish --tree game --out v1 --version 1").code, 0);
  // Repeating a version number is accepted while the tree is unchanged; the file added next makes
  // the same command end with 2.
  const CliRun same = Zvpack("publish --tree game --out v1 --version 1");
  EXPECT_EQ(same.code, 0) << same.err;
  zvtest::WriteFile(m_dir / "game" / "lua" / "Game" / "Lobby.lua", "return {}\n");
  const CliRun sameNumber = Zvpack("publish --tree game --out v1 --version 1");
  EXPECT_EQ(sameNumber.code, 2);
  EXPECT_NE(sameNumber.err.find("publish it as version 2"), std::string::npos) << sameNumber.err;
  // A separate folder leaves v1 as it was, so diff has two versions to compare.
  ASSERT_EQ(Zvpack("publish --tree game --out v2 --version 2").code, 0);

  const CliRun diff = Zvpack("diff v1 v2");
  EXPECT_EQ(diff.code, 0) << diff.err;
  EXPECT_NE(diff.out.find("added\tlua_game.zip\t"), std::string::npos) << diff.out;
  EXPECT_NE(diff.out.find("changed\tlua.zip\t"), std::string::npos) << diff.out;  // luabundle.txt lists it
  EXPECT_NE(diff.out.find("version 1 -> 2: 1 added, 2 changed, 0 removed"), std::string::npos) << diff.out;

  EXPECT_EQ(Zvpack("verify v2").code, 0);
  // Damages the published archive only after verify has passed on the intact tree, so the 1 that
  // follows comes from this file.
  zvtest::WriteFile(m_dir / "v2" / "lua_game.zip", "not the archive");
  const CliRun broken = Zvpack("verify v2");
  EXPECT_EQ(broken.code, 1) << broken.err;
  EXPECT_NE(broken.err.find("zvpack: error: lua_game.zip: "), std::string::npos) << broken.err;

  zvtest::WriteFile(m_dir / "game" / "lua" / "Main.lua", "function Main(\n");
  const CliRun bad = Zvpack("package --tree game --out pkg2");
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.err.find("zvpack: error: lua/Main.lua:2: Lua syntax error"), std::string::npos) << bad.err;
  EXPECT_FALSE(fs::exists(m_dir / "pkg2"));
  // The same broken tree gives 1 here but 2 from package: for validate a fault is a finding, for
  // package it is unusable input.
  EXPECT_EQ(Zvpack("validate --tree game").code, 1);
}

TEST_F(ZvpackCli, KeysWriteAKeysFileAndKeepThePrivateHalfApart) {
  const CliRun keys = Zvpack("keys --keys-file keys.json --server-key server.xml --out signing.pem");
  ASSERT_EQ(keys.code, 0) << keys.err;
  EXPECT_NE(keys.out.find("\"ManifestPublicKey\": \""), std::string::npos) << keys.out;
  const std::string file = zvtest::ReadFile(m_dir / "keys.json");
  EXPECT_NE(file.find("\"RsaPublicKeyXml\""), std::string::npos);
  // In the RSA XML key format, D is the private exponent. It must be absent from the keys file and
  // present in the server key.
  EXPECT_EQ(file.find("<D>"), std::string::npos);
  EXPECT_NE(zvtest::ReadFile(m_dir / "server.xml").find("<D>"), std::string::npos);
  EXPECT_TRUE(fs::exists(m_dir / "signing.pem"));
  const CliRun again = Zvpack("keys --keys-file keys.json --server-key other.xml");
  EXPECT_EQ(again.code, 2);
  EXPECT_NE(again.err.find("never replaced"), std::string::npos) << again.err;
  // The refused second run must leave keys.json byte for byte as it was and write no other.xml,
  // which would be a private key without its public half.
  EXPECT_EQ(zvtest::ReadFile(m_dir / "keys.json"), file);
  EXPECT_FALSE(fs::exists(m_dir / "other.xml"));
}

}  // namespace

// The zvserve tool as a process: it prints where it listens, answers, and stops with exit code 0
// on SIGTERM and SIGINT; bad input is one line on stderr and exit code 2.

#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "crypto/des_encrypt.h"
#include "local_server.h"
#include "support/temp_dir.h"
#include "zv_version.h"
#include "zvserve_fixture.h"

namespace {

using nlohmann::json;

// Runs the zvserve executable as a child process and judges it from outside: by its output, its
// HTTP answers and its exit code. Spawn connects the child's stdout and stderr to pipes, the read
// helpers collect the text, and ExitCode waits for the end. A test reads the pipes before it
// waits, because a child blocked on a full pipe would never exit, and closes both descriptors
// last. The server's port is learned from the text it prints.
struct Child {
  pid_t pid = -1;
  int out = -1;
  int err = -1;
};

// Starts the tool with `args` and returns its pid and the read ends of both pipes, which the
// caller must close. If a pipe or the fork fails, pid is -1.
Child Spawn(const std::vector<std::string>& args) {
  int out[2];
  int err[2];
  // Close-on-exec keeps the pipe ends from leaking into the started program. The copies dup2 makes
  // do not carry the flag, so the child's stdout and stderr stay open.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return {};
  std::vector<char*> argv;
  std::string exe = ZVSERVE_EXE;
  argv.push_back(exe.data());
  // argv holds pointers into `exe` and `copies`, so both must stay alive and unchanged until
  // execv. All of it is built before the fork, since a child of a process with several threads may
  // safely do very little before exec.
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(err[0]);
    execv(argv[0], argv.data());
    // Reached only if execv failed. _exit skips the exit handlers and buffered output inherited
    // from the test process; 127 is the shell's code for a command that could not be run.
    _exit(127);
  }
  // The parent must drop its write ends, or the pipes would never report end of file, even after
  // the child has gone.
  close(out[1]);
  close(err[1]);
  return {pid, out[0], err[0]};
}

// Reads from `fd` until `done` says the text is complete, the pipe closes or 20 s pass.
std::string ReadUntil(int fd, const std::function<bool(const std::string&)>& done) {
  std::string text;
  char buffer[1024];
  while (!done(text)) {
    pollfd waiting{fd, POLLIN, 0};
    // The limit applies to each wait, not to the whole read. Zero means it ran out, a negative
    // value an error; either way the text so far is returned.
    if (poll(&waiting, 1, 20000) <= 0) break;
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  return text;
}

// The condition is never met, so this reads until the child closes the stream, normally by
// exiting, or falls silent for 20 s.
std::string ReadAll(int fd) {
  return ReadUntil(fd, [](const std::string&) { return false; });
}

// Blocks until the child ends and reaps it, so it works once per pid. Death by a signal gives 128
// plus its number, as shells report it: SIGKILL (9) becomes 137.
int ExitCode(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class ZvServeProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    zvtest::WriteFile(m_dir / "keys.json", zvtest::TestKeysJson());
    zvtest::WriteFile(m_dir / "cdn" / "version_num.txt", "3");
    zvtest::WriteFile(m_dir / "config.json", R"({"update": {"version": "2.0.0"}})");
  }

  zvtest::TempDir m_dir;
};

TEST_F(ZvServeProcess, ServesUntilASignalThenExitsCleanly) {
  // Both rounds share one folder, so the telemetry written in the first is still there in the
  // second.
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    const Child child = Spawn({"--config", (m_dir / "config.json").string(), "--cdn", (m_dir / "cdn").string(),
                               "--keys", (m_dir / "keys.json").string(), "--state-dir", (m_dir / "state").string()});
    ASSERT_GT(child.pid, 0);
    // The control line serves as the end mark: the listening and update lines checked below must
    // have been printed by then.
    const std::string banner = ReadUntil(
        child.out, [](const std::string& text) { return text.find("zvserve: control") != std::string::npos; });
    std::smatch match;
    const std::regex listening(R"(^zvserve: listening on http://127\.0\.0\.1:(\d+)\n)");
    const bool found = std::regex_search(banner, match, listening);
    // The failure message reads stderr to its end, so a child that is still running has to be
    // killed first or that read would wait for its time-out.
    if (!found) kill(child.pid, SIGKILL);
    ASSERT_TRUE(found) << banner << ReadAll(child.err);
    const int port = std::stoi(match[1]);
    EXPECT_NE(banner.find("zvserve: update http://127.0.0.1:" + std::to_string(port) + "/UpdateUrl\n"),
              std::string::npos)
        << banner;

    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(10);
    const auto version = client.Get("/UpdateUrl?appv=1.0.0&v=1&langCode=vi");
    ASSERT_TRUE(version);
    const json entry = json::parse(version->body).at("version").at(0);
    EXPECT_EQ(entry.at("version"), "2.0.0");
    // The server sends the CDN address enciphered with the DesKey from keys.json. Getting it back
    // with the test key shows that the file was loaded and that the address names the actual port.
    EXPECT_EQ(ZvFramework::DESEncrypt::decryptWithKeyIV(entry.at("urls").at(0), zvtest::TEST_DES_KEY, ""),
              "http://127.0.0.1:" + std::to_string(port) + "/cdn");
    const auto number = client.Get("/cdn/version_num.txt");
    ASSERT_TRUE(number);
    EXPECT_EQ(number->body, "3");
    ASSERT_TRUE(client.Post("/log/store", httplib::Params{{"cmd", "loading"}}));
    EXPECT_EQ(zvtest::Lines(zvtest::ReadFile(m_dir / "state" / "telemetry.jsonl")).size(),
              signal == SIGTERM ? 1u : 2u);  // the default log in the state folder, appended to

    kill(child.pid, signal);
    // Reading to the end of stdout waits for the shutdown. Exit code 0 then proves that the signal
    // was handled, since an unhandled SIGTERM (15) would give 143.
    EXPECT_NE(ReadAll(child.out).find("zvserve: stopped\n"), std::string::npos);
    EXPECT_EQ(ExitCode(child.pid), 0);
    close(child.out);
    close(child.err);
  }
}

TEST_F(ZvServeProcess, BadInputIsOneLineAndExitCodeTwo) {
  zvtest::WriteFile(m_dir / "broken.json", R"({"update": )");
  zvtest::WriteFile(m_dir / "typo.json", R"({"cdn": {"faults": [{"path": "*", "mode": "explode"}]}})");
  const std::string state = (m_dir / "state").string();
  // A port another server holds (the library's default socket options would share it).
  zvserve::ServerOptions holderOptions;
  // Kept outside `state`, because the loop below checks that this folder was never created.
  holderOptions.telemetryLog = m_dir / "holder.jsonl";
  zvserve::LocalServer holder(holderOptions);
  holder.Start();
  const std::string taken = std::to_string(holder.Port());
  struct Case {
    std::vector<std::string> args;
    const char* named;  // what the line must mention
  };
  // Each case breaks one thing and names the text the message must contain, such as the option,
  // the file or the exact config field. 70000 is above the highest port, 65535.
  const Case cases[] = {
      {{"--port", taken, "--state-dir", state}, "cannot listen on 127.0.0.1:"},
      {{"--bogus", "--state-dir", state}, "unknown option \"--bogus\""},
      {{"--state-dir", state, "stray"}, "unexpected argument \"stray\""},
      {{"--port", "70000", "--state-dir", state}, "--port"},
      {{"--cdn", (m_dir / "no-such-folder").string(), "--state-dir", state}, "no-such-folder"},
      {{"--config", (m_dir / "broken.json").string(), "--state-dir", state}, "broken.json"},
      {{"--config", (m_dir / "typo.json").string(), "--state-dir", state}, "cdn.faults[0].mode"},
      {{"--config", (m_dir / "missing.json").string(), "--state-dir", state}, "missing.json"},
      {{"--keys", (m_dir / "no-keys.json").string(), "--state-dir", state}, "no-keys.json"},
  };
  for (const Case& c : cases) {
    const Child child = Spawn(c.args);
    ASSERT_GT(child.pid, 0);
    const std::string err = ReadAll(child.err);
    const std::string out = ReadAll(child.out);
    EXPECT_EQ(ExitCode(child.pid), 2) << err;
    EXPECT_TRUE(err.starts_with("zvserve: ")) << err;
    // Exactly one line, so neither a usage text nor a second message may follow the reason.
    EXPECT_EQ(zvtest::Lines(err).size(), 1u) << err;
    EXPECT_NE(err.find(c.named), std::string::npos) << err;
    EXPECT_EQ(out.find("listening"), std::string::npos) << out;
    // Refused arguments leave no state folder behind.
    EXPECT_FALSE(std::filesystem::exists(state));
    close(child.out);
    close(child.err);
  }
  // The holder still answers every request: nobody else took a share of its port.
  httplib::Client client("127.0.0.1", holder.Port());
  for (int i = 0; i < 4; ++i) {
    const auto health = client.Get("/zvserve/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
  }
  holder.Stop();
}

TEST_F(ZvServeProcess, VersionAndHelpEndWithZero) {
  const Child version = Spawn({"--version"});
  // Compared as a whole, so nothing else may be printed to stdout, and the number must be the one
  // the tools share.
  EXPECT_EQ(ReadAll(version.out), std::string("zvserve ") + zvtools::kVersion + "\n");
  EXPECT_EQ(ExitCode(version.pid), 0);
  close(version.out);
  close(version.err);
  const Child help = Spawn({"--help"});
  EXPECT_NE(ReadAll(help.out).find("--state-dir"), std::string::npos);
  EXPECT_EQ(ExitCode(help.pid), 0);
  close(help.out);
  close(help.err);
}

}  // namespace

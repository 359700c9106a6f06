// The CDN: byte ranges served byte-exact (206 with Content-Range, 416, HEAD), every way out of
// the folder refused, the configured resource version number, and each fault limited to the
// paths it names.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cdn_files.h"
#include "zvserve_fixture.h"

namespace {

namespace fs = std::filesystem;
using zvserve::ByteRange;
using zvserve::CdnFiles;

// Checks the CDN part of zvserve on two levels. The first two tests call the range parser and the
// path check directly, with no server. The rest run a real server in-process over a small folder
// tree, send it HTTP requests and compare status, headers and bytes with the in-memory copy of the
// data file. Files and links are laid out first, then the server starts, and faults come either in
// the start config or in a config posted later, which replaces the earlier one.
TEST(ByteRange, ParsesSingleRangesAgainstTheSize) {
  using Kind = ByteRange::Kind;
  // `first` and `last` are both inclusive, as in the header itself, and are not compared when the
  // kind is Unsatisfiable.
  struct Case {
    const char* header;
    uint64_t size;
    Kind kind;
    uint64_t first;
    uint64_t last;
  };
  // With 20 bytes the valid offsets are 0 to 19. A suffix counts from the end, so "-3" gives 20 -
  // 3 = 17 to 19, and a suffix longer than the file starts at 0. Numbers too big for 64 bits must
  // not wrap: as an end they clamp to 19, as a start they lie past the file. Malformed byte ranges
  // are unsatisfiable, while another unit or a list of ranges falls back to the whole body.
  const Case cases[] = {
      {"", 20, Kind::Whole, 0, 19},
      {"bytes=0-0", 20, Kind::Partial, 0, 0},
      {"bytes=2-4", 20, Kind::Partial, 2, 4},
      {"Bytes = 2 - 4", 20, Kind::Partial, 2, 4},
      {"bytes=5-", 20, Kind::Partial, 5, 19},
      {"bytes=19-19", 20, Kind::Partial, 19, 19},
      {"bytes=10-999", 20, Kind::Partial, 10, 19},  // the end is clamped to the file
      {"bytes=0-99999999999999999999999", 20, Kind::Partial, 0, 19},
      {"bytes=-3", 20, Kind::Partial, 17, 19},
      {"bytes=-30", 20, Kind::Partial, 0, 19},
      {"bytes=20-", 20, Kind::Unsatisfiable, 0, 0},
      {"bytes=20-30", 20, Kind::Unsatisfiable, 0, 0},
      {"bytes=99999999999999999999999-", 20, Kind::Unsatisfiable, 0, 0},
      {"bytes=-0", 20, Kind::Unsatisfiable, 0, 0},
      {"bytes=5-2", 20, Kind::Unsatisfiable, 0, 0},
      {"bytes=abc", 20, Kind::Unsatisfiable, 0, 0},
      {"bytes=1-x", 20, Kind::Unsatisfiable, 0, 0},
      {"bytes=0-", 0, Kind::Unsatisfiable, 0, 0},
      {"bytes=0-1,3-4", 20, Kind::Whole, 0, 19},  // several ranges: the whole body
      {"items=1-2", 20, Kind::Whole, 0, 19},
  };
  for (const Case& c : cases) {
    const ByteRange range = ByteRange::Parse(c.header, c.size);
    EXPECT_EQ(range.kind, c.kind) << c.header;
    if (range.kind != Kind::Unsatisfiable) {
      EXPECT_EQ(range.first, c.first) << c.header;
      EXPECT_EQ(range.last, c.last) << c.header;
    }
  }
}

TEST(CdnFiles, PlainRelativePathsOnly) {
  // Dots are harmless inside a name: "a..b" and ".hidden" pass because no segment is exactly "."
  // or "..".
  for (const char* path : {"version.txt", "res_bundle_data.dat", "sub/a.zip", "a..b", ".hidden"})
    EXPECT_TRUE(CdnFiles::IsPlainRelativePath(path)) << path;
  // Refused are the empty path, a leading slash, "." and ".." segments, empty segments ("a//b",
  // "a/") and backslashes, which some platforms treat as separators.
  for (const char* path : {"", "/etc/passwd", "..", "../x", "a/../../x", "a/..", "./a", "a//b", "a/", "a\\..\\b"})
    EXPECT_FALSE(CdnFiles::IsPlainRelativePath(path)) << path;
  // The explicit length keeps the NUL byte in the string. Without it the literal would end at the
  // NUL and the test would pass in plain "a", which is a good path.
  EXPECT_FALSE(CdnFiles::IsPlainRelativePath(std::string("a\0b", 3)));
}

// Bytes that differ at every position of a chunk, so a shifted or reordered range shows.
std::string PatternBytes(std::size_t size) {
  std::string bytes(size, '\0');
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  uint32_t state = 12345;
  for (char& byte : bytes) {
    // The unsigned product wraps modulo 2^32, which is well defined and part of the generator.
    state = state * 1103515245u + 12345u;
    // The top byte is taken because the low bits of such a generator repeat quickly: its lowest
    // byte has a period of only 256, which would hide a range shifted by a multiple of that.
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

// Lays out the folder before each test but leaves the start to the test, which can thus add links
// or choose a config first. A test must call StartServer before Get, because the client asks the
// running server for its port.
class Cdn : public zvtest::ZvServeTest {
 protected:
  // Larger than the server's send chunk, so ranges cross chunk borders.
  static constexpr std::size_t DATA_SIZE = 300 * 1024;

  void SetUp() override {
    m_data = PatternBytes(DATA_SIZE);
    zvtest::WriteFile(CdnDir() / "res_bundle_data.dat", m_data);
    zvtest::WriteFile(CdnDir() / "version_num.txt", "41");
    zvtest::WriteFile(CdnDir() / "Android" / "lua.zip", "zip bytes");
    // Lies beside the CDN folder, one level up, as the target that the escape attempts try to
    // reach.
    zvtest::WriteFile(m_dir / "secret.txt", "SECRET");
    zvtest::WriteFile(CdnDir() / "empty.bin", "");
  }

  // Sends one GET through a client of its own, so a connection broken by a fault cannot affect the
  // next request. The result is false only when no complete answer arrived; a 404 or 503 is still
  // a true result, so callers check both.
  httplib::Result Get(const std::string& path, const std::string& range = "", int readTimeoutMs = 10000) const {
    auto client = Client(readTimeoutMs);
    httplib::Headers headers;
    // An empty `range` leaves the header out altogether, which is how a test asks for the whole
    // file.
    if (!range.empty()) headers.emplace("Range", range);
    return client.Get(path, headers);
  }

  // The expected content of res_bundle_data.dat, from which the tests cut the slices they compare
  // with.
  std::string m_data;
};

TEST_F(Cdn, RangesAreByteExact) {
  StartServer();
  struct Case {
    const char* range;
    uint64_t first;
    uint64_t last;
  };
  // DATA_SIZE is 307200, so the last valid offset is 307199: "307100-" and "-100" both name the
  // final 100 bytes, and the end 999999 is cut back to 307199.
  const Case cases[] = {
      {"bytes=1000-1149", 1000, 1149},
      {"bytes=0-0", 0, 0},
      {"bytes=65000-140000", 65000, 140000},  // crosses two chunk borders
      {"bytes=307100-", 307100, DATA_SIZE - 1},
      {"bytes=-100", DATA_SIZE - 100, DATA_SIZE - 1},
      {"bytes=307000-999999", 307000, DATA_SIZE - 1},
  };
  for (const Case& c : cases) {
    const auto result = Get("/cdn/res_bundle_data.dat", c.range);
    ASSERT_TRUE(result) << c.range;
    EXPECT_EQ(result->status, 206) << c.range;
    // The header carries the resolved offsets, not the requested ones: "bytes=-100" is answered
    // with "bytes 307100-307199/307200".
    EXPECT_EQ(result->get_header_value("Content-Range"),
              "bytes " + std::to_string(c.first) + "-" + std::to_string(c.last) + "/" + std::to_string(DATA_SIZE));
    // The end is inclusive, hence the + 1: 1000 to 1149 is 150 bytes. EXPECT_TRUE on the
    // comparison keeps a mismatch from printing the binary bodies, as EXPECT_EQ would.
    EXPECT_TRUE(result->body == m_data.substr(c.first, c.last - c.first + 1)) << c.range;
  }

  const auto whole = Get("/cdn/res_bundle_data.dat");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->status, 200);
  EXPECT_EQ(whole->get_header_value("Accept-Ranges"), "bytes");
  EXPECT_FALSE(whole->has_header("Content-Range"));
  EXPECT_TRUE(whole->body == m_data);

  const auto text = Get("/cdn/version_num.txt?t=638712345678901234");  // the client's cache breaker
  ASSERT_TRUE(text);
  EXPECT_EQ(text->body, "41");
  // Offset 4 of "zip bytes" is the "b" after the space, so the open range yields "bytes".
  const auto nested = Get("/cdn/Android/lua.zip", "bytes=4-");
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested->body, "bytes");
}

TEST_F(Cdn, UnsatisfiableRangesAndHead) {
  StartServer();
  // 307200 equals the file size and is thus the first offset past the end, the tightest case that
  // must fail.
  for (const char* range : {"bytes=307200-", "bytes=400000-500000"}) {
    const auto result = Get("/cdn/res_bundle_data.dat", range);
    ASSERT_TRUE(result) << range;
    EXPECT_EQ(result->status, 416) << range;
    EXPECT_EQ(result->get_header_value("Content-Range"), "bytes */" + std::to_string(DATA_SIZE));
    EXPECT_TRUE(result->body.empty());
  }
  // An empty file has no byte 0, so even a range from the start cannot be met.
  const auto empty = Get("/cdn/empty.bin", "bytes=0-");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->status, 416);

  auto client = Client();
  // HEAD must give the headers of the matching GET: offsets 10 to 19 are 10 bytes, announced in
  // Content-Length but not sent.
  const auto head = client.Head("/cdn/res_bundle_data.dat", {{"Range", "bytes=10-19"}});
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 206);
  EXPECT_EQ(head->get_header_value("Content-Length"), "10");
  EXPECT_EQ(head->get_header_value("Content-Range"), "bytes 10-19/" + std::to_string(DATA_SIZE));
  EXPECT_TRUE(head->body.empty());
  const auto headWhole = client.Head("/cdn/res_bundle_data.dat");
  ASSERT_TRUE(headWhole);
  EXPECT_EQ(headWhole->get_header_value("Content-Length"), std::to_string(DATA_SIZE));
}

TEST_F(Cdn, NothingOutsideTheFolderIsServed) {
  // The names of these links are plain relative paths, so checking the request text cannot catch
  // them; the server has to look at where they lead.
  fs::create_symlink(m_dir / "secret.txt", CdnDir() / "secret-link.txt");
  fs::create_directories(m_dir / "outside");
  zvtest::WriteFile(m_dir / "outside" / "other.txt", "SECRET");
  fs::create_directory_symlink(m_dir / "outside", CdnDir() / "outside-dir");
  fs::create_symlink(CdnDir() / "version_num.txt", CdnDir() / "inside-link.txt");
  StartServer();

  // The client does not re-encode paths, so each spelling reaches the server as written: raw dots,
  // %2e and %2F escapes in both cases of hex digits, %5C for a backslash and absolute paths. The
  // `substr(1)` drops the leading slash that %2F already supplies.
  const std::string paths[] = {
      "/cdn/../secret.txt",
      "/cdn/%2e%2e/secret.txt",
      "/cdn/%2E%2E%2Fsecret.txt",
      "/cdn/Android/../../secret.txt",
      "/cdn/Android/%2e%2e/%2e%2e/secret.txt",
      "/cdn//" + (m_dir / "secret.txt").string(),
      "/cdn/%2F" + (m_dir / "secret.txt").string().substr(1),
      "/cdn/secret-link.txt",
      "/cdn/outside-dir/other.txt",
      "/cdn/..%5Csecret.txt",
      "/cdn/",
      "/cdn/Android",  // a folder is no file
  };
  for (const std::string& path : paths) {
    const auto result = Get(path);
    ASSERT_TRUE(result) << path;
    // Either status is accepted here, since some paths are refused and others simply name no
    // servable file. What matters for each is that the secret text stays out of the body.
    EXPECT_TRUE(result->status == 403 || result->status == 404) << path << " -> " << result->status;
    EXPECT_EQ(result->body.find("SECRET"), std::string::npos) << path;
  }
  // Pins one escape to 403, so that a refusal stays distinct from a file that is missing.
  const auto refused = Get("/cdn/%2e%2e/secret.txt");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);

  // A link that stays inside the folder is an ordinary file.
  const auto inside = Get("/cdn/inside-link.txt");
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside->status, 200);
  EXPECT_EQ(inside->body, "41");
}

TEST_F(Cdn, ConfiguredResourceVersionReplacesTheFile) {
  // Inside the raw string, \n is a JSON escape that the config parser turns into a real newline.
  // The file on disk holds 41, so an answer of 42 can only come from the config.
  StartServer(R"({"update": {"res_version": "42\n"}})");
  const auto result = Get("/cdn/version_num.txt?t=1");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->body, "42\n");  // exactly as configured, no trimming
  // The configured number stands in for the top-level file alone. The same name in a subfolder is
  // looked up on disk, where it does not exist.
  const auto nested = Get("/cdn/Android/version_num.txt");
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested->status, 404);
}

TEST_F(Cdn, WithoutAFolderOnlyTheVersionNumberIsServed) {
  // SetUp has still written the files, but the server is not given the folder, so the 404 shows
  // that it does not find them by itself.
  StartServer(R"({"update": {"res_version": "7"}})", {.withCdn = false, .withKeys = true});
  const auto missing = Get("/cdn/res_bundle_data.dat");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  const auto number = Get("/cdn/version_num.txt");
  ASSERT_TRUE(number);
  EXPECT_EQ(number->body, "7");
}

TEST_F(Cdn, FaultsApplyToTheirPathsOnly) {
  StartServer();
  const std::string range = "bytes=1000-1999";
  // The 1000 bytes a correct answer to `range` would carry; the checks below derive their expected
  // bodies from it.
  const std::string slice = m_data.substr(1000, 1000);
  struct Case {
    const char* fault;
    std::function<void(const httplib::Result&)> check;  // the answer for the matching path
  };
  // Each entry pairs one fault with its effect on the same ranged request. Offsets and byte counts
  // are relative to the answer, not the file: corrupt offset 10 changes file byte 1010. Left out,
  // `bytes` means half the body for truncate (500 of 1000) and all of it for corrupt. Truncate
  // must still read as a complete answer, whereas reset must surface as a failed request.
  const Case cases[] = {
      {R"({"path": "*.dat", "mode": "status", "status": 404})",
       [](const httplib::Result& r) {
         ASSERT_TRUE(r);
         EXPECT_EQ(r->status, 404);
       }},
      {R"({"path": "res_bundle_data.dat", "mode": "ignore-range"})",
       [&](const httplib::Result& r) {
         ASSERT_TRUE(r);
         EXPECT_EQ(r->status, 200);
         EXPECT_FALSE(r->has_header("Content-Range"));
         EXPECT_TRUE(r->body == m_data);
       }},
      {R"({"path": "res_bundle_data.dat", "mode": "truncate", "bytes": 100})",
       [&](const httplib::Result& r) {
         ASSERT_TRUE(r);
         EXPECT_EQ(r->status, 206);
         EXPECT_TRUE(r->body == slice.substr(0, 100));
       }},
      {R"({"path": "res_bundle_data.dat", "mode": "truncate"})",
       [&](const httplib::Result& r) {
         ASSERT_TRUE(r);
         EXPECT_TRUE(r->body == slice.substr(0, 500));
       }},
      {R"({"path": "res_bundle_data.dat", "mode": "corrupt", "offset": 10, "bytes": 1})",
       [&](const httplib::Result& r) {
         ASSERT_TRUE(r);
         ASSERT_EQ(r->body.size(), slice.size());
         std::string expected = slice;
         // Inverting every bit guarantees a changed byte whatever its value was.
         expected[10] = static_cast<char>(~expected[10]);
         EXPECT_TRUE(r->body == expected);
       }},
      {R"({"path": "res_bundle_data.dat", "mode": "corrupt"})",
       [&](const httplib::Result& r) {
         ASSERT_TRUE(r);
         // The sizes must match before the loop indexes the body, or a short answer would be read
         // past its end.
         ASSERT_EQ(r->body.size(), slice.size());
         for (std::size_t i = 0; i < slice.size(); ++i)
           ASSERT_EQ(r->body[i], static_cast<char>(~slice[i])) << "byte " << i;
       }},
      {R"({"path": "res_bundle_data.dat", "mode": "reset", "bytes": 300})",
       [](const httplib::Result& r) { EXPECT_FALSE(r) << "a body cut short must not read as complete"; }},
      {R"({"path": "res_bundle_data.dat", "mode": "stall", "bytes": 10, "stall_ms": 50})",
       [&](const httplib::Result& r) {
         ASSERT_TRUE(r);  // a short stall: the rest follows unchanged
         EXPECT_TRUE(r->body == slice);
       }},
      {R"({"path": "res_bundle_data.dat", "mode": "no-length"})",
       [&](const httplib::Result& r) {
         ASSERT_TRUE(r);
         EXPECT_EQ(r->status, 206);
         EXPECT_FALSE(r->has_header("Content-Length"));
         EXPECT_EQ(r->get_header_value("Transfer-Encoding"), "chunked");
         EXPECT_TRUE(r->body == slice);
       }},
      {R"({"path": "res_bundle_data.dat", "mode": "overlong", "bytes": 7})",
       [&](const httplib::Result& r) {
         ASSERT_TRUE(r);
         EXPECT_EQ(r->status, 206);
         // The header still announces 1000 bytes although 1007 arrive, file offsets 1000 to 2006.
         EXPECT_EQ(r->get_header_value("Content-Range"), "bytes 1000-1999/" + std::to_string(DATA_SIZE));
         EXPECT_TRUE(r->body == m_data.substr(1000, 1007));
       }},
  };
  for (const Case& c : cases) {
    // Each post replaces the previous fault list, so just one fault is active per case.
    PostConfig(std::string(R"({"cdn": {"faults": [)") + c.fault + "]}}");
    SCOPED_TRACE(c.fault);
    // A fatal assertion inside a check leaves only that lambda, so the loop goes on and the trace
    // above names the fault that failed.
    c.check(Get("/cdn/res_bundle_data.dat", range));
    // Requested while the fault is still active, to show that a path it does not name is answered
    // normally.
    const auto other = Get("/cdn/Android/lua.zip");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 200);
    EXPECT_EQ(other->body, "zip bytes");
  }
}

TEST_F(Cdn, StallsAndDelaysOutlastAClientTimeOut) {
  StartServer();
  for (const char* fault : {R"({"path": "*.dat", "mode": "stall", "bytes": 10, "stall_ms": 20000})",
                            R"({"path": "*.dat", "mode": "delay", "delay_ms": 20000})"}) {
    PostConfig(std::string(R"({"cdn": {"faults": [)") + fault + "]}}");
    // The client gives up after 300 ms while the fault holds the answer for 20 s, so a slow
    // machine has plenty of margin.
    const auto result = Get("/cdn/res_bundle_data.dat", "bytes=0-99", 300);
    EXPECT_FALSE(result) << fault;
  }
}

TEST_F(Cdn, AFaultWithUsesSpoilsOnlyThatManyRequests) {
  StartServer(R"({"cdn": {"faults": [{"path": "version.txt", "mode": "status", "status": 503, "times": 2}]}})");
  // The fault holds for a path that has no file, too: tests fail the manifest before it exists.
  for (int status : {503, 503, 404}) {
    const auto result = Get("/cdn/version.txt");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, status);
  }
  // A new config counts afresh.
  PostConfig(R"({"cdn": {"faults": [{"path": "version.txt", "mode": "status", "status": 503, "times": 1}]}})");
  const auto again = Get("/cdn/version.txt");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 503);
}

TEST_F(Cdn, FaultsCanMatchTheRangeHeaderAndOverlongAnswersRunPastTheFile) {
  StartServer();
  // Only the first part of a split download is delayed; whole-file requests match "".
  PostConfig(R"({"cdn": {"faults": [{"path": "*.dat", "range": "bytes=0-*", "mode": "status", "status": 502},
                                     {"path": "*.dat", "range": "", "mode": "status", "status": 503}]}})");
  struct Case {
    const char* range;
    int status;
  };
  // "bytes=100-199" matches neither pattern and gets its normal 206, which also shows that the
  // empty pattern matches only a request without the header, not any range.
  for (const Case& c : {Case{"bytes=0-99", 502}, Case{"bytes=100-199", 206}, Case{"", 503}}) {
    const auto result = Get("/cdn/res_bundle_data.dat", c.range);
    ASSERT_TRUE(result) << c.range;
    EXPECT_EQ(result->status, c.status) << c.range;
  }
  // Past the end of the file an overlong answer sends filler.
  PostConfig(R"({"cdn": {"faults": [{"path": "*.dat", "mode": "overlong", "bytes": 3}]}})");
  const auto tail = Get("/cdn/res_bundle_data.dat", "bytes=-5");
  ASSERT_TRUE(tail);
  // The last 5 bytes are offsets 307195 to 307199, and the 3 extra ones have no file data behind
  // them, so 8 bytes arrive in all.
  EXPECT_TRUE(tail->body == m_data.substr(DATA_SIZE - 5) + "\xEE\xEE\xEE");
}

TEST_F(Cdn, TheBytesSentAreCountedForAllAndForRangedAnswers) {
  StartServer();
  ASSERT_TRUE(Get("/cdn/res_bundle_data.dat", "bytes=0-999"));
  ASSERT_TRUE(Get("/cdn/version_num.txt"));
  // A reset counts what went out before the connection closed.
  PostConfig(R"({"cdn": {"faults": [{"path": "*.dat", "mode": "reset", "bytes": 300}]}})");
  EXPECT_FALSE(Get("/cdn/res_bundle_data.dat", "bytes=0-999"));
  const auto sent = m_server->CdnBytesSent();
  // The ranged answers sent 1000 bytes, then 300 before the reset. The version number "41" adds 2
  // to the total only. The count runs on across the posted config, and neither headers nor control
  // answers are part of it.
  EXPECT_EQ(sent.ranged, 1300u);
  EXPECT_EQ(sent.all, 1302u);
  const auto stats = Get("/zvserve/stats");
  ASSERT_TRUE(stats);
  EXPECT_EQ(nlohmann::json::parse(stats->body),
            (nlohmann::json{{"cdn_bytes_sent", 1302}, {"cdn_range_bytes_sent", 1300}}));
}

}  // namespace

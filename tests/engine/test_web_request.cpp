// Web requests of files: completion on a later frame, found and missing files, URL forms.

#include "engine/runtime/routine.h"
#include "engine/scene/scene_object.h"
#include "engine/web/web_request.h"
#include "test_support.h"

namespace {

using namespace engine;

class WebRequestTest : public enginetest::EngineTest {};

// Send only starts the request; the Step that follows completes it. Callers can therefore attach
// to a request after Send without missing its end.
TEST_F(WebRequestTest, AFileIsReadOnALaterFrame) {
  WriteFile(package() / "config.txt", R"({"UpdateMode": "true"})");
  auto request = WebRequest::Get((package() / "config.txt").string());
  request->Send();
  EXPECT_FALSE(request->IsDone());  // never inside Send
  EXPECT_TRUE(request->data().empty());
  Step();
  ASSERT_TRUE(request->IsDone());
  EXPECT_FALSE(request->HasError());
  EXPECT_EQ(request->result(), WebRequestResult::Success);
  EXPECT_EQ(request->responseCode(), 200);
  EXPECT_EQ(request->text(), R"({"UpdateMode": "true"})");
  EXPECT_EQ(request->data().size(), request->text().size());
  EXPECT_EQ(WebRequest::InFlightCount(), 0);
}

// A missing file is reported the way a web server would do it, as an HTTP error with code 404, an
// error text and no data, so callers can treat files and URLs alike.
TEST_F(WebRequestTest, AMissingFileAnswers404) {
  auto request = WebRequest::Get((package() / "nothing.txt").string());
  request->Send();
  Step();
  ASSERT_TRUE(request->IsDone());
  EXPECT_TRUE(request->HasError());
  EXPECT_TRUE(request->isHttpError());
  EXPECT_EQ(request->responseCode(), 404);
  EXPECT_FALSE(request->error().empty());
  EXPECT_TRUE(request->data().empty());

  // A directory is not a file either.
  auto directory = WebRequest::Get(package().string());
  directory->Send();
  Step();
  EXPECT_EQ(directory->responseCode(), 404);
}

TEST_F(WebRequestTest, FileUrlsAreAccepted) {
  WriteFile(package() / "with space" / "init.txt", "a\r\nb\n");
  // The absolute path supplies the third slash of the URL. The %20 must be decoded to reach the
  // directory, whose name has a real space.
  const std::string url = "file://" + (package() / "with%20space" / "init.txt").string();
  auto request = WebRequest::Get(url);
  request->Send();
  Step();
  EXPECT_EQ(request->responseCode(), 200);
  // The bytes arrive unchanged, with no conversion of line endings.
  EXPECT_EQ(request->text(), "a\r\nb\n");
  EXPECT_EQ(WebRequest::FilePathOf("file:///data/x.txt"), "/data/x.txt");
  EXPECT_EQ(WebRequest::FilePathOf("file://localhost/data/x.txt"), "/data/x.txt");
  // Escapes are decoded in file URLs only; a plain path may contain a literal percent sign. A URL
  // that names no file gives an empty path.
  EXPECT_EQ(WebRequest::FilePathOf("/plain/path%20kept"), "/plain/path%20kept");
  EXPECT_EQ(WebRequest::FilePathOf("https://cdn.example/x"), "");
}

// With no server answer there is no HTTP status, so the code stays 0 and the failure counts as a
// network error, not as an HTTP error.
TEST_F(WebRequestTest, OtherSchemesFailAsConnectionErrors) {
  auto request = WebRequest::Get("ftp://127.0.0.1:1/version");
  request->Send();
  Step();
  ASSERT_TRUE(request->IsDone());
  EXPECT_TRUE(request->isNetworkError());
  EXPECT_EQ(request->responseCode(), 0);
}

TEST_F(WebRequestTest, SendingTwiceAndAborting) {
  WriteFile(package() / "a.txt", "a");
  auto request = WebRequest::Get((package() / "a.txt").string());
  request->Send();
  // The second Send has no effect beyond the warning.
  request->Send();
  EXPECT_EQ(log().Count(LogType::Warning, "already sent"), 1);
  // Abort finishes the request at once, as a network error. The Step after it shows that the
  // pending read no longer delivers its data.
  request->Abort();
  EXPECT_TRUE(request->IsDone());
  EXPECT_TRUE(request->isNetworkError());
  Step();
  EXPECT_TRUE(request->data().empty());
}

class Loader : public Component {
 public:
  // The path is taken by value because the caller passes a temporary, which ends before the
  // routine does. The request is a local, so it lives in the coroutine's frame across the
  // co_await.
  Routine Load(std::string path) {
    auto request = WebRequest::Get(std::move(path));
    request->Send();
    sentAtFrame = frames;
    co_await *request;
    text = request->text();
    code = request->responseCode();
    doneAtFrame = frames;
  }
  FrameHooks hooks() const override { return FrameHooks::Frame; }
  void OnFrame() override { ++frames; }
  int frames = 0;
  int sentAtFrame = -1;
  int doneAtFrame = -1;
  long code = 0;
  std::string text;
};

TEST_F(WebRequestTest, ARoutineAwaitingARequestResumesInTheFrameItCompletes) {
  WriteFile(package() / "version.txt", "1.0.7");
  auto* loader = SceneObject::Create("Loader")->AddComponent<Loader>();
  Step();
  loader->StartRoutine(loader->Load((package() / "version.txt").string()));
  Step();
  EXPECT_EQ(loader->text, "1.0.7");
  EXPECT_EQ(loader->code, 200);
  // The counter is raised between sending and resuming, once: a request sent at count 1 resumes at
  // count 2, with no extra frame between completion and resumption.
  EXPECT_EQ(loader->doneAtFrame, loader->sentAtFrame + 1);
}

}  // namespace

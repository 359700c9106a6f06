// The video player's timeline: prepare, play, frames, loop points, stop; a file source.

#include <gtest/gtest.h>

#include "engine/assets/asset.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template_object.h"
#include "engine/test_support.h"
#include "engine/video/video_player.h"

namespace {

using engine::VideoClip;
using engine::VideoPlayer;

// Runs a video player through engine frames and checks its clock against a clip of 10 frames at 10
// frames a second, so that one Step of 0.1 s is one video frame. Play does not start the clock:
// the next engine frame prepares the player, and the frames after that advance it, which is why
// the tests take one extra step first. Stop and a change of source undo the preparation. The
// fixture owns the clip and the player is given its address.
class VideoPlayerTest : public enginetest::EngineTest {
 protected:
  VideoPlayer* Make() {
    auto* p = engine::SceneObject::Create("movie")->AddComponent<VideoPlayer>();
    // Switched off before the first frame, so that playback starts when a test calls Play.
    p->SetPlayOnAwake(false);
    p->SetClip(&clip);
    return p;
  }
  VideoClip clip{"swim", 10, 10.0};  // 1 s
};

// A clip's bytes are read as JSON: 48 frames at 24 a second last 2 s. Bytes that are no such
// description do not throw but leave a clip with a frame count of 0.
TEST_F(VideoPlayerTest, ClipDescriptionComesFromItsBytes) {
  const std::string json = R"({"frameCount": 48, "frameRate": 24})";
  VideoClip stored("fish", std::vector<uint8_t>(json.begin(), json.end()));
  EXPECT_EQ(stored.frameCount(), 48u);
  EXPECT_DOUBLE_EQ(stored.length(), 2.0);
  VideoClip opaque("raw", std::vector<uint8_t>{0, 1, 2});
  EXPECT_EQ(opaque.frameCount(), 0u);
}

TEST_F(VideoPlayerTest, PlayPreparesOnTheNextFrameThenAdvancesFrames) {
  VideoPlayer* p = Make();
  int prepared = 0;
  p->prepareCompleted.Add([&](VideoPlayer&) { ++prepared; });
  p->Play();
  EXPECT_FALSE(p->isPrepared());
  EXPECT_FALSE(p->isPlaying());
  Step(1, 0.1);
  EXPECT_EQ(prepared, 1);
  EXPECT_TRUE(p->isPlaying());
  // The preparing frame adds no playing time, so no video frame is current yet and the index is
  // -1.
  EXPECT_EQ(p->frame(), -1);
  Step(3, 0.1);
  EXPECT_EQ(p->frame(), 3);
  // The speed applies from here on and does not rescale what was played: 0.1 s * 2 is two more
  // frames, 3 + 2 = 5.
  p->SetPlaybackSpeed(2.0f);
  Step(1, 0.1);
  EXPECT_EQ(p->frame(), 5);
}

// 15 frames are 1.5 s of a 1 s clip: a looping player passes the end once and stands at frame 5,
// and 25 frames pass it twice. A one-shot also reports reaching its end, then stops with `frame`
// at 10, the frame count itself and so one past the last index, 9.
TEST_F(VideoPlayerTest, LoopPointReachedOncePerPassAndAOneShotStopsAtItsFrameCount) {
  struct Case {
    bool loop;
    int frames;
    int loopPoints;
    bool playing;
    std::int64_t frame;
  };
  const Case cases[] = {{true, 15, 1, true, 5}, {true, 25, 2, true, 5}, {false, 15, 1, false, 10}};
  for (const Case& c : cases) {
    // The player made for the case before is dropped, so each case counts its own loop points from
    // zero.
    engine::Player::ResetForTests();
    VideoPlayer* p = Make();
    p->SetIsLooping(c.loop);
    int loops = 0;
    p->loopPointReached.Add([&](VideoPlayer&) { ++loops; });
    p->Play();
    Step(1, 0.1);  // prepared
    Step(c.frames, 0.1);
    EXPECT_EQ(loops, c.loopPoints) << c.loop << " " << c.frames;
    EXPECT_EQ(p->isPlaying(), c.playing) << c.loop << " " << c.frames;
    EXPECT_EQ(p->frame(), c.frame) << c.loop << " " << c.frames;
  }
}

TEST_F(VideoPlayerTest, StopRewindsAndANewClipUnprepares) {
  VideoPlayer* p = Make();
  p->Play();
  Step(4, 0.1);
  p->Stop();
  // Stop goes back to the unprepared state and not just to the first frame, so the Play below has
  // to prepare again.
  EXPECT_FALSE(p->isPlaying());
  EXPECT_FALSE(p->isPrepared());
  EXPECT_EQ(p->frame(), -1);
  p->Play();
  Step(1, 0.1);
  VideoClip other("other", 5, 10.0);
  p->SetClip(&other);
  EXPECT_FALSE(p->isPrepared());
  // Also replaces the pointer to `other`, which is local to this test, before that clip goes out
  // of scope.
  p->SetClip(nullptr);
  p->Play();
  // With no clip set the warning comes from Play itself, before any frame has run.
  EXPECT_EQ(log().Count(engine::LogType::Warning, "no clip to play"), 1);
}

// A file source plays on an open timeline: no frames, no loop point; switching sources unprepares.
TEST_F(VideoPlayerTest, AFileSourcePlaysWithoutAKnownEnd) {
  auto templ = engine::TemplateObject::Parse(
      R"({"name": "screen", "components": [{"type": "VideoPlayer", "fields": {"url": "movies/intro.mp4"}}]})");
  ASSERT_TRUE(templ.has_value());
  auto* p = templ->Instantiate()->GetComponent<VideoPlayer>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->source(), engine::VideoSource::Url);
  EXPECT_EQ(p->url(), "movies/intro.mp4");
  int loops = 0;
  p->loopPointReached.Add([&](VideoPlayer&) { ++loops; });
  // Looping is switched on to show that a source without a known length has no loop point to
  // report. The setting stays on for the clip further down.
  p->SetIsLooping(true);
  Step(1, 0.1);  // plays on awake: prepared in its first frame
  EXPECT_TRUE(p->isPrepared());
  Step(1, 0.1);  // then playing
  EXPECT_TRUE(p->isPlaying());
  Step(30, 0.1);
  // One frame after preparing and then 30 more: 31 * 0.1 s = 3.1 s. The clock runs although
  // `frame` stays at -1.
  EXPECT_NEAR(p->time(), 3.1, 1e-6);
  EXPECT_EQ(p->frame(), -1);
  EXPECT_EQ(p->length(), 0.0);
  EXPECT_EQ(loops, 0);

  p->SetClip(&clip);  // back to a clip: unprepared, and its frames count again
  EXPECT_EQ(p->source(), engine::VideoSource::VideoClip);
  EXPECT_FALSE(p->isPrepared());
  p->Play();
  // The first of the 12 frames prepares and the other 11 play 1.1 s, which passes the end of the 1
  // s clip once. The listener added for the file source still hears it.
  Step(12, 0.1);
  EXPECT_EQ(loops, 1);
  // Switching the source by hand stops the playing clip.
  p->SetSource(engine::VideoSource::Url);
  EXPECT_FALSE(p->isPlaying());
  EXPECT_EQ(p->url(), "movies/intro.mp4");  // the file is kept while the clip plays
  p->SetUrl("");
  p->Play();
  EXPECT_EQ(log().Count(engine::LogType::Warning, "no url to play"), 1);
}

}  // namespace

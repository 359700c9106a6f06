// Audio sources without a device: play state, the playback clock, loops, one-shots, bad clips
// and the audio log.

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/scene/scene_object.h"
#include "shell/shell_fixture.h"
#include "shell/sound/audio_fixture.h"

namespace {

// Plays generated silent clips through audio sources and checks how state and playback time change
// as frames are stepped, so the results do not depend on a sound device. Sources are given plain
// pointers to clips that the tests own, and a clip's data is loaded when it is played. The last
// test also reads back the log file that playback writes.
class AudioSourceTest : public zvtest::ShellTest {
 protected:
  engine::AudioSource* Source() { return engine::SceneObject::Create("speaker")->AddComponent<engine::AudioSource>(); }
};

TEST_F(AudioSourceTest, TheClockAdvancesWithFramesAndEndsOrWraps) {
  auto clip = zvtest::MakeClip("tick", 0.5);
  EXPECT_FLOAT_EQ(clip->length(), 0.5f);
  engine::AudioSource* once = Source();
  engine::AudioSource* looped = Source();
  once->SetClip(clip.get());
  looped->SetClip(clip.get());
  looped->SetLoop(true);
  once->Play();
  looped->Play();
  EXPECT_EQ(clip->loadState(), engine::AudioClip::LoadState::Loaded);
  StepFrames(6);  // 0.2 s
  EXPECT_TRUE(once->isPlaying());
  EXPECT_NEAR(once->time(), 0.2, 1e-4);
  once->Pause();
  StepFrames(3);
  EXPECT_FALSE(once->isPlaying());
  EXPECT_TRUE(once->isPaused());
  EXPECT_NEAR(once->time(), 0.2, 1e-4);
  once->UnPause();
  // The pause did not count, so 0.2 s plus 0.4 s passes the 0.5 s end and the source stops with
  // its clock back at 0.
  StepFrames(12);  // 0.6 s on
  EXPECT_FALSE(once->isPlaying());
  EXPECT_FLOAT_EQ(once->time(), 0.0f);
  EXPECT_TRUE(looped->isPlaying());
  // The looped source was never paused: 6 + 3 + 12 frames make 0.7 s, which wraps once to 0.2 s.
  EXPECT_NEAR(looped->time(), 0.7 - 0.5, 1e-4);
  looped->SetEnabled(false);
  EXPECT_FALSE(looped->isPlaying());
}

TEST_F(AudioSourceTest, BadClipsAndVolumesAreRefusedOrClamped) {
  engine::AudioSource* s = Source();
  s->Play();  // no clip
  EXPECT_FALSE(s->isPlaying());
  // A negative length gives a clip with no bytes at all, so loading fails and there is nothing to
  // unload.
  auto empty = zvtest::MakeClip("empty", -1);
  s->SetClip(empty.get());
  s->Play();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(empty->loadState(), engine::AudioClip::LoadState::Failed);
  EXPECT_FALSE(empty->UnloadAudioData());

  auto clip = zvtest::MakeClip("c", 1);
  s->SetClip(clip.get());
  s->SetEnabled(false);
  s->Play();
  EXPECT_FALSE(s->isPlaying());
  s->SetEnabled(true);
  s->Play();
  EXPECT_TRUE(s->isPlaying());
  // The source does not own the clip. It has to notice the loss by the next frame and stop.
  clip.reset();  // the clip goes away under the source
  StepFrames(1);
  EXPECT_FALSE(s->isPlaying());

  // Volumes are limited to the range 0 to 1, and NaN becomes silence.
  for (auto [in, out] : {std::pair{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}, {std::nanf(""), 0.0f}}) {
    s->SetVolume(in);
    EXPECT_FLOAT_EQ(s->volume(), out) << in;
  }
}

TEST_F(AudioSourceTest, OneShotsAndTheLogOfWhatPlayed) {
  const std::string path = (data() / "audio.log").string();
  ASSERT_TRUE(engine::AudioLog::Open(path));
  auto music = zvtest::MakeClip("music", 0.1);
  auto hit = zvtest::MakeClip("hit", 0.2);
  engine::AudioSource* s = Source();
  s->SetClip(music.get());
  s->Play();
  s->PlayOneShot(hit.get());
  s->PlayOneShot(hit.get(), 0.5f);
  EXPECT_EQ(s->oneShotCount(), 2);
  // After 0.13 s the 0.1 s music has ended but both 0.2 s one-shots still run; after 0.27 s they
  // are gone too.
  StepFrames(4);
  EXPECT_EQ(s->oneShotCount(), 2);
  StepFrames(4);
  EXPECT_EQ(s->oneShotCount(), 0);
  // Closing the log first makes sure that everything written is in the file before it is read.
  engine::AudioLog::Close();
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const std::string log = text.str();
  EXPECT_NE(log.find("play music speaker vol=1.00"), std::string::npos) << log;
  EXPECT_NE(log.find("oneshot hit speaker"), std::string::npos) << log;
  EXPECT_NE(log.find("end music speaker"), std::string::npos) << log;
  EXPECT_LT(log.find("play music"), log.find("end music"));
}

}  // namespace

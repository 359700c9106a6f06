// The sound manager: music and effect channels, stored volumes (also across two runs over the
// same data directory), pause and release by clip name, and loading and unloading clip data.

#include <optional>

#include <gtest/gtest.h>

#include "core/app_const.h"
#include "engine/runtime/player.h"
#include "engine/scene/scene_object.h"
#include "engine/storage/stored_settings.h"
#include "shell/lua_checks.h"
#include "shell/shell_fixture.h"
#include "shell/sound/audio_fixture.h"
#include "sound/sound_manager.h"

using namespace ZvFramework;
using engine::StoredSettings;

namespace {

// Checks how the sound manager spreads clips over audio sources and which volume each one gets.
// Type 0 is the music source, and other numbers select effect channels in sourceList, which are
// created when first played. PlayAudio takes the volume from the stored settings, BgmVal for music
// and SoundVal for effects, while SetAudioValue changes the sources that already exist. A separate
// fixture at the end restarts the player to show that stored volumes last.
class SoundManagerTest : public zvtest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    AppConst::Environment = "DEV";
    log.emplace();
    // Volumes stored by an earlier test would otherwise leak in. With nothing stored, both volumes
    // read as 0, which several tests take as their starting point.
    StoredSettings::DeleteAll();
    sound = engine::SceneObject::Create("GameManager")->AddComponent<SoundManager>();
    StepFrames(1);
  }
  int LogCount(const std::string& text) const {
    int n = 0;
    // Only a message equal to the whole text counts, with the comparison adding 1 or 0.
    for (const auto& t : log->Texts()) n += t == text;
    return n;
  }

  std::optional<zvtest::LogCapture> log;
  SoundManager* sound = nullptr;
  // The fixture owns the clips and the manager gets plain pointers, so they stay valid for the
  // whole test.
  std::unique_ptr<engine::AudioClip> music = zvtest::MakeClip("music", 10);
  std::unique_ptr<engine::AudioClip> coin = zvtest::MakeClip("coin", 1);
  std::unique_ptr<engine::AudioClip> win = zvtest::MakeClip("win", 1);
};

TEST_F(SoundManagerTest, WithoutStoredVolumesEverythingPlaysSilently) {
  ASSERT_NE(sound->BgmAudioSource(), nullptr);
  sound->PlayAudio(music.get(), 0, true);
  sound->PlayAudio(coin.get(), 3);
  EXPECT_TRUE(sound->BgmAudioSource()->isPlaying());
  EXPECT_TRUE(sound->BgmAudioSource()->loop());
  EXPECT_FLOAT_EQ(sound->BgmAudioSource()->volume(), 0.0f);
  ASSERT_TRUE(sound->sourceList[3]);
  EXPECT_TRUE(sound->sourceList[3]->isPlaying());
  EXPECT_FLOAT_EQ(sound->sourceList[3]->volume(), 0.0f);
  // The message appears when channel 3 is created. Playing on the same channel again reuses its
  // source, so the count stays at 1.
  EXPECT_EQ(LogCount("sourceList[type]"), 1);
  sound->PlayAudio(coin.get(), 3);
  EXPECT_EQ(LogCount("sourceList[type]"), 1);
}

TEST_F(SoundManagerTest, WaitKeepsTheSameClipPlayingAndReplayingMusicRestartsIt) {
  StoredSettings::SetFloat("SoundVal", 0.6f);
  StoredSettings::SetFloat("BgmVal", 0.3f);
  sound->PlayAudio(coin.get(), 1);
  StepFrames(6);
  const float t = sound->sourceList[1]->time();
  ASSERT_GT(t, 0.1f);
  // This changes the playing source only and leaves the stored 0.6 alone, which is why the restart
  // below returns to 0.6.
  sound->SetAudioValue("SoundVal", 0.2f);
  sound->PlayAudio(coin.get(), 1, false, true);  // waits: no restart, no volume change
  EXPECT_FLOAT_EQ(sound->sourceList[1]->time(), t);
  EXPECT_FLOAT_EQ(sound->sourceList[1]->volume(), 0.2f);
  sound->PlayAudio(coin.get(), 1, false, false);  // restarts at the stored volume
  EXPECT_FLOAT_EQ(sound->sourceList[1]->time(), 0.0f);
  EXPECT_FLOAT_EQ(sound->sourceList[1]->volume(), 0.6f);
  sound->PlayAudio(win.get(), 1);  // another clip replaces it even with wait
  EXPECT_EQ(sound->sourceList[1]->clip(), win.get());

  sound->PlayAudio(music.get(), 0);
  StepFrames(6);
  // Music does not wait: the same clip with the same default arguments starts again from 0, where
  // an effect channel would have kept playing.
  sound->PlayAudio(music.get(), 0);
  EXPECT_TRUE(sound->BgmAudioSource()->isPlaying());
  EXPECT_FLOAT_EQ(sound->BgmAudioSource()->time(), 0.0f);
  EXPECT_FLOAT_EQ(sound->BgmAudioSource()->volume(), 0.3f);
}

TEST_F(SoundManagerTest, VolumesGoToMusicOrToTheChannels) {
  sound->PlayAudio(music.get(), 0);
  sound->PlayAudio(coin.get(), 1);
  sound->PlayAudio(win.get(), 2);
  struct Case {
    const char* name;
    float volume;
    float music, channels;
  };
  // The cases build on each other, each row giving the volumes after its call. Any name other than
  // BgmVal goes to the effect channels, as "anything" shows, and values are limited to 0 to 1: 3.0
  // gives 1 and -1.0 gives 0.
  const Case cases[] = {
      {"BgmVal", 0.5f, 0.5f, 0.0f}, {"SoundVal", 0.4f, 0.5f, 0.4f},  {"anything", 0.7f, 0.5f, 0.7f},
      {"BgmVal", 3.0f, 1.0f, 0.7f}, {"SoundVal", -1.0f, 1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    sound->SetAudioValue(c.name, c.volume);
    EXPECT_FLOAT_EQ(sound->BgmAudioSource()->volume(), c.music) << c.name << " " << c.volume;
    EXPECT_FLOAT_EQ(sound->sourceList[1]->volume(), c.channels) << c.name << " " << c.volume;
    EXPECT_FLOAT_EQ(sound->sourceList[2]->volume(), c.channels) << c.name << " " << c.volume;
  }
  StoredSettings::SetFloat("BgmVal", 0.9f);
  sound->UpdateAudioVal();
  EXPECT_FLOAT_EQ(sound->sourceList[2]->volume(), 0.9f);
  EXPECT_FLOAT_EQ(sound->BgmAudioSource()->volume(), 1.0f);
  // Out-of-range stored values are used clamped and left as stored.
  StoredSettings::SetFloat("SoundVal", 4.0f);
  sound->PlayAudio(coin.get(), 1, false, false);
  EXPECT_FLOAT_EQ(sound->sourceList[1]->volume(), 1.0f);
  EXPECT_FLOAT_EQ(StoredSettings::GetFloat("SoundVal"), 4.0f);
}

TEST_F(SoundManagerTest, ChannelsArePausedAndReleasedByClipName) {
  sound->PlayAudio(coin.get(), 1);
  sound->PlayAudio(coin.get(), 2);
  sound->PlayAudio(win.get(), 3);
  // The name selects every channel holding that clip, here 1 and 2, and leaves channel 3 playing.
  // True pauses them and false resumes them.
  sound->StopAudio("coin", true);
  EXPECT_TRUE(sound->sourceList[1]->isPaused());
  EXPECT_TRUE(sound->sourceList[2]->isPaused());
  EXPECT_TRUE(sound->sourceList[3]->isPlaying());
  sound->StopAudio("coin", false);
  EXPECT_TRUE(sound->sourceList[1]->isPlaying());
  EXPECT_TRUE(sound->AudioIsTrue("coin"));
  sound->DeleteAudio("coin");
  EXPECT_FALSE(sound->AudioIsTrue("coin"));
  EXPECT_TRUE(sound->AudioIsTrue("win"));
  // The name is gone as soon as DeleteAudio returns, but the test lets a frame pass before it
  // expects the channel's source to be gone.
  StepFrames(1);
  EXPECT_FALSE(sound->sourceList[1]);
  sound->StopAudio("coin", true);   // released channels are skipped
  sound->PlayAudio(coin.get(), 1);  // a released channel number plays again
  ASSERT_TRUE(sound->sourceList[1]);
  EXPECT_TRUE(sound->sourceList[1]->isPlaying());
  sound->PlayAudio(nullptr, 4);  // a missing clip: an error, no channel
  EXPECT_EQ(sound->sourceList.count(4), 0u);
  EXPECT_TRUE(log->Contains("SoundManager.PlayAudio: no clip for channel 4"));
}

TEST_F(SoundManagerTest, StopAllReleasesClipDataAndLoadAllReportsFailures) {
  auto broken = zvtest::MakeClip("broken", -1);
  sound->PlayAudio(music.get(), 0);
  sound->PlayAudio(coin.get(), 1);
  // StopAll detaches the clips and unloads their data but keeps the channels, so sourceList still
  // has its one entry and the source can be given another clip.
  sound->StopAll();
  EXPECT_FALSE(sound->BgmAudioSource()->isPlaying());
  EXPECT_EQ(sound->BgmAudioSource()->clip(), nullptr);
  EXPECT_EQ(sound->sourceList[1]->clip(), nullptr);
  EXPECT_EQ(music->loadState(), engine::AudioClip::LoadState::Unloaded);
  EXPECT_EQ(sound->sourceList.size(), 1u);

  // The broken clip is set on the sources directly, since StopAll has just left them without one.
  // It has no bytes, so loading fails, and the later StopAll finds no data to unload; music and
  // effects log separate messages for both.
  sound->BgmAudioSource()->SetClip(broken.get());
  sound->sourceList[1]->SetClip(broken.get());
  sound->LoadAll();
  EXPECT_TRUE(log->Contains("load BgmAudioSource clip failed"));
  EXPECT_TRUE(log->Contains("load item clip failed"));
  sound->StopAll();
  EXPECT_TRUE(log->Contains("unload BgmAudioSource clip failed"));
  EXPECT_TRUE(log->Contains("unload item clip failed"));
}

// Two runs of the player over one writable directory: the volumes the script stores in the
// first are the channels' volumes in the second.
class SoundPersistenceTest : public zvtest::LuaCheckTest {};

// Imitates a restart within one process. The first run only stores volumes from Lua, and the
// second creates a manager that has to find them on disk.
TEST_F(SoundPersistenceTest, ChannelVolumesSurviveARestart) {
  auto coin = zvtest::MakeClip("coin", 1);
  auto music = zvtest::MakeClip("music", 1);
  ASSERT_TRUE(Run(R"(
    StoredSettings.SetFloat('SoundVal', 0.35)
    StoredSettings.SetFloat('BgmVal', 0.8)
  )"));
  // The order matters here. Shutdown must write the settings before Reset drops them from memory,
  // and the data path has to be set again before the new manager plays, or it would not read the
  // same directory.
  engine::Player::Instance().Shutdown();  // saves the stored settings
  engine::StoredSettings::Reset();
  engine::Player::ResetForTests();
  engine::Application::SetWritableDataPath(data().string());

  auto* second = engine::SceneObject::Create("GameManager")->AddComponent<SoundManager>();
  StepFrames(1);
  second->PlayAudio(coin.get(), 2);
  second->PlayAudio(music.get(), 0);
  // The values can only have come from the saved file, as nothing was stored after the reset.
  EXPECT_FLOAT_EQ(second->sourceList[2]->volume(), 0.35f);
  EXPECT_FLOAT_EQ(second->BgmAudioSource()->volume(), 0.8f);
}

}  // namespace

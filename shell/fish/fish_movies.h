#pragma once
// The video presenter of a fish: plays pre-rendered clips by animation name on a video player
// shown through a raw image, and comes back to "Idle" when a clip has played to its end.

#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/core/ref.h"
#include "engine/ui/raw_image.h"
#include "engine/video/video_player.h"
#include "fish/fish_behaviour.h"

namespace ZvFramework {

class MovieClip {
 public:
  std::string name;
  engine::Ref<engine::VideoClip> clip;
};

class FishMovies : public FishBehaviour {
 public:
  engine::FrameHooks hooks() const override { return engine::FrameHooks::Frame; }
  // Takes the player and the image, hides the image until the player is prepared.
  void OnCreate() override;
  void OnFrame() override;
  void OnDestroy() override;

  void Init(FishPropertyData* property) override { BuildClips(property); }
  float Play(FishController* controller, const std::string& name) override;
  bool IsPlaying(const std::string& name) override { return !name.empty() && name == current; }
  void Speed(float speed) override;

  std::vector<MovieClip> movies;
  engine::Ref<engine::VideoPlayer> player;
  engine::Ref<engine::RawImage> rawImage;
  engine::Ref<FishController> controller;
  std::string current = "Idle";
  bool prepareCompleted = false;

 private:
  const MovieClip* Movie(const std::string& name) const;
  void DropLoopHandler();

  int m_prepareListener = -1;
  int m_loopListener = -1;  // the pending "colliders back on at the loop point", at most one
};

}  // namespace ZvFramework

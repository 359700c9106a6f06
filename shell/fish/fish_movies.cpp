/*
 * Drives a video player from animation names, using two lists matched by name: movies supplies the
 * clip, the property table its loop, speed, length and collision settings. OnCreate starts
 * preparation, and until that completes OnFrame does nothing; afterwards it copies the player's
 * texture to the image each frame and returns to "Idle" at a clip's end. A clip without collision
 * switches the fish's colliders off until the player's next loop point.
 */
#include "fish/fish_movies.h"

#include "engine/scene/scene_object.h"
#include "fish/fish_controller.h"

namespace ZvFramework {

void FishMovies::OnCreate() {
  player = sceneObject()->GetComponentInChildren<engine::VideoPlayer>(true);
  rawImage = sceneObject()->GetComponentInChildren<engine::RawImage>(true);
  current = "Idle";
  if (engine::RawImage* image = rawImage.Get()) image->SetEnabled(false);
  if (engine::VideoPlayer* video = player.Get()) {
    m_prepareListener = video->prepareCompleted.Add([this](engine::VideoPlayer&) {
      prepareCompleted = true;
      if (engine::RawImage* image = rawImage.Get()) image->SetEnabled(true);
    });
    video->Prepare();
  }
}

void FishMovies::OnDestroy() {
  // Both listeners capture this object, so they must be removed before it goes away; -1 marks a
  // listener that is not registered.
  DropLoopHandler();
  if (engine::VideoPlayer* video = player.Get(); video != nullptr && m_prepareListener >= 0)
    video->prepareCompleted.Remove(m_prepareListener);
  m_prepareListener = -1;
}

void FishMovies::DropLoopHandler() {
  if (engine::VideoPlayer* video = player.Get(); video != nullptr && m_loopListener >= 0)
    video->loopPointReached.Remove(m_loopListener);
  m_loopListener = -1;
}

void FishMovies::OnFrame() {
  engine::VideoPlayer* video = player.Get();
  if (!prepareCompleted || video == nullptr) return;
  if (engine::RawImage* image = rawImage.Get()) image->SetTexture(video->texture());
  // "Idle" is exempt because it is the state to return to. The call below passes the stored
  // controller, since Play overwrites that field with its argument.
  if (current != "Idle" && video->frame() >= static_cast<std::int64_t>(video->frameCount())) {
    Play(controller.Get(), "Idle");
  }
}

const MovieClip* FishMovies::Movie(const std::string& name) const {
  if (name.empty()) return nullptr;
  for (const MovieClip& movie : movies)
    if (movie.name == name) return &movie;
  return nullptr;
}

float FishMovies::Play(FishController* fish, const std::string& name) {
  controller = fish;
  const MovieClip* movie = Movie(name);
  const PropertyData* entry = Clip(name);
  // A name needs both a movie and a table entry. Asking for the current name also gives -1 and
  // does not restart the clip; as current starts as "Idle", a first request for "Idle" leaves the
  // player's clip as it is.
  if (name == current || movie == nullptr || entry == nullptr) return -1;
  engine::VideoPlayer* video = player.Get();
  if (!entry->collision) {
    if (fish != nullptr) fish->EnableCollider(false);
    // One pending handler: a second clip without hits replaces it instead of piling up.
    DropLoopHandler();
    if (video != nullptr) {
      m_loopListener = video->loopPointReached.Add([this](engine::VideoPlayer&) {
        if (FishController* c = controller.Get()) c->EnableCollider(true);
        DropLoopHandler();
      });
    }
  }
  current = name;
  if (video != nullptr) {
    video->SetClip(movie->clip.Get());
    video->SetIsLooping(entry->loop);
    video->SetPlaybackSpeed(entry->speed);
    video->Play();
  }
  return entry->length;
}

void FishMovies::Speed(float speed) {
  if (engine::VideoPlayer* video = player.Get()) video->SetPlaybackSpeed(speed);
}

}  // namespace ZvFramework

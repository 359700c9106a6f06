// Sequences: append, join, insert, intervals, callbacks, loops and kill.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/test_support.h"
#include "engine/tween/tween.h"

namespace {

namespace tw = engine::tween;

// Checks how a sequence places tweens, gaps and callbacks on one timeline and drives them from it.
// Each test gets tweens from Linear, which write into local floats through raw pointers, hands
// them to a sequence and advances frames with Step. The floats or a journal of callbacks then show
// what ran, so those locals must outlive the stepping.
class SequenceTest : public enginetest::EngineTest {
 protected:
  tw::TweenPtr Linear(float from, float to, float duration, float* out) {
    tw::TweenPtr t = tw::Float(from, to, duration, [out](float v) { *out = v; });
    t->SetEase(tw::Ease::Linear);
    return t;
  }
};

TEST_F(SequenceTest, AppendJoinInsertAndIntervalsPlaceTweensOnOneTimeline) {
  // -1 lies outside the range of each tween here, so a variable still at -1 shows that its setter
  // has not run.
  float a = -1, b = -1, c = -1, d = -1;
  auto seq = tw::NewSequence();
  seq->Append(Linear(0, 1, 1.0f, &a));         // 0 .. 1
  seq->Join(Linear(0, 10, 0.5f, &b));          // 0 .. 0.5
  seq->AppendInterval(0.5f);                   // 1 .. 1.5
  seq->Append(Linear(0, 1, 1.0f, &c));         // 1.5 .. 2.5
  seq->Insert(0.25f, Linear(5, 6, 0.5f, &d));  // 0.25 .. 0.75
  EXPECT_FLOAT_EQ(seq->Duration(), 2.5f);
  EXPECT_EQ(tw::TweenManager::Instance().TotalActiveTweens(), 1);  // only the sequence is top-level

  struct Probe {
    float at;
    float a, b, c, d;
  };
  const Probe probes[] = {
      {0.2f, 0.2f, 4.0f, -1.0f, -1.0f},  // c and d not reached: untouched
      {0.5f, 0.5f, 10.0f, -1.0f, 5.5f},
      {1.25f, 1.0f, 10.0f, -1.0f, 6.0f},
      {2.0f, 1.0f, 10.0f, 0.5f, 6.0f},
  };
  // Step takes a frame length, so each probe advances by its distance from the last. At 0.5 s, d
  // is (0.5 - 0.25) / 0.5 of the way from 5 to 6, hence 5.5.
  float now = 0.0f;
  for (const Probe& p : probes) {
    Step(1, p.at - now);
    now = p.at;
    EXPECT_NEAR(a, p.a, 1e-4) << p.at;
    EXPECT_NEAR(b, p.b, 1e-4) << p.at;
    EXPECT_NEAR(c, p.c, 1e-4) << p.at;
    EXPECT_NEAR(d, p.d, 1e-4) << p.at;
  }
  Step(1, 1.0);
  EXPECT_FLOAT_EQ(c, 1.0f);
  EXPECT_FALSE(seq->IsActive());
}

TEST_F(SequenceTest, CallbacksFireInTimeOrderOncePerLoop) {
  std::vector<std::string> journal;
  float v = 0;
  auto seq = tw::NewSequence();
  seq->AppendCallback([&] { journal.push_back("begin"); });
  seq->Append(Linear(0, 1, 1.0f, &v));
  seq->InsertCallback(0.5f, [&] { journal.push_back("half"); });
  seq->AppendCallback([&] { journal.push_back("end"); });
  seq->SetLoops(2);
  seq->OnStepComplete([&] { journal.push_back("loop"); });
  seq->OnComplete([&] { journal.push_back("done"); });
  Step(1, 0.75);
  EXPECT_NEAR(v, 0.75f, 1e-4);
  Step(1, 0.5);  // into the second loop: the first ends, the second begins
  EXPECT_NEAR(v, 0.25f, 1e-4);
  Step(1, 1.0);
  // The frame from 0.75 to 1.25 s crosses the loop boundary and yields "end", "begin", "loop": the
  // step callback runs after the next loop's opening callback.
  const std::vector<std::string> expected = {"begin", "half", "end", "begin", "loop", "half", "end", "loop", "done"};
  EXPECT_EQ(journal, expected);
}

TEST_F(SequenceTest, KilledSequenceStopsItsTweensAndPlacingTwiceIsRefused) {
  float v = 0;
  tw::TweenPtr t = Linear(0, 1, 1.0f, &v);
  auto seq = tw::NewSequence();
  seq->Append(t);
  auto other = tw::NewSequence();
  // The tween already belongs to seq, so this call logs an error and leaves other empty instead of
  // moving the tween.
  other->Append(t);
  EXPECT_EQ(other->ChildCount(), 0);
  EXPECT_EQ(log().Count(engine::LogType::Error, "already in a sequence"), 1);
  Step(1, 0.25);
  seq->Kill();
  Step(2, 0.25);
  EXPECT_NEAR(v, 0.25f, 1e-4);
}

}  // namespace

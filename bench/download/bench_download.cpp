// What receiving a body costs the main thread: a 32 MiB archive handed over in 64 KiB pieces into
// the unit's buffer, growing in 2 MiB steps or sized once from the range asked for, each as a
// ratio to copying the same pieces into a fresh array of the body's length.

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "download/file_writer_buffer.h"
#include "support/ratio_reporter.h"

namespace {

constexpr std::size_t kBody = 32u << 20;
constexpr std::size_t kPiece = 64u << 10;

const std::vector<std::uint8_t>& Piece() {
  static const std::vector<std::uint8_t> piece(kPiece, 0xA5);
  return piece;
}

// The least any receiver pays: a fresh array of the body's length, then one copy per piece.
void PlainCopy(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::uint8_t> target(kBody);
    for (std::size_t at = 0; at < kBody; at += kPiece) std::memcpy(target.data() + at, Piece().data(), kPiece);
    benchmark::DoNotOptimize(target.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBody));
}
BENCHMARK(PlainCopy)->Unit(benchmark::kMillisecond);

void Receive(benchmark::State& state, bool sized) {
  for (auto _ : state) {
    VuRaRu::Download::FileWriterBuffer buffer;
    if (sized) buffer.ExpectLength(kBody);
    for (std::size_t at = 0; at < kBody; at += kPiece) buffer.Write(Piece().data(), 0, kPiece);
    buffer.WriteEnd();
    benchmark::DoNotOptimize(buffer.Data()->data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBody));
}
void BufferSteppedGrowth(benchmark::State& state) { Receive(state, false); }
void BufferSizedFromRange(benchmark::State& state) { Receive(state, true); }
BENCHMARK(BufferSteppedGrowth)->Unit(benchmark::kMillisecond);
BENCHMARK(BufferSizedFromRange)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const auto run = zvbench::RunBenchmarks(argc, argv);
  if (!run) return 1;
  const std::map<std::string, double>& times = *run;
  const auto reference = times.find("PlainCopy");
  if (reference == times.end() || reference->second <= 0) return 0;
  std::printf("\nratios to copying a 32 MiB body into a fresh array of its length (%.2f ms):\n", reference->second);
  for (const char* name : {"BufferSteppedGrowth", "BufferSizedFromRange"}) {
    const auto it = times.find(name);
    if (it != times.end()) std::printf("  %-22s %8.2f ms  %6.2fx\n", name, it->second, it->second / reference->second);
  }
  return 0;
}

// Codec throughput in input bytes per second, beside memcpy of the same size in the same run.
//   build/release/bench/codec_bench --benchmark_repetitions=5
//     --benchmark_report_aggregates_only=true --benchmark_format=json | bench/ratios.py
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <random>
#include <string>

#include "codec/base64.h"

namespace {

enum class Input { RandomBytes, Base64, Base64SpaceEvery77 };

std::string makeInput(Input kind, std::size_t size) {
  std::mt19937_64 rng(size);
  std::string bytes(size, '\0');
  for (auto& c : bytes) c = static_cast<char>(rng());
  if (kind == Input::RandomBytes) return bytes;

  std::string text = codec::base64_encodetest2(bytes);
  if (kind == Input::Base64SpaceEvery77) {
    std::string spaced;
    spaced.reserve(text.size() + text.size() / 76);
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (i % 76 == 75) spaced += ' ';
      spaced += text[i];
    }
    text = std::move(spaced);
  }
  text.resize(size);
  return text;
}

// Inputs are made once per kind and size and shared by the benchmarks that use them.
const std::string& input(Input kind, std::size_t size) {
  static std::map<std::pair<Input, std::size_t>, std::string> cache;
  auto [it, inserted] = cache.try_emplace({kind, size});
  if (inserted) it->second = makeInput(kind, size);
  return it->second;
}

void BM_Memcpy(benchmark::State& state) {
  const std::string& source = input(Input::RandomBytes, static_cast<std::size_t>(state.range(0)));
  std::string target(source.size(), '\0');
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

template <Input kind>
void BM_Encode(benchmark::State& state) {
  const std::string& source = input(kind, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(codec::base64_encodetest2(source));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

template <Input kind>
void BM_Decode(benchmark::State& state) {
  const std::string& source = input(kind, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(codec::base64_decodeTest2(source));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void sizes(benchmark::internal::Benchmark* b) { b->Arg(1 << 10)->Arg(1 << 20)->Arg(64 << 20); }

BENCHMARK(BM_Memcpy)->Apply(sizes);
BENCHMARK(BM_Encode<Input::RandomBytes>)->Apply(sizes);
BENCHMARK(BM_Decode<Input::Base64>)->Apply(sizes);
BENCHMARK(BM_Decode<Input::Base64SpaceEvery77>)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();

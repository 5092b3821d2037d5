// Codec throughput in input bytes per second for every kernel this CPU runs, beside memcpy of
// the same size in the same run:
//   build/release/bench/codec_bench --benchmark_repetitions=5
//     --benchmark_report_aggregates_only=true --benchmark_format=json | bench/ratios.py
//
// "new" runs return a fresh std::string each call, as the public functions do (so a large
// result pays for its page faults); "into" runs write into one reused buffer, as memcpy does.
// BM_FreshStringOnly is the cost of that fresh string alone, rated on the input size.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "codec/base64.h"
#include "codec/kernels.h"
#include "codec/output_buffer.h"

namespace {

enum class Input {
  RandomBytes,
  Base64,
  Base64LfEvery64,     // PEM
  Base64CrLfEvery76,   // e-mail
  Base64SpaceEvery77,  // a blank where a line break was
  Base64TrailingLf,    // copied from a terminal
  Base64SpaceEvery4,   // the most whitespace a text of whole groups can hold
};

// Pasted Base64: `lineLength` characters, then `gap`.
struct Lines {
  std::size_t lineLength;
  std::string_view gap;
};

Lines linesOf(Input kind) {
  switch (kind) {
    case Input::Base64LfEvery64: return {64, "\n"};
    case Input::Base64CrLfEvery76: return {76, "\r\n"};
    case Input::Base64SpaceEvery77: return {76, " "};
    case Input::Base64SpaceEvery4: return {4, " "};
    default: return {0, ""};
  }
}

std::string makeInput(Input kind, std::size_t size) {
  std::mt19937_64 rng(size);
  std::string bytes(size, '\0');
  for (auto& c : bytes) c = static_cast<char>(rng());
  if (kind == Input::RandomBytes) return bytes;

  std::string text = codec::base64_encodetest2(bytes);
  if (const Lines lines = linesOf(kind); lines.lineLength > 0) {
    std::string broken;
    broken.reserve(text.size() + text.size() / lines.lineLength * lines.gap.size() + lines.gap.size());
    for (std::size_t i = 0; i < text.size(); i += lines.lineLength)
      broken.append(text, i, lines.lineLength).append(lines.gap);
    text = std::move(broken);
  }
  text.resize(size);
  if (kind == Input::Base64TrailingLf && size > 0) text.back() = '\n';
  return text;
}

// Inputs are made once per kind and size and shared by the benchmarks that use them.
const std::string& input(Input kind, std::size_t size) {
  static std::map<std::pair<Input, std::size_t>, std::string> cache;
  auto [it, inserted] = cache.try_emplace({kind, size});
  if (inserted) it->second = makeInput(kind, size);
  return it->second;
}

void memcpyRun(benchmark::State& state) {
  const std::string& source = input(Input::RandomBytes, static_cast<std::size_t>(state.range(0)));
  std::string target(source.size(), '\0');
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

enum class Direction { Encode, Decode };
enum class Output { New, Into };

std::size_t resultRoom(Direction direction, std::size_t inputSize) {
  return direction == Direction::Encode ? (4 * inputSize + 2) / 3 : (inputSize + 3) / 4 * 3;
}

// Only a fresh result of the result's size, made as the codec makes it and filled once: what
// any "new" run pays before it converts a byte (for a large result, mostly the kernel zeroing
// the pages it maps).
void freshStringRun(benchmark::State& state, Direction direction) {
  const std::size_t size = resultRoom(direction, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(codec::makeResult(size, [&](char* out) {
      std::memset(out, 'A', size);
      return size;
    }));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void codecRun(benchmark::State& state, codec::Kernel kernel, Direction direction, Input kind, Output output) {
  const std::string& source = input(kind, static_cast<std::size_t>(state.range(0)));
  const auto* in = reinterpret_cast<const unsigned char*>(source.data());
  std::string target(output == Output::Into ? resultRoom(direction, source.size()) : 0, '\0');
  for (auto _ : state) {
    if (output == Output::New) {
      benchmark::DoNotOptimize(direction == Direction::Encode ? codec::encodeWith(kernel, source)
                                                              : codec::decodeWith(kernel, source));
    } else {
      benchmark::DoNotOptimize(direction == Direction::Encode
                                   ? codec::encodeIntoWith(kernel, in, source.size(), target.data())
                                   : codec::decodeIntoWith(kernel, in, source.size(), target.data()));
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void sizes(benchmark::internal::Benchmark* b) { b->Arg(1 << 10)->Arg(96 << 10)->Arg(1 << 20)->Arg(64 << 20); }

void registerAll() {
  benchmark::RegisterBenchmark("BM_Memcpy", memcpyRun)->Apply(sizes);
  benchmark::RegisterBenchmark("BM_FreshStringOnly/encode", freshStringRun, Direction::Encode)->Apply(sizes);
  benchmark::RegisterBenchmark("BM_FreshStringOnly/decode", freshStringRun, Direction::Decode)->Apply(sizes);
  struct Case {
    const char* name;
    Direction direction;
    Input kind;
  };
  constexpr Case kCases[] = {{"Encode", Direction::Encode, Input::RandomBytes},
                             {"Decode", Direction::Decode, Input::Base64},
                             {"DecodeLf64", Direction::Decode, Input::Base64LfEvery64},
                             {"DecodeCrLf76", Direction::Decode, Input::Base64CrLfEvery76},
                             {"DecodeSpace77", Direction::Decode, Input::Base64SpaceEvery77},
                             {"DecodeTrailingLf", Direction::Decode, Input::Base64TrailingLf},
                             {"DecodeSpace4", Direction::Decode, Input::Base64SpaceEvery4}};
  for (const Output output : {Output::New, Output::Into}) {
    for (const Case& c : kCases) {
      for (const codec::Kernel kernel : codec::availableKernels()) {
        const std::string name = std::string("BM_") + c.name + "/" + std::string(codec::kernelName(kernel)) +
                                 (output == Output::New ? "/new" : "/into");
        benchmark::RegisterBenchmark(name.c_str(), codecRun, kernel, c.direction, c.kind, output)
            ->Apply(sizes);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  registerAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

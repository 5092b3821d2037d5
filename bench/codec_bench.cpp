// Codec throughput in input bytes per second for every kernel this CPU runs, beside memcpy of
// the same size in the same run, taking the cases in turn so that load on the machine falls on
// all of them alike:
//   build/release/bench/codec_bench --benchmark_enable_random_interleaving=true
//     --benchmark_repetitions=15 --benchmark_min_time=0.1 --benchmark_report_aggregates_only=true
//     --benchmark_format=json | bench/ratios.py
//
// "new" runs return a fresh std::string each call, as the public functions do (so a large
// result pays for its page faults); "into" runs write into one reused buffer, as memcpy does.
// BM_FreshStringOnly is the cost of that fresh string alone, rated on the input size.
//
// Built with -DB64ED_BENCH_PEERS_DIR (see bench/build_peers.sh), it also times two public
// SIMD Base64 libraries on the same inputs, each with its AVX-512 and its AVX2 code.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codec/base64.h"
#include "codec/kernels.h"
#include "codec/output_buffer.h"

#if defined(B64ED_BENCH_PEERS)
#include <libbase64.h>
#include <simdutf.h>
#endif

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

// Room for the result, and for the "=" padding a library may write when encoding.
std::size_t resultRoom(Direction direction, std::size_t inputSize) {
  return direction == Direction::Encode ? (inputSize + 2) / 3 * 4 : (inputSize + 3) / 4 * 3;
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

// One conversion into a buffer with room for its result; returns the bytes written, or
// kRefused when the converter rejects the input.
constexpr std::size_t kRefused = ~std::size_t{0};
using Convert = std::size_t (*)(const unsigned char* in, std::size_t length, char* out, const void* context);

struct Converter {
  std::string name;     // in the benchmark name, e.g. "avx2" or "simdutf-icelake"
  Convert convert;      // the "into" runs
  const void* context;  // what the converter needs besides the data, e.g. the kernel
  std::string (*fresh)(std::string_view text, const void* context);  // the "new" runs
};

void codecRun(benchmark::State& state, const Converter& converter, Direction direction, Input kind,
              Output output) {
  const std::string& source = input(kind, static_cast<std::size_t>(state.range(0)));
  const auto* in = reinterpret_cast<const unsigned char*>(source.data());
  std::string target(resultRoom(direction, source.size()), '\0');
  // Every converter must give the codec's result on these inputs; a refusal or a different
  // result would time something else.
  const std::size_t written = converter.convert(in, source.size(), target.data(), converter.context);
  const std::string expected =
      direction == Direction::Encode ? codec::base64_encodetest2(source) : codec::base64_decodeTest2(source);
  if (written == kRefused || std::string_view(target.data(), written) != expected) {
    state.SkipWithError(written == kRefused ? "input refused" : "result differs from the codec's");
    return;
  }
  for (auto _ : state) {
    if (output == Output::New) {
      benchmark::DoNotOptimize(converter.fresh(source, converter.context));
    } else {
      benchmark::DoNotOptimize(converter.convert(in, source.size(), target.data(), converter.context));
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// ---- The codec ----
const codec::Kernel& kernelIn(const void* context) { return *static_cast<const codec::Kernel*>(context); }

std::size_t codecEncode(const unsigned char* in, std::size_t length, char* out, const void* context) {
  return codec::encodeIntoWith(kernelIn(context), in, length, out);
}
std::size_t codecDecode(const unsigned char* in, std::size_t length, char* out, const void* context) {
  return codec::decodeIntoWith(kernelIn(context), in, length, out);
}
std::string codecEncodeNew(std::string_view text, const void* context) {
  return codec::encodeWith(kernelIn(context), text);
}
std::string codecDecodeNew(std::string_view text, const void* context) {
  return codec::decodeWith(kernelIn(context), text);
}

// A library's result in a std::string sized up front, the way a caller of a library writing
// into a buffer gets a string.
template <Convert convert, Direction direction>
std::string peerNew(std::string_view text, const void* context) {
  std::string out(resultRoom(direction, text.size()), '\0');
  const std::size_t written =
      convert(reinterpret_cast<const unsigned char*>(text.data()), text.size(), out.data(), context);
  out.resize(written == kRefused ? 0 : written);
  return out;
}

#if defined(B64ED_BENCH_PEERS)
// ---- simdutf: one of its implementations by name ("icelake" is AVX-512, "haswell" AVX2).
// It writes "=" padding and skips ASCII white space when decoding; a final group of two or
// three characters without padding is accepted.
const simdutf::implementation& simdutfIn(const void* context) {
  return *static_cast<const simdutf::implementation*>(context);
}

std::size_t simdutfEncode(const unsigned char* in, std::size_t length, char* out, const void* context) {
  return simdutfIn(context).binary_to_base64(reinterpret_cast<const char*>(in), length, out,
                                             simdutf::base64_default_no_padding);
}
std::size_t simdutfDecode(const unsigned char* in, std::size_t length, char* out, const void* context) {
  const simdutf::result r =
      simdutfIn(context).base64_to_binary(reinterpret_cast<const char*>(in), length, out);
  return r.error == simdutf::error_code::SUCCESS ? r.count : kRefused;
}

// ---- aklomp/base64 with one codec forced (BASE64_FORCE_AVX512 or BASE64_FORCE_AVX2). It
// always pads when encoding (the padding is counted out of the result here) and refuses any
// character outside the alphabet and a final group of fewer than four characters.
int aklompFlags(const void* context) { return *static_cast<const int*>(context); }

std::size_t aklompEncode(const unsigned char* in, std::size_t length, char* out, const void* context) {
  std::size_t written = 0;
  base64_encode(reinterpret_cast<const char*>(in), length, out, &written, aklompFlags(context));
  return written - (length % 3 == 0 ? 0 : 3 - length % 3);
}
std::size_t aklompDecode(const unsigned char* in, std::size_t length, char* out, const void* context) {
  std::size_t written = 0;
  return base64_decode(reinterpret_cast<const char*>(in), length, out, &written, aklompFlags(context)) == 1
             ? written
             : kRefused;
}
#endif

// Every converter of one direction: the codec's kernels first, then the peers this CPU runs.
std::vector<Converter> convertersOf(Direction direction) {
  const bool encode = direction == Direction::Encode;
  std::vector<Converter> converters;
  for (const codec::Kernel& kernel : codec::availableKernels()) {
    converters.push_back({std::string(codec::kernelName(kernel)), encode ? codecEncode : codecDecode, &kernel,
                          encode ? codecEncodeNew : codecDecodeNew});
  }
#if defined(B64ED_BENCH_PEERS)
  for (const char* name : {"icelake", "haswell"}) {
    const simdutf::implementation* implementation = simdutf::get_available_implementations()[name];
    if (implementation == nullptr || !implementation->supported_by_runtime_system()) continue;
    converters.push_back(
        {std::string("simdutf-") + name, encode ? simdutfEncode : simdutfDecode, implementation,
         encode ? peerNew<simdutfEncode, Direction::Encode> : peerNew<simdutfDecode, Direction::Decode>});
  }
  // Its AVX-512 codec needs VBMI as the codec's does; both AVX2 codes need AVX2 alone.
  static constexpr int kAklompCodecs[] = {BASE64_FORCE_AVX512, BASE64_FORCE_AVX2};
  const auto& kernels = codec::availableKernels();
  for (const int& flags : kAklompCodecs) {
    const codec::Kernel needs =
        flags == BASE64_FORCE_AVX512 ? codec::Kernel::Avx512Vbmi : codec::Kernel::Avx2;
    if (std::find(kernels.begin(), kernels.end(), needs) == kernels.end()) continue;
    converters.push_back(
        {flags == BASE64_FORCE_AVX512 ? "aklomp-avx512" : "aklomp-avx2", encode ? aklompEncode : aklompDecode,
         &flags,
         encode ? peerNew<aklompEncode, Direction::Encode> : peerNew<aklompDecode, Direction::Decode>});
  }
#endif
  return converters;
}

void sizes(benchmark::internal::Benchmark* b) { b->Arg(4 << 10)->Arg(96 << 10)->Arg(1 << 20)->Arg(64 << 20); }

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
  // Kept for the whole run: the benchmarks refer to them.
  static const std::vector<Converter> encoders = convertersOf(Direction::Encode);
  static const std::vector<Converter> decoders = convertersOf(Direction::Decode);
  for (const Output output : {Output::New, Output::Into}) {
    for (const Case& c : kCases) {
      for (const Converter& converter : c.direction == Direction::Encode ? encoders : decoders) {
        const std::string name =
            std::string("BM_") + c.name + "/" + converter.name + (output == Output::New ? "/new" : "/into");
        benchmark::RegisterBenchmark(name.c_str(), codecRun, converter, c.direction, c.kind, output)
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

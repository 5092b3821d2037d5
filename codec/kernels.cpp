// Which kernels this CPU runs, which one the public functions use, and the way from a kernel
// to its block loops.
#include "codec/kernels.h"

#include "codec/simd_blocks.h"

namespace codec {
namespace {

// The order matters: availableKernels keeps it, and bestKernel takes the last runnable entry as
// the fastest.
constexpr Kernel kAllKernels[] = {Kernel::Scalar, Kernel::Avx2, Kernel::Avx512Vbmi};

bool cpuRuns(Kernel kernel) {
  switch (kernel) {
    case Kernel::Scalar: return true;
#if defined(B64ED_CODEC_X86_KERNELS)
    // Without B64ED_CODEC_X86_KERNELS these cases fall to default and report false, so only Scalar
    // is ever listed.
    case Kernel::Avx2: return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    case Kernel::Avx512Vbmi:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
             __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
#endif
    default: return false;
  }
}

using BlockLoop = Progress (*)(const unsigned char* in, std::size_t length, char* out);
using DecodeLoop = Progress (*)(const unsigned char* in, std::size_t length, char* out, std::size_t room);
using DropLoop = Progress (*)(const unsigned char* in, std::size_t length, unsigned char* out);

// An empty Progress (0 read, 0 written) leaves the whole input to the scalar loops.
Progress convertNothing(const unsigned char*, std::size_t, char*) { return {}; }
Progress decodeNothing(const unsigned char*, std::size_t, char*, std::size_t) { return {}; }
Progress dropNothing(const unsigned char*, std::size_t, unsigned char*) { return {}; }

struct BlockLoops {
  BlockLoop encode = convertNothing;
  DecodeLoop decode = decodeNothing;
  DropLoop dropWhitespace = dropNothing;
};

BlockLoops blockLoopsOf(Kernel kernel) {
  switch (kernel) {
#if defined(B64ED_CODEC_X86_KERNELS)
    case Kernel::Avx2: return {encodeBlocksAvx2, decodeBlocksAvx2, dropWhitespaceBlocksAvx2};
    case Kernel::Avx512Vbmi:
      return {encodeBlocksAvx512Vbmi, decodeBlocksAvx512Vbmi, dropWhitespaceBlocksAvx512Vbmi};
#endif
    // BlockLoops{} holds the do-nothing loops; this also covers the x86 kernels in a build without
    // them.
    default: return {};  // the scalar loops do all the work
  }
}

}  // namespace

// No default case, so the compiler can flag an enumerator missing here.
std::string_view kernelName(Kernel kernel) {
  switch (kernel) {
    case Kernel::Scalar: return "scalar";
    case Kernel::Avx2: return "avx2";
    case Kernel::Avx512Vbmi: return "avx512vbmi";
  }
  return "unknown";
}

const std::vector<Kernel>& availableKernels() {
  // The local static is built once, thread-safely, on the first call; later calls return the same
  // vector.
  static const std::vector<Kernel> kernels = [] {
#if defined(B64ED_CODEC_X86_KERNELS)
    // Called before any __builtin_cpu_supports query in cpuRuns.
    __builtin_cpu_init();
#endif
    std::vector<Kernel> runnable;
    for (const Kernel kernel : kAllKernels)
      if (cpuRuns(kernel)) runnable.push_back(kernel);
    return runnable;
  }();
  return kernels;
}

Kernel bestKernel() {
  static const Kernel best = [] {
    const std::vector<Kernel>& runnable = availableKernels();
#if defined(B64ED_CODEC_FORCED_KERNEL)
    // A kernel forced at build time that this CPU cannot run gives way to the plain loops.
    constexpr Kernel forced = Kernel::B64ED_CODEC_FORCED_KERNEL;
    // The forced kernel is used only if this CPU can run it; otherwise the code falls back to
    // Scalar.
    for (const Kernel kernel : runnable)
      if (kernel == forced) return forced;
    return Kernel::Scalar;
#else
    // Never empty, because cpuRuns always accepts Scalar; back() is the last kernel of kAllKernels
    // that this CPU runs.
    return runnable.back();
#endif
  }();
  return best;
}

Progress encodeBlocks(Kernel kernel, const unsigned char* in, std::size_t length, char* out) {
  // blockLoopsOf's switch runs on each call; the loops themselves decide how much they convert.
  return blockLoopsOf(kernel).encode(in, length, out);
}

Progress decodeBlocks(Kernel kernel, const unsigned char* in, std::size_t length, char* out,
                      std::size_t room) {
  return blockLoopsOf(kernel).decode(in, length, out, room);
}

Progress dropWhitespaceBlocks(Kernel kernel, const unsigned char* in, std::size_t length,
                              unsigned char* out) {
  return blockLoopsOf(kernel).dropWhitespace(in, length, out);
}

}  // namespace codec

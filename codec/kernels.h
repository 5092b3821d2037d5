// The codec's kernels: the portable scalar loops and the vectorised ones beside them. Internal
// to b64ed; tests, the fuzz target and the benchmarks pin a kernel through these functions,
// while the public functions of codec/base64.h always use bestKernel().
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "codec/into_buffer.h"

namespace codec {

// Avx2 also needs POPCNT (every CPU with AVX2 has it). Avx512Vbmi also needs AVX-512 BW and
// VBMI2 (every CPU with VBMI but one short-lived model has them).
enum class Kernel { Scalar, Avx2, Avx512Vbmi };

std::string_view kernelName(Kernel kernel);

// The kernels this CPU can run, Scalar first and the fastest last.
const std::vector<Kernel>& availableKernels();

// The fastest kernel of availableKernels(), detected once; a build that sets the CMake option
// B64ED_CODEC_KERNEL gets that kernel instead wherever the CPU can run it.
Kernel bestKernel();

// Same results as base64_encodetest2 and base64_decodeTest2, computed by `kernel`, which must
// be one of availableKernels().
std::string encodeWith(Kernel kernel, std::string_view text);
std::string decodeWith(Kernel kernel, std::string_view text);

// Same as encodeInto, decodeInto and decodePieceInto of codec/into_buffer.h, computed by
// `kernel`.
std::size_t encodeIntoWith(Kernel kernel, const unsigned char* in, std::size_t length, char* out);
std::size_t decodeIntoWith(Kernel kernel, const unsigned char* in, std::size_t length, char* out);
DecodedPiece decodePieceWith(Kernel kernel, const unsigned char* in, std::size_t length, char* out,
                             char* rest);

}  // namespace codec

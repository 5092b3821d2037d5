// Streams a whole input through the codec into an output, in constant memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "cli/input_file.h"
#include "cli/options.h"
#include "cli/output_file.h"
#include "cli/progress.h"

namespace cli {

// Converts all of `input` into `output`. With `text`, the plain side is UTF-8: encoding
// reads UTF-8 and converts it to the code page first, decoding writes UTF-8. Returns how
// many characters encoding replaced with '?' (outside the code page, or malformed).
// The most bytes converting an input of `inputSize` bytes can write, when that is known and
// close to the real size (UTF-8 output of a decode may be up to three times longer: no bound).
std::optional<std::uint64_t> resultSizeBound(Direction direction, bool text,
                                             std::optional<std::uint64_t> inputSize);

std::size_t convertStream(InputFile& input, OutputFile& output, Progress& progress, Direction direction,
                          bool text);

}  // namespace cli

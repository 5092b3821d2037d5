// Streams a whole input through the codec into an output, in constant memory.
#pragma once

#include <cstddef>

#include "cli/input_file.h"
#include "cli/options.h"
#include "cli/output_file.h"
#include "cli/progress.h"

namespace cli {

// Converts all of `input` into `output`. With `text`, the plain side is UTF-8: encoding
// reads UTF-8 and converts it to the code page first, decoding writes UTF-8. Returns how
// many characters encoding replaced with '?' (outside the code page, or malformed).
std::size_t convertStream(InputFile& input, OutputFile& output, Progress& progress,
                          Direction direction, bool text);

}  // namespace cli

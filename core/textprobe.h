// A quick look at a file that is meant to be text (a detect file) before it is
// read: a file of binary data, such as a fullflash or a picture chosen by
// mistake, is told apart by a NUL byte near its start, which no text file of
// the programs holds.
#pragma once

#include <cstddef>
#include <string>

namespace core {

// How far into the file the probe looks.
inline constexpr size_t kBinaryProbeBytes = 4096;

// True when the regular file at path holds a NUL byte in its first
// kBinaryProbeBytes bytes (a NUL character, in a file that starts with a
// UTF-16 byte-order mark). False for a text file, an empty file, and for
// anything that cannot be read or is not a regular file (the reader that
// follows reports those in its own words); never blocks on a FIFO.
bool hasBinaryData(const std::string& path);

}  // namespace core

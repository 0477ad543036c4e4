// A quick look at the start of a file before it is read as text: a detect
// file is text, and a fullflash or a bitmap chosen by mistake in its place
// must be refused before anything that was loaded is replaced.
#pragma once

#include <cstddef>
#include <string>

namespace core {

// How much of a file's start hasBinaryData looks at.
inline constexpr size_t kTextProbeBytes = 4096;

// True when the first kTextProbeBytes bytes of the regular file at path hold
// a NUL byte. A file that opens with a UTF-16 byte-order mark is text: its
// NULs are the high bytes of its characters. Never blocks: a FIFO, a device,
// a folder or a file that cannot be opened or read gives false (the caller's
// own checks refuse those).
bool hasBinaryData(const std::string& path);

}  // namespace core

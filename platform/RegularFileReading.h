// Reading a file that came from outside (a program slot, a file the user
// named) without ever waiting on it: what the path names is checked before it
// is opened and again after, so only a regular file is read.
#pragma once

#include <vector>

namespace platform {

// Reads at most capacity bytes from the start of the file at path, which must
// be a regular file. A FIFO, a device, a socket or a directory is refused
// without reading it, and is never opened in a way that waits (a FIFO without
// a writer, or one that is never closed, would otherwise hold the reader for
// good, and a device such as /dev/zero has no end). Returns the number of
// bytes read (capacity when the file is at least that long), or -1 when the
// file cannot be opened or read or is not a regular file; *why, unless null,
// then says which in a few words that follow "cannot read PATH: ".
int readRegularFile(const char* path, char* buffer, int capacity, const char** why = nullptr);

// The same for a whole file of at most limit bytes, into *bytes, which gets
// the file's own size (so a small file costs little memory): the byte count,
// limit + 1 when the file is larger than limit (and then *bytes holds its
// first limit + 1 bytes), or -1 as above. An allocation that fails throws
// std::bad_alloc, as the vector does.
int readRegularFile(const char* path, std::vector<char>* bytes, int limit, const char** why = nullptr);

}  // namespace platform

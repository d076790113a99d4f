// The heap of the libc-free programs: memory taken from the end of the data
// segment (brk) and never given back. The programs allocate once at start
// (the synth's components and delay line, the score's text) and free nothing
// that matters until they exit.
#pragma once

#include <cstddef>

namespace bare {

class BumpAllocator {
public:
    // size bytes, 8-byte aligned (what any type needs on ARM); null when the
    // kernel gives no more.
    void* allocate(std::size_t size);

    // The allocator behind operator new.
    static BumpAllocator& process();

private:
    char* next_ = nullptr;  // the first free byte
    char* end_ = nullptr;   // the end of the data segment as last moved
};

}  // namespace bare

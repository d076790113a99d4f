#include "bare/BumpAllocator.h"

#include <cstdint>

#include "bare/System.h"

namespace bare {

namespace {

// The segment grows in steps this large, so that a run of small
// allocations makes few system calls.
constexpr std::size_t kStep = std::size_t{64} << 10;

}  // namespace

void* BumpAllocator::allocate(std::size_t size) {
    if (next_ == nullptr) {
        next_ = static_cast<char*>(setBreak(nullptr));
        end_ = next_;
    }
    const auto start = (reinterpret_cast<std::uintptr_t>(next_) + 7u) & ~std::uintptr_t{7};
    const std::uintptr_t limit = reinterpret_cast<std::uintptr_t>(end_);
    if (size > UINTPTR_MAX - start - kStep) return nullptr;
    if (start + size > limit) {
        const std::uintptr_t wanted = (start + size + kStep - 1) / kStep * kStep;
        char* got = static_cast<char*>(setBreak(reinterpret_cast<void*>(wanted)));
        if (reinterpret_cast<std::uintptr_t>(got) < start + size) return nullptr;
        end_ = got;
    }
    next_ = reinterpret_cast<char*>(start + size);
    return reinterpret_cast<void*>(start);
}

BumpAllocator& BumpAllocator::process() {
    // Constant-initialised: no constructor has to run before the first new.
    static constinit BumpAllocator allocator;
    return allocator;
}

}  // namespace bare

// Preloaded into a program under test (LD_PRELOAD): every operator new of at
// least SYNTH_TEST_FAIL_NEW_BYTES bytes throws std::bad_alloc, as when memory
// runs out, and smaller ones are served by malloc. Unlike a limit on the
// address space, it fails the large allocation itself, whatever the program
// and its libraries happen to have mapped before.
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

std::size_t failingSize() {
    static const std::size_t size = [] {
        const char* text = std::getenv("SYNTH_TEST_FAIL_NEW_BYTES");
        return text != nullptr ? static_cast<std::size_t>(std::strtoull(text, nullptr, 10)) : SIZE_MAX;
    }();
    return size;
}

}  // namespace

void* operator new(std::size_t size) {
    if (size >= failingSize()) throw std::bad_alloc();
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

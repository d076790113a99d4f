// A message built without the C library's strings: text and numbers
// appended into a fixed buffer, cut short (never overrun) when it is full.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bare {

class MessageText {
public:
    static constexpr std::size_t kCapacity = 1024;

    MessageText& text(const char* s);
    MessageText& text(const char* s, std::size_t n);
    // Outside text as the renderers show it: printable ASCII as it is, a
    // backslash doubled, every other byte as \xNN.
    MessageText& printable(const char* s, std::size_t n);
    MessageText& number(std::int64_t v);
    MessageText& character(char c);

    const char* data() const { return buffer_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() { size_ = 0; }

private:
    char buffer_[kCapacity];
    std::size_t size_ = 0;
};

}  // namespace bare

// Q20: a signed fixed-point number in one 32-bit integer with 20 fraction
// bits (1.0 is raw 0x100000). The engine's Sample in the fixed-point build,
// for a processor without an FPU: every operation is one to three integer
// instructions, and every result is exactly defined, so two machines agree
// to the bit.
#pragma once

#include <cstdint>
#include <type_traits>

class Q20 {
public:
    static constexpr int kFractionBits = 20;
    static constexpr std::int32_t kOneRaw = std::int32_t{1} << kFractionBits;

    // Like a float, a default-constructed Q20 is left uninitialised; its
    // owner sets it in its reset operation.
    Q20() = default;

    // From float: f * 2^20 rounded to single precision, truncated toward zero,
    // saturated at the int32 limits; NaN gives 0. Implicit, so that a shared
    // expression such as "1.0f - x" converts back to Sample on assignment.
    constexpr Q20(float f) : raw_(rawFromFloat(f)) {}

    // From int: n << 20.
    explicit constexpr Q20(int n) : raw_(static_cast<std::int32_t>(static_cast<std::uint32_t>(n) << kFractionBits)) {}

    static constexpr Q20 fromRaw(std::int32_t raw) {
        Q20 q;
        q.raw_ = raw;
        return q;
    }

    constexpr std::int32_t raw() const { return raw_; }

    // To float: (float)raw * 2^-20 in single precision (exact below 16.0).
    // Implicit, so that "1.0f - x" is formed in single precision as written.
    constexpr operator float() const { return static_cast<float>(raw_) * (1.0f / 1048576.0f); }

    // The operators below take exactly Q20 (or exactly int) operands: they are
    // templates, so a float operand never converts to Q20 to reach them, and a
    // mixed expression with a float literal goes to float arithmetic instead.
    template <class T, class = std::enable_if_t<std::is_same_v<T, Q20>>>
    friend constexpr Q20 operator+(T a, T b) { return fromRaw(wrap(static_cast<std::uint32_t>(a.raw_) + static_cast<std::uint32_t>(b.raw_))); }
    template <class T, class = std::enable_if_t<std::is_same_v<T, Q20>>>
    friend constexpr Q20 operator-(T a, T b) { return fromRaw(wrap(static_cast<std::uint32_t>(a.raw_) - static_cast<std::uint32_t>(b.raw_))); }

    // Product: both operands shifted right (arithmetically) by 10 bits, then a
    // 32-bit multiplication keeping the low 32 bits. Two Q10 numbers make a
    // Q20 number; no 64-bit intermediate, no rounding.
    template <class T, class = std::enable_if_t<std::is_same_v<T, Q20>>>
    friend constexpr Q20 operator*(T a, T b) { return fromRaw(shiftedProduct(a.raw_ >> 10, b.raw_ >> 10)); }

    // Times or divided by a plain integer: raw * n, raw / n (truncating).
    template <class I, class = std::enable_if_t<std::is_same_v<I, int>>>
    friend constexpr Q20 operator*(Q20 a, I n) { return fromRaw(shiftedProduct(a.raw_, n)); }
    template <class I, class = std::enable_if_t<std::is_same_v<I, int>>>
    friend constexpr Q20 operator/(Q20 a, I n) { return fromRaw(a.raw_ / n); }

    constexpr Q20 operator-() const { return fromRaw(wrap(0u - static_cast<std::uint32_t>(raw_))); }

    template <class T, class = std::enable_if_t<std::is_same_v<T, Q20>>>
    constexpr Q20& operator+=(T b) { return *this = *this + b; }
    template <class T, class = std::enable_if_t<std::is_same_v<T, Q20>>>
    constexpr Q20& operator-=(T b) { return *this = *this - b; }

    template <class T, class = std::enable_if_t<std::is_same_v<T, Q20>>>
    friend constexpr bool operator==(T a, T b) { return a.raw_ == b.raw_; }
    template <class T, class = std::enable_if_t<std::is_same_v<T, Q20>>>
    friend constexpr bool operator!=(T a, T b) { return a.raw_ != b.raw_; }
    template <class T, class = std::enable_if_t<std::is_same_v<T, Q20>>>
    friend constexpr bool operator<(T a, T b) { return a.raw_ < b.raw_; }
    template <class T, class = std::enable_if_t<std::is_same_v<T, Q20>>>
    friend constexpr bool operator<=(T a, T b) { return a.raw_ <= b.raw_; }
    template <class T, class = std::enable_if_t<std::is_same_v<T, Q20>>>
    friend constexpr bool operator>(T a, T b) { return a.raw_ > b.raw_; }
    template <class T, class = std::enable_if_t<std::is_same_v<T, Q20>>>
    friend constexpr bool operator>=(T a, T b) { return a.raw_ >= b.raw_; }

    static constexpr std::int32_t rawFromFloat(float f) {
        const float scaled = f * 1048576.0f;
        if (scaled != scaled) return 0;  // NaN
        if (scaled >= 2147483648.0f) return INT32_MAX;
        if (scaled < -2147483648.0f) return INT32_MIN;
        return static_cast<std::int32_t>(scaled);
    }

    // The low 32 bits of a * b, two's complement (no signed-overflow UB).
    static constexpr std::int32_t shiftedProduct(std::int32_t a, std::int32_t b) {
        return wrap(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
    }

private:
    static constexpr std::int32_t wrap(std::uint32_t u) { return static_cast<std::int32_t>(u); }

    std::int32_t raw_;
};

static_assert(sizeof(Q20) == 4, "a Q20 is stored as its 32-bit raw value");
static_assert(std::is_trivially_copyable_v<Q20>, "state blobs copy Q20 bit for bit");

// Q20: a signed fixed-point number in one 32-bit integer with 20 fraction
// bits (1.0 is raw 0x100000). The engine's Sample in the fixed-point build,
// for a processor without an FPU: every operation is one to three integer
// instructions, and every result is exactly defined, so two machines agree
// to the bit.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Whether this target does float arithmetic in hardware. Without an FPU
// (soft-float ARM) every float operation is a library call of dozens of
// instructions, so the conversions between floats and integers are worked
// out on the float's bits there; with one, the float form is the shorter.
// Both forms give the same result for every input.
#if defined(__SOFTFP__) || (defined(__arm__) && !defined(__ARM_FP))
#define SYNTH_HAS_FPU 0
#else
#define SYNTH_HAS_FPU 1
#endif

namespace fixed {

class Q20 {
public:
    static constexpr int kFractionBits = 20;
    static constexpr std::int32_t kOneRaw = std::int32_t{1} << kFractionBits;

    // Like a float, a default-constructed Q20 is left uninitialised; its
    // owner sets it in its reset operation.
    Q20() = default;

    // From float: f * 2^20 rounded to single precision, truncated toward zero,
    // saturated at the int32 limits; NaN gives 0.
    explicit constexpr Q20(float f) : raw_(rawFromFloat(f)) {}

    // From int: n << 20.
    explicit constexpr Q20(int n) : raw_(static_cast<std::int32_t>(static_cast<std::uint32_t>(n) << kFractionBits)) {}

    static constexpr Q20 fromRaw(std::int32_t raw) {
        Q20 q;
        q.raw_ = raw;
        return q;
    }

    constexpr std::int32_t raw() const { return raw_; }

    // To float: (float)raw * 2^-20 in single precision (exact below 16.0).
    explicit constexpr operator float() const { return toFloat(raw_); }

    // The operators below take exactly Q20 (or exactly int) operands: they are
    // templates, so no operand converts to reach them (0.5f would otherwise
    // become the int 0 in x * 0.5f). With both float conversions explicit, an
    // expression mixing Q20 and float does not compile: a step meant to be
    // formed in single precision is written as one (fixed/Sample.h).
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

    // From float, as chosen for this target (see SYNTH_HAS_FPU).
    static constexpr std::int32_t rawFromFloat(float f) {
#if SYNTH_HAS_FPU
        return rawFromFloatFpu(f);
#else
#if !defined(__cpp_lib_bit_cast)
        // Without std::bit_cast (GCC 10) a constant takes the float route.
        if (std::is_constant_evaluated()) return rawFromFloatFpu(f);
#endif
        return rawFromFloatBits(floatBits(f));
#endif
    }

    // trunc(f * 2^20) in single precision, saturated; NaN gives 0.
    static constexpr std::int32_t rawFromFloatFpu(float f) {
        const float scaled = f * 1048576.0f;
        if (scaled != scaled) return 0;  // NaN
        if (scaled >= 2147483648.0f) return INT32_MAX;
        if (scaled < -2147483648.0f) return INT32_MIN;
        return static_cast<std::int32_t>(scaled);
    }

    // The same from the float's IEEE bits u, integer instructions only.
    // Scaling by 2^20 adds 20 to the exponent, so the product is exact (short
    // of overflow, which saturates anyway) and only its integer part counts:
    // with 2^t the value's leading bit, t = exponent - 127 + 20, the 24-bit
    // significand moved to the top of a word and shifted right by 31 - t is
    // trunc(|f| * 2^20). Below t = 0 (subnormals and zero included) that is
    // 0; from t = 31 on the magnitude is at least 2^31, which saturates on
    // either side (-2^31 exactly is INT32_MIN as well), unless it is a NaN.
    static constexpr std::int32_t rawFromFloatBits(std::uint32_t u) {
        const int t = static_cast<int>((u >> 23) & 0xFFu) - (127 - kFractionBits);
        if (t < 0) return 0;
        const std::uint32_t negative = 0u - (u >> 31);  // all ones for a negative f
        if (t >= 31) {
            if ((u & 0x7FFFFFFFu) > 0x7F800000u) return 0;  // NaN
            return wrap(0x7FFFFFFFu ^ negative);          // INT32_MAX or INT32_MIN
        }
        const std::uint32_t magnitude = ((u << 8) | 0x80000000u) >> (31 - t);
        return wrap((magnitude ^ negative) - negative);  // below 2^31: negates exactly
    }

    // To float, as chosen for this target.
    static constexpr float toFloat(std::int32_t raw) {
#if SYNTH_HAS_FPU
        return toFloatFpu(raw);
#else
#if !defined(__cpp_lib_bit_cast)
        if (std::is_constant_evaluated()) return toFloatFpu(raw);
#endif
        return floatFromBits(toFloatBits(raw));
#endif
    }

    static constexpr float toFloatFpu(std::int32_t raw) { return static_cast<float>(raw) * (1.0f / 1048576.0f); }

    // The IEEE bits of (float)raw * 2^-20, integer instructions only. The
    // magnitude is moved up until its leading bit is bit 31; its top 24 bits
    // are the significand, rounded to nearest, ties to even, by the low 8
    // (which are 0 below 2^24, where the conversion is exact). A round-up
    // that carries out of the significand carries into the exponent, which
    // is the right result. The exponent is the leading bit's position less
    // the 20 fraction bits; 2^-20 is far from underflow.
    static constexpr std::uint32_t toFloatBits(std::int32_t raw) {
        const std::uint32_t sign = static_cast<std::uint32_t>(raw) & 0x80000000u;
        const std::uint32_t magnitude = sign != 0 ? 0u - static_cast<std::uint32_t>(raw) : static_cast<std::uint32_t>(raw);
        if (magnitude == 0) return 0;  // +0.0
        const int zeros = std::countl_zero(magnitude);
        const std::uint32_t top = magnitude << zeros;
        const std::uint32_t significand = top >> 8;  // 2^23 .. 2^24 - 1
        const std::uint32_t roundUp = ((top & 0xFFu) + 0x7Fu + (significand & 1u)) >> 8;
        // Leading bit 2^(31 - zeros - 20): biased exponent 138 - zeros, less
        // one for the significand's own leading bit, which adds it back.
        const std::uint32_t exponent = static_cast<std::uint32_t>(137 - zeros) << 23;
        return sign | (exponent + significand + roundUp);
    }

    // trunc(toFloat(raw)), the integer part of the value as single
    // precision holds it, as chosen for this target.
    static constexpr int truncatedFloat(std::int32_t raw) {
#if SYNTH_HAS_FPU
        return truncatedFloatFpu(raw);
#else
        return truncatedFloatInteger(raw);
#endif
    }

    static constexpr int truncatedFloatFpu(std::int32_t raw) { return static_cast<int>(toFloatFpu(raw)); }

    // The same in integers. The product by 2^-20 is exact, so only the
    // rounding of raw to 24 significant bits (nearest, ties to even) can
    // move the result, and only for |raw| >= 2^24. There raw is rounded to a
    // multiple of 2^b, where 2^(b-1) is the leading bit of |raw| >> 24; a
    // multiple of 2^20 is even at that step (b <= 8), so a tie just below
    // one rounds up to it, and the rounding reaches the next multiple of 2^20
    // exactly when |raw| + 2^(b-1) does. Rounding and truncation are both
    // symmetric, so the sign is applied to the magnitude's result.
    static constexpr int truncatedFloatInteger(std::int32_t raw) {
        const std::uint32_t negative = raw < 0 ? ~0u : 0u;
        const std::uint32_t magnitude = (static_cast<std::uint32_t>(raw) ^ negative) - negative;
        // The leading bit of magnitude >> 24 (at most 2^7), or 0 below 2^24:
        // spread it down, then keep the top one.
        std::uint32_t half = magnitude >> 24;
        half |= half >> 1;
        half |= half >> 2;
        half |= half >> 4;
        half -= half >> 1;
        const std::uint32_t integer = (magnitude + half) >> kFractionBits;
        return static_cast<int>((integer ^ negative) - negative);
    }

#if defined(__cpp_lib_bit_cast)
    static constexpr std::uint32_t floatBits(float f) { return std::bit_cast<std::uint32_t>(f); }
    static constexpr float floatFromBits(std::uint32_t u) { return std::bit_cast<float>(u); }
#else
    static std::uint32_t floatBits(float f) {
        std::uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    }
    static float floatFromBits(std::uint32_t u) {
        float f;
        std::memcpy(&f, &u, sizeof f);
        return f;
    }
#endif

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

}  // namespace fixed

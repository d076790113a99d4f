#include "bare/DecimalFloat.h"

#include <bit>
#include <cstdint>

namespace bare {

namespace {

// The value is D x 10^E with at most kDigits significant digits in D, and a
// sticky flag for any non-zero digit beyond them. Every point where the
// rounding changes (a float, or the midpoint of two) is a multiple of 2^-150,
// whose decimal form ends within 150 places after the point and has fewer
// than 120 significant digits; keeping 200 therefore never moves the value
// across one. The value is then scaled by 2^150 and divided out exactly.
constexpr int kDigits = 200;
constexpr int kScaleBits = 150;  // 2^-150: half the smallest subnormal
// Beyond these the result is infinity or zero whatever the digits are:
// 10^39 is above the largest float, 10^-50 below half the smallest.
constexpr int kHighestLead = 38;
constexpr int kLowestLead = -50;

// An unsigned integer of kLimbs 32-bit words, least significant first:
// enough for 10^200 x 2^150 (815 bits) and 10^250.
constexpr int kLimbs = 34;

struct Big {
    std::uint32_t limb[kLimbs] = {};

    void multiplyAdd(std::uint32_t factor, std::uint32_t addend) {
        std::uint64_t carry = addend;
        for (std::uint32_t& l : limb) {
            const std::uint64_t v = std::uint64_t{l} * factor + carry;
            l = static_cast<std::uint32_t>(v);
            carry = v >> 32;
        }
    }
    void shiftLeftOne(std::uint32_t in) {
        for (std::uint32_t& l : limb) {
            const std::uint32_t out = l >> 31;
            l = (l << 1) | in;
            in = out;
        }
    }
    void shiftLeft(int bits) {
        for (int i = 0; i < bits; ++i) shiftLeftOne(0);
    }
    bool bit(int i) const { return ((limb[i / 32] >> (i % 32)) & 1u) != 0; }
    void setBit(int i) { limb[i / 32] |= 1u << (i % 32); }
    int bitLength() const {
        for (int i = kLimbs - 1; i >= 0; --i)
            if (limb[i] != 0) return 32 * i + 32 - std::countl_zero(limb[i]);
        return 0;
    }
    bool anyBelow(int bits) const {  // a set bit among the lowest bits
        for (int i = 0; i < bits; ++i)
            if (bit(i)) return true;
        return false;
    }
    bool isZero() const { return bitLength() == 0; }
    bool notBelow(const Big& o) const {
        for (int i = kLimbs - 1; i >= 0; --i)
            if (limb[i] != o.limb[i]) return limb[i] > o.limb[i];
        return true;
    }
    void subtract(const Big& o) {
        std::uint64_t borrow = 0;
        for (int i = 0; i < kLimbs; ++i) {
            const std::uint64_t v = std::uint64_t{limb[i]} - o.limb[i] - borrow;
            limb[i] = static_cast<std::uint32_t>(v);
            borrow = (v >> 32) & 1u;
        }
    }
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

float withSign(std::uint32_t bits, bool negative) {
    return std::bit_cast<float>(bits | (negative ? 0x80000000u : 0u));
}

}  // namespace

float floatFromDecimal(const char* text, std::size_t size) {
    std::size_t i = 0;
    bool negative = false;
    if (i < size && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    unsigned char digits[kDigits];
    int kept = 0;
    bool sticky = false;
    long exponent = 0;  // of the last kept digit
    bool afterPoint = false;
    for (; i < size && (isDigit(text[i]) || text[i] == '.'); ++i) {
        if (text[i] == '.') {
            afterPoint = true;
            continue;
        }
        const int d = text[i] - '0';
        if (kept == 0 && d == 0) {  // a leading zero only moves the scale
            if (afterPoint) --exponent;
            continue;
        }
        if (kept < kDigits) {
            digits[kept++] = static_cast<unsigned char>(d);
            if (afterPoint) --exponent;
        } else {
            sticky = sticky || d != 0;
            if (!afterPoint) ++exponent;
        }
    }
    if (i < size && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool down = false;
        if (i < size && (text[i] == '+' || text[i] == '-')) down = text[i++] == '-';
        long e = 0;
        for (; i < size && isDigit(text[i]); ++i)
            if (e < 1000000) e = e * 10 + (text[i] - '0');  // far beyond any float already
        exponent += down ? -e : e;
    }
    if (kept == 0) return withSign(0, negative);
    const long lead = exponent + kept - 1;  // the value lies in [10^lead, 10^(lead + 1))
    if (lead > kHighestLead) return withSign(0x7F800000u, negative);
    if (lead < kLowestLead) return withSign(0, negative);

    // f = D x 10^E x 2^150, its integer part and whether anything is left.
    Big f;
    for (int k = 0; k < kept; ++k) f.multiplyAdd(10, digits[k]);
    for (long k = 0; k < exponent; ++k) f.multiplyAdd(10, 0);
    f.shiftLeft(kScaleBits);
    if (exponent < 0) {
        Big divisor;
        divisor.limb[0] = 1;
        for (long k = 0; k < -exponent; ++k) divisor.multiplyAdd(10, 0);
        Big quotient, remainder;
        for (int b = f.bitLength() - 1; b >= 0; --b) {
            remainder.shiftLeftOne(f.bit(b) ? 1u : 0u);
            if (remainder.notBelow(divisor)) {
                remainder.subtract(divisor);
                quotient.setBit(b);
            }
        }
        f = quotient;
        sticky = sticky || !remainder.isZero();
    }

    // 24 significant bits, or fewer for a subnormal, whose step is 2^-149:
    // two units of f.
    const int length = f.bitLength();
    if (length == 0) return withSign(0, negative);  // below 2^-150: rounds to 0
    int shift = length - 24 > 1 ? length - 24 : 1;
    std::uint32_t q = 0;
    for (int b = length - 1; b >= shift; --b) q = (q << 1) | (f.bit(b) ? 1u : 0u);
    const bool half = f.bit(shift - 1);
    const bool beyondHalf = sticky || f.anyBelow(shift - 1);
    if (half && (beyondHalf || (q & 1u) != 0)) ++q;
    if (q == (1u << 24)) {
        q >>= 1;
        ++shift;
    }
    if (q < (1u << 23)) return withSign(q, negative);  // subnormal (shift is 1)
    // q x 2^(shift - 150) with q in [2^23, 2^24): the biased exponent is shift.
    if (shift >= 255) return withSign(0x7F800000u, negative);
    return withSign((static_cast<std::uint32_t>(shift) << 23) | (q - (1u << 23)), negative);
}

}  // namespace bare

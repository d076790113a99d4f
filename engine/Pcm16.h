// The conversion of rendered Samples to the signed 16-bit samples the audio
// device is sent, exactly as the audio callback converts them: 1.0 (Q20
// 0x100000) maps to 32768, which clips to 32767; -1.0 maps to -32768.
//
// Every form below gives the same 16 bits for every input, NaNs and
// infinities included; they differ only in what they cost where they run.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/Sample.h"

namespace engine {

// Float with an FPU: x * 32768 in single precision, truncated toward zero,
// then clipped. The clip is tested on the product before it is truncated,
// which gives the same result for every finite and infinite value and keeps
// the conversion defined; a NaN, which the engine never renders, gives 0.
inline std::int16_t pcm16FromFloatFpu(float x) {
    const float v = x * 32768.0f;
    if (v >= 32768.0f) return 32767;    // truncates to 32768 or more
    if (v <= -32769.0f) return -32768;  // truncates to -32769 or less
    if (!(v == v)) return 0;
    return static_cast<std::int16_t>(static_cast<int>(v));
}

// Float from its IEEE bits u, integer instructions only. Multiplying by
// 2^15 adds 15 to the exponent, exactly, so the result is the integer part
// of |x| * 2^15 with x's sign: below |x| = 2^-15 (subnormals and zero too)
// it is 0; from |x| = 1 on it is beyond 32767 and clips (-32768 itself is
// exact), unless x is a NaN. In between, the leading bit of |x| * 2^15 is
// 2^t with t = exponent - 112 in 0..14, and the 24-bit significand moved to
// the top of a word and shifted right by 31 - t is that integer part.
inline std::int16_t pcm16FromFloatBits(std::uint32_t u) {
    const std::uint32_t a = u & 0x7FFFFFFFu;
    const bool negative = static_cast<std::int32_t>(u) < 0;
    if (a - 0x38000000u >= 0x3F800000u - 0x38000000u) [[unlikely]] {  // outside [2^-15, 1)
        if (a < 0x38000000u || a > 0x7F800000u) return 0;  // small, or a NaN
        return negative ? -32768 : 32767;
    }
    const auto magnitude = static_cast<std::int32_t>(((u << 8) | 0x80000000u) >> (143 - (a >> 23)));
    return static_cast<std::int16_t>(negative ? -magnitude : magnitude);
}

// Without an FPU (SYNTH_HAS_FPU) the float form would be a soft-float
// multiply, three compares and a conversion, well over 100 instructions.
inline std::int16_t pcm16FromSample(float x) {
#if SYNTH_HAS_FPU
    return pcm16FromFloatFpu(x);
#else
    return pcm16FromFloatBits(sampleBits(x));
#endif
}

// Q20: the raw value shifted right arithmetically by 5 (Q20 to Q15, rounding
// toward minus infinity), then clipped. Inside the 16-bit range v + 2^15 is
// below 2^16 as an unsigned number; outside it v's sign picks the limit, a
// single compare and exclusive or.
inline std::int16_t pcm16FromSample(Q20 x) {
    std::int32_t v = x.raw() >> 5;
    if (static_cast<std::uint32_t>(v) + 0x8000u > 0xFFFFu) v = 0x7FFF ^ (v >> 31);
    return static_cast<std::int16_t>(v);
}

// A whole block, as the renderer converts it. With SSE2 eight samples go
// at a time, and the clip is the saturation of the 32-to-16-bit pack.
inline void pcm16FromSamples(const float* in, std::int16_t* out, int count) {
    int i = 0;
#if defined(__SSE2__)
    // The product is the scalar one. A NaN is masked to 0 and the top
    // clipped before the conversion, which truncates like the scalar one and
    // turns everything below -2^31 into -2^31; the pack then clips the
    // negative side.
    const __m128 scale = _mm_set1_ps(32768.0f);
    const __m128 top = _mm_set1_ps(32767.0f);
    for (; i + 8 <= count; i += 8) {
        __m128 a = _mm_mul_ps(_mm_loadu_ps(in + i), scale);
        __m128 b = _mm_mul_ps(_mm_loadu_ps(in + i + 4), scale);
        a = _mm_min_ps(_mm_and_ps(a, _mm_cmpeq_ps(a, a)), top);
        b = _mm_min_ps(_mm_and_ps(b, _mm_cmpeq_ps(b, b)), top);
        const __m128i packed = _mm_packs_epi32(_mm_cvttps_epi32(a), _mm_cvttps_epi32(b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
    }
#else
    // Four at a time, so that the loop's own count and branch are shared.
    for (; i + 4 <= count; i += 4) {
        out[i] = pcm16FromSample(in[i]);
        out[i + 1] = pcm16FromSample(in[i + 1]);
        out[i + 2] = pcm16FromSample(in[i + 2]);
        out[i + 3] = pcm16FromSample(in[i + 3]);
    }
#endif
    for (; i < count; ++i) out[i] = pcm16FromSample(in[i]);
}

inline void pcm16FromSamples(const Q20* in, std::int16_t* out, int count) {
    int i = 0;
#if defined(__SSE2__)
    static_assert(sizeof(Q20) == sizeof(std::int32_t), "Q20 blocks load as 32-bit integers");
    for (; i + 8 <= count; i += 8) {
        const __m128i a = _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), 5);
        const __m128i b = _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 4)), 5);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(a, b));
    }
#else
    // Four at a time, so that the loop's own count and branch are shared.
    for (; i + 4 <= count; i += 4) {
        out[i] = pcm16FromSample(in[i]);
        out[i + 1] = pcm16FromSample(in[i + 1]);
        out[i + 2] = pcm16FromSample(in[i + 2]);
        out[i + 3] = pcm16FromSample(in[i + 3]);
    }
#endif
    for (; i < count; ++i) out[i] = pcm16FromSample(in[i]);
}

}  // namespace engine

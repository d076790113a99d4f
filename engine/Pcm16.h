// The conversion of rendered Samples to the signed 16-bit samples the audio
// device is sent, exactly as the audio callback converts them: 1.0 (Q20
// 0x100000) maps to 32768, which clips to 32767; -1.0 maps to -32768.
#pragma once

#include <cstdint>

#include "fixed/Sample.h"

// Float: x * 32768 in single precision, truncated toward zero, then clipped.
// The clip is tested on the product before it is truncated, which gives the
// same result for every finite and infinite value and keeps the conversion
// defined; a NaN, which the engine never renders, gives 0.
inline std::int16_t pcm16FromSample(float x) {
    const float v = x * 32768.0f;
    if (v >= 32768.0f) return 32767;    // truncates to 32768 or more
    if (v <= -32769.0f) return -32768;  // truncates to -32769 or less
    if (!(v == v)) return 0;
    return static_cast<std::int16_t>(static_cast<int>(v));
}
// Q20: the raw value shifted right arithmetically by 5 (Q20 to Q15, rounding
// toward minus infinity), then clipped.
inline std::int16_t pcm16FromSample(Q20 x) {
    const std::int32_t v = x.raw() >> 5;
    if (v < -32768) return -32768;
    if (v > 32767) return 32767;
    return static_cast<std::int16_t>(v);
}

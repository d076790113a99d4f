// Puts the calling thread's floating-point unit into flush-to-zero mode.
// A float filter or delay fed silence decays into subnormal numbers, which
// most FPUs process at a fraction of the normal speed; the engine's cost must
// stay flat while notes die away. Values this small never reach the 16-bit
// output. Call it on the thread that renders. Without an FPU (soft-float
// ARM) and for the Q20 build there is nothing to do.
#pragma once

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace engine {

inline void flushDenormalsOnThisThread() {
#if defined(__SSE__) || defined(_M_X64)
    // FTZ (bit 15) and DAZ (bit 6) of MXCSR.
    _mm_setcsr(_mm_getcsr() | 0x8040u);
#elif defined(__aarch64__)
    unsigned long fpcr;
    __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
    __asm__ volatile("msr fpcr, %0" : : "r"(fpcr | (1ul << 24)));  // FZ
#elif defined(__arm__) && defined(__ARM_FP)
    unsigned int fpscr;
    __asm__ volatile("vmrs %0, fpscr" : "=r"(fpscr));
    __asm__ volatile("vmsr fpscr, %0" : : "r"(fpscr | (1u << 24)));  // FZ
#endif
}

}  // namespace engine

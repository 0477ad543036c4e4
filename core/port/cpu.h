// What the processor can do, and the attributes that let one function use it.
//
// The build keeps to the baseline instruction set of its target; a function
// that uses newer instructions carries an attribute from here, lives in a
// file of its own (name_avx2.cpp) and runs only where the check says so:
//
//   if (port::hasAvx2()) return sumVector(p, n);  // PORT_AVX2, in sum_avx2.cpp
//   return sumPlain(p, n);
//
// Both versions give the same results to the bit. The checks ask the
// processor once and keep the answer. GCC and clang read the attributes
// alike; a lambda inside such a function needs the attribute too
// ([&](...) PORT_AVX2 { ... }), since neither compiler passes it on.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
// The processor family whose vector code the *_avx2.cpp files hold.
#define PORT_X86 1
// AVX2 (with the population count every AVX2 processor has).
// REQUIRES at run time: port::hasAvx2().
#define PORT_AVX2 __attribute__((target("avx2,popcnt")))
// The population count instruction. REQUIRES at run time: port::hasPopcnt().
#define PORT_POPCNT __attribute__((target("popcnt")))
#else
#define PORT_AVX2
#define PORT_POPCNT
#endif

namespace port {

// Whether the functions marked PORT_AVX2 run here (AVX2 and popcnt).
bool hasAvx2() noexcept;

// Whether the functions marked PORT_POPCNT run here.
bool hasPopcnt() noexcept;

}  // namespace port

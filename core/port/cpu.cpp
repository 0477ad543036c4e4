/*
 * Answers whether AVX2 and popcnt can be used: the first call of each check stores the compiler
 * builtins' answer in a function static, initialised thread-safely; off x86 it is false.
 */
#include "core/port/cpu.h"

namespace port {

namespace {

#ifdef PORT_X86
bool askAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
}

bool askPopcnt() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("popcnt");
}
#else
bool askAvx2() { return false; }
bool askPopcnt() { return false; }
#endif

}  // namespace

bool hasAvx2() noexcept {
  static const bool yes = askAvx2();
  return yes;
}

bool hasPopcnt() noexcept {
  static const bool yes = askPopcnt();
  return yes;
}

}  // namespace port

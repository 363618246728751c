#pragma once
// The engine-wide pseudo-random generator with the C runtime's srand/rand
// contract and the range 0..RandMax (32767) on every platform.

namespace platform::crt {

constexpr int RandMax = 32767;

void Srand(unsigned int seed);
// Next value in 0..RandMax.
int Rand();

} // namespace platform::crt

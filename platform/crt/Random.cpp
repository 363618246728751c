#include "platform/crt/Random.h"

namespace platform::crt {
namespace {
unsigned long g_next = 1;
}

void Srand(unsigned int seed)
{
    g_next = seed;
}

int Rand()
{
    // The portable generator of the C standard: 15 bits per call.
    g_next = (g_next * 1103515245UL + 12345UL) & 0xFFFFFFFFUL;
    return static_cast<int>((g_next / 65536UL) % 32768UL);
}

} // namespace platform::crt

#include <cstdio>

int main()
{
    std::fprintf(stderr, "Korvanth: the 3D chat window is not built yet; this build has the "
                         "settings, debug log and platform services only.\n");
    return 1;
}

#include <cstdio>

int main()
{
    std::fprintf(stderr, "Mabrel: the transfer assistant is not built yet.\n");
    return 1;
}

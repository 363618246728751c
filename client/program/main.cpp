#include <cstdio>

int main()
{
    std::fprintf(stderr,
                 "Korvanth: the client's windows and 3D view are not built yet.\n"
                 "Built so far: the chat connection (try bin/korvanth-chat), the scene engine "
                 "(bin/scenetool), the 3D device layer (bin/cubedemo), the renderer (bin/scenerender draws a scene "
                 "file into a picture) and the transfer assistant "
                 "(bin/Mabrel).\n");
    return 1;
}

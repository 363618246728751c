// Mabrel, the transfer assistant: started by the client without arguments,
// it moves files over FTP and ad pictures over HTTP for it.
#include "assistant/MabrelApp.h"

int main(int argc, char** argv)
{
    return korvanth::assistant::RunMabrel(argc, argv);
}

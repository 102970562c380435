// The setup program's entry: SDL's main convention hands over the UTF-8
// arguments; the return value is the exit status.
#include "setup.h"

int main(int argc, char** argv)
{
    return setup_main(argc, argv);
}

// The arguments of a POSIX program are bytes already, as the system gave them.
#include "Utf8Main.h"

int main(int argc, char** argv) {
    return qolt::Utf8Main(argc, argv);
}

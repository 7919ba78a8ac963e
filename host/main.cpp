#include "host/host_main.h"

int main(int argc, char** argv) {
    return zt::host::runHost(argc, argv);
}

// A library without the application entry, for the engine's load-failure test.

extern "C" __attribute__((visibility("default"))) int zt_something_else() {
    return 0;
}

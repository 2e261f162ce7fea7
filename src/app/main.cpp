#include <cstdio>

int main() {
    std::puts("match3: nothing to run yet");
    return 0;
}

#include <cstdio>

int main() {
    std::puts("korvelan: the dialogue is not built yet.");
    return 0;
}

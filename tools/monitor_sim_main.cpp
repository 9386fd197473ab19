// Placeholder until this program is written.
#include <cstdio>
int main() {
    std::fputs("not built yet\n", stderr);
    return 2;
}

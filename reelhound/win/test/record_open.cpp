// Stands in for the shell's folder window in the tests: writes what it was asked to open (its
// second argument) to the file named by its first, so a test sees what the program handed over.

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) return 1;
    FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) return 1;
    std::fputs(argv[2], out);
    std::fclose(out);
    return 0;
}

// Writes the seed inputs of the driver's message fuzz target into a folder.
#include <cstdio>
#include <string>

#include "VfwMessages.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: zl_vfw_fuzz_seeds DIR\n", stderr);
        return 2;
    }
    int n = 0;
    for (const auto& seed : vfw::MessageSeeds()) {
        const std::string path = std::string(argv[1]) + "/seed-" + std::to_string(n++);
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(seed.data(), 1, seed.size(), f) != seed.size())
            return 1;
        std::fclose(f);
    }
    std::printf("%d seeds\n", n);
    return 0;
}

// Writes the sample AVI files into the folder given, and prints one line per
// file: name, then the compressed frame sizes.
#include <cstdio>
#include <string>

#include "AviSamples.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: zl_avi_samples FOLDER\n", stderr);
        return 2;
    }
    for (const zltest::AviSample& s : zltest::kAviSamples) {
        std::vector<std::vector<uint8_t>> frames;
        std::string error = zltest::WriteAviSample(s, argv[1], &frames);
        if (!error.empty()) {
            std::fputs(error.c_str(), stderr);
            std::fputs("\n", stderr);
            return 1;
        }
        std::string line = s.name;
        for (const auto& f : frames) {
            line += " ";
            line += std::to_string(f.size());
        }
        std::puts(line.c_str());
    }
    return 0;
}

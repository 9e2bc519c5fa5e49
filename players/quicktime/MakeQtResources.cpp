// Build tool: writes the component's resource file (the registration
// QuickTime for Windows reads beside the DLL) to the path it is given.
#include <cstdio>
#include <exception>

#include "QtResources.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.qtr\n", argv[0]);
        return 2;
    }
    try {
        const std::vector<uint8_t> file = QtResourceFile(QtComponentResources());
        std::FILE* f = std::fopen(argv[1], "wb");
        bool written = f && std::fwrite(file.data(), 1, file.size(), f) == file.size();
        written = f && std::fclose(f) == 0 && written;
        if (!written) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}

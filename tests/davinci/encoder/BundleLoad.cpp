// Loads an installed plug-in as the host does, from a folder that holds no
// core library, and registers its codecs and container: the plug-in must
// find the core library beside itself.
#include "TestSupport.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PLUGIN\n", argv[0]);
        return 2;
    }
    fakehost::Host host;
    int32_t init = 0;
    if (!host.load(argv[1], 1, &init)) {
        std::printf("cannot load %s (pluginInit %d)\n", argv[1], int(init));
        for (const auto& text : host.logs)
            std::printf("  log: %s\n", text.c_str());
        return 1;
    }
    fakehost::Registration reg = fakehost::Register(host);
    std::printf("%zu codecs (%d), container %s (%d)\n", reg.codecs.size(), int(reg.codecsResult),
                reg.container.bytes[0] || reg.container.bytes[1] ? "registered" : "missing", int(reg.containerResult));
    return reg.codecsResult == 0 && reg.codecs.size() == 16 && reg.containerResult == 0 ? 0 : 1;
}

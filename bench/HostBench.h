#pragma once
// What the host modules' benchmarks share: their command line, a clock and
// medians.
//   [--natural DIR] [--size WxH] [--frames N] [--rounds N] [--out DIR]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace hostbench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Options {
    int width = 1920, height = 1080;
    int frames, rounds; // at least 1
    std::string natural; // folder of natural frames, empty without one
    std::string out = ".";
};

// naturalVariable: the environment variable the test media take the natural
// frames' folder from, set when one is given (null: none)
inline Options ParseOptions(int argc, char** argv, int frames, int rounds, const char* naturalVariable = nullptr) {
    Options o;
    o.frames = frames;
    o.rounds = rounds;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--natural")
            o.natural = argv[i + 1];
        else if (a == "--size")
            std::sscanf(argv[i + 1], "%dx%d", &o.width, &o.height);
        else if (a == "--frames")
            o.frames = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--rounds")
            o.rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--out")
            o.out = argv[i + 1];
    }
    if (naturalVariable && !o.natural.empty())
        setenv(naturalVariable, o.natural.c_str(), 1);
    return o;
}

} // namespace hostbench

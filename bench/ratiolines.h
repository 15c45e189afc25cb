#pragma once
// The one line each comparison of a benchmark prints: what was timed, the
// project's time beside the reference's, and their ratio (below 1: ours is faster).
#include <cstdio>
#include <map>
#include <string>

namespace benchratio {

struct Pair {
    double ours = 0; // seconds, or any unit both sides share
    double reference = 0;
};

inline std::map<std::string, Pair>& pairs()
{
    static std::map<std::string, Pair> m;
    return m;
}

// Prints "<what>: <ours label> <t> <unit>, <reference label> <t> <unit>, ratio r" for
// every comparison with both sides measured; scale turns the stored unit into unit.
inline void print(const char* oursLabel, const char* referenceLabel, double scale, const char* unit)
{
    for (const auto& p : pairs()) {
        if (p.second.ours > 0 && p.second.reference > 0)
            std::printf("%s: %s %.2f %s, %s %.2f %s, ratio %.2f (%s divided by %s; below 1: %s is faster)\n",
                        p.first.c_str(), oursLabel, p.second.ours * scale, unit, referenceLabel,
                        p.second.reference * scale, unit, p.second.ours / p.second.reference, oursLabel, referenceLabel,
                        oursLabel);
    }
}

} // namespace benchratio

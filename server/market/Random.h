#pragma once
// Deterministic randomness: a seeded sequence for building the market, and stateless hashes for
// quotes, so that any day and minute of any security can be computed on its own, in any order.

#include <cmath>
#include <cstdint>

namespace zt::server {

inline uint64_t mix64(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

inline uint64_t hashOf(uint64_t seed, uint64_t a, uint64_t b = 0, uint64_t c = 0) {
    return mix64(mix64(mix64(seed ^ mix64(a)) ^ b) ^ c);
}

// Uniform in [0, 1).
inline double unitOf(uint64_t hash) { return static_cast<double>(hash >> 11) * 0x1.0p-53; }

// Roughly normal with mean 0 and deviation 1 (sum of three uniforms, scaled).
inline double normalOf(uint64_t hash) {
    double sum = unitOf(mix64(hash)) + unitOf(mix64(hash ^ 0x5555)) + unitOf(mix64(hash ^ 0xAAAA));
    return (sum - 1.5) * 2.0;
}

class SeededRandom {
public:
    explicit SeededRandom(uint64_t seed) : state_(seed) {}
    uint64_t next() { return mix64(state_++); }
    uint64_t below(uint64_t bound) { return bound == 0 ? 0 : next() % bound; }
    double unit() { return unitOf(next()); }
    // Log-uniform between `low` and `high`.
    double logUniform(double low, double high) { return std::exp(std::log(low) + unit() * (std::log(high) - std::log(low))); }

private:
    uint64_t state_;
};

}  // namespace zt::server

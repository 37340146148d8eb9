#pragma once
// Doubles around ties with their decimal value rounded half away from zero, worked out by hand from
// the shortest text that reads back as each double (nextafter(2.675, 0) reads "2.6749999999999994").

#include <cmath>
#include <cstdint>

namespace testsupport {

struct TDoubleFall {
    double v;
    int64_t cent;    // at 2 places
    int64_t zehntel; // at 4 places (units of 0.0001)
};

inline const TDoubleFall kDoubleFaelle[] = {
    {std::nextafter(2.675, 0.0), 267, 26750}, // 2.6749999999999994
    {2.675, 268, 26750},                      // stored as 2.67499999999999982…, reads "2.675"
    {std::nextafter(2.675, 3.0), 268, 26750}, // 2.6750000000000003
    {-std::nextafter(2.675, 0.0), -267, -26750},
    {-2.675, -268, -26750},
    {std::nextafter(0.005, 0.0), 0, 50}, // 0.004999999999999999
    {0.005, 1, 50},
    {-0.005, -1, -50},
    {std::nextafter(1.005, 0.0), 100, 10050}, // 1.0049999999999997
    {1.005, 101, 10050},
    {0.285, 29, 2850},
    {0.1 + 0.2, 30, 3000}, // 0.30000000000000004
    {0.00005, 0, 1},
    {1234567890123.125, 123456789012313, 12345678901231250},
    {-1234567890123.125, -123456789012313, -12345678901231250},
    {100000000000000.5, 10000000000000050, 1000000000000005000},
    {-100000000000000.5, -10000000000000050, -1000000000000005000},
    {5e-324, 0, 0},
    {0.0, 0, 0},
};

} // namespace testsupport

// What every benchmark program shares: a clock and the one line it prints per figure and run.
//
// A benchmark program measures its figures once each time it runs: the subject (our code) and the
// reference it is compared with, one after the other in the same process. scripts/bench runs each
// program several times and turns the lines into the table (median, floor, ratio to the reference).
#pragma once
#include <windows.h>
#include <cstdio>

namespace figure {

// Seconds since an arbitrary start, from the performance counter.
inline double Now()
{
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return double(c.QuadPart) / double(f.QuadPart);
}

// Seconds that fn() takes.
template <class Fn> double Time(Fn fn)
{
    double t0 = Now();
    fn();
    return Now() - t0;
}

// One line: name, subject seconds, reference seconds, the goal for the ratio subject/reference.
inline void Report(const char* name, double subject, double reference, double goal)
{
    std::printf("%s\t%.6f\t%.6f\t%.2f\n", name, subject, reference, goal);
    std::fflush(stdout);
}

} // namespace figure

#pragma once

// What every bench shares: the program's work and the raw work timed in turns, and the
// printed figure with its target.

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <concepts>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

// One side of a measurement: its work, timed, and what is made ready before each run.
struct TTimed
{
    TTimed(std::function<void()> timedWork, std::function<void()> before = {})
        : work(std::move(timedWork)), prepare(std::move(before))
    {}
    std::function<void()> work;
    std::function<void()> prepare;
};

// Median times of the program's work and of the raw work, in microseconds. The two take
// turns, so that a change in the machine's load falls on both alike.
inline std::pair<double, double> medianMicros(int runs, const TTimed& ours, const TTimed& raw)
{
    std::vector<double> oursTimes;
    std::vector<double> rawTimes;
    const auto time = [](const TTimed& side) {
        if (side.prepare)
            side.prepare();
        QElapsedTimer timer;
        timer.start();
        side.work();
        return double(timer.nsecsElapsed()) / 1000.0;
    };
    for (int i = 0; i < runs; ++i) {
        oursTimes.push_back(time(ours));
        rawTimes.push_back(time(raw));
    }
    std::sort(oursTimes.begin(), oursTimes.end());
    std::sort(rawTimes.begin(), rawTimes.end());
    return {oursTimes[oursTimes.size() / 2], rawTimes[rawTimes.size() / 2]};
}

// Two bare pieces of work, nothing to prepare.
template <class Ours, class Raw>
requires std::invocable<Ours&> && std::invocable<Raw&> std::pair<double, double>
medianMicros(int runs, Ours&& ours, Raw&& raw)
{
    return medianMicros(runs, TTimed(std::function<void()>(std::forward<Ours>(ours))),
                        TTimed(std::function<void()>(std::forward<Raw>(raw))));
}

// A target of 0 means none is set.
inline void report(const char* what, double ours, double raw, double target)
{
    std::printf("%-38s plemo %9.1f us   raw %9.1f us   ratio %6.2f", what, ours, raw, ours / raw);
    if (target > 0)
        std::printf("  (target <= %.1fx)", target);
    std::printf("\n");
}

[[noreturn]] inline void die(const QString& text)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, qPrintable(text));
    std::exit(1);
}

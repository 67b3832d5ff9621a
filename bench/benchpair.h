#pragma once

// What every bench shares: the program's work and the raw work timed in turns, and the
// printed figure with its target.

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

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

// A row of the summary table scripts/bench prints at its end, appended to the file named by
// PLEMO_BENCH_RESULTS (nothing without it): path, ours, raw, ratio, target, met.
inline void recordRow(const QString& path, const QString& ours, const QString& raw,
                      const QString& ratio, const QString& target, bool met)
{
    const char* file = std::getenv("PLEMO_BENCH_RESULTS");
    if (!file || !*file)
        return;
    if (std::FILE* out = std::fopen(file, "a")) {
        const QString line =
            QStringList{path, ours, raw, ratio, target, QLatin1String(met ? "yes" : "NO")}.join(
                QLatin1Char('\t')) +
            QLatin1Char('\n');
        std::fputs(line.toUtf8().constData(), out);
        std::fclose(out);
    }
}

inline QString microsText(double micros)
{
    if (micros >= 100000)
        return QString::number(micros / 1000000.0, 'f', 2) + QStringLiteral(" s");
    if (micros >= 1000)
        return QString::number(micros / 1000.0, 'f', 2) + QStringLiteral(" ms");
    return QString::number(micros, 'f', 1) + QStringLiteral(" us");
}

// A target of 0 means none is set; a row with a target goes into the summary table.
inline void report(const char* what, double ours, double raw, double target)
{
    std::printf("%-38s plemo %9.1f us   raw %9.1f us   ratio %6.2f", what, ours, raw, ours / raw);
    if (target > 0)
        std::printf("  (target <= %gx)", target);
    std::printf("\n");
    std::fflush(stdout);
    if (target > 0)
        recordRow(QString::fromUtf8(what), microsText(ours), microsText(raw),
                  QString::number(ours / raw, 'f', 3), QStringLiteral("<= %1x").arg(target),
                  ours / raw <= target);
}

// A figure held against a limit of its own (a size, a time), not against raw code.
inline void reportLimit(const char* what, double value, double limit, const char* unit)
{
    std::printf("%-38s %.1f %s  (target <= %g %s)\n", what, value, unit, limit, unit);
    std::fflush(stdout);
    recordRow(QString::fromUtf8(what),
              QString::number(value, 'f', 1) + QLatin1Char(' ') + QLatin1String(unit),
              QStringLiteral("-"), QStringLiteral("-"),
              QStringLiteral("<= %1 %2").arg(limit).arg(QLatin1String(unit)), value <= limit);
}

[[noreturn]] inline void die(const QString& text)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, qPrintable(text));
    std::exit(1);
}

/*
 * Gathers log lines under a mutex and wakes waiting tests through a condition variable as each
 * line arrives.
 */
#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

// Collects log lines from any thread; a test waits for a line instead of sleeping.
class TRfsLogCollector
{
public:
    // The returned function keeps a pointer to this collector, which must outlive whoever logs
    // through it.
    std::function<void(const QString&)> sink()
    {
        return [this](const QString& line) {
            {
                std::lock_guard lock(FMutex);
                FLines.append(line);
            }
            FChanged.notify_all();
        };
    }

    QStringList lines() const
    {
        std::lock_guard lock(FMutex);
        return FLines;
    }

    // Lines that came earlier count too, so calling late misses nothing. Returns false after 30
    // seconds without an exact match.
    bool waitFor(const QString& line)
    {
        std::unique_lock lock(FMutex);
        return FChanged.wait_for(lock, std::chrono::seconds(30),
                                 [&] { return FLines.contains(line); });
    }

private:
    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    QStringList FLines;
};

#pragma once

#include <QByteArray>
#include <QtGlobal>

// Sets an environment variable for one scope and puts back what was there before, so a
// test that moves PLEMO_HOME leaves the next test the process it found.
class EnvGuard
{
public:
    EnvGuard(const char* name, const QByteArray& value)
        : FName(name), FHad(qEnvironmentVariableIsSet(name)), FOld(qgetenv(name))
    {
        qputenv(FName, value);
    }
    ~EnvGuard()
    {
        if (FHad)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    const char* FName;
    bool FHad;
    QByteArray FOld;
};

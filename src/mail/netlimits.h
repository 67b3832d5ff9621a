#pragma once

#include <QElapsedTimer>
#include <QString>

#include <atomic>
#include <memory>

struct TMailParams;

// A flag another thread sets to stop a transfer; the transfer ends within a second.
using TCancelFlag = std::shared_ptr<std::atomic<bool>>;

// How long a connection may take, how much it may answer, and who may stop it.
struct TNetLimits
{
    int connectSeconds = 15;   // name lookup, TCP, TLS and the server's greeting
    int stallSeconds = 30;     // no byte moving either way
    int totalSeconds = 600;    // the whole exchange
    qint64 maxAnswerBytes = 0; // 0: no bound beyond the caller's own
    TCancelFlag cancel;

    bool operator==(const TNetLimits& other) const
    {
        return connectSeconds == other.connectSeconds && stallSeconds == other.stallSeconds &&
               totalSeconds == other.totalSeconds && maxAnswerBytes == other.maxAnswerBytes &&
               cancel == other.cancel;
    }
};

// The time-outs of the mail parameters.
TNetLimits NetLimitsFrom(const TMailParams& params);

// What a transfer under limits saw, to name the limit that ended it.
class TNetWatch
{
public:
    explicit TNetWatch(const TNetLimits& limits) : FLimits(limits) {}

    // Installs the time-outs and the progress check on a libcurl handle (a CURL*).
    void attach(void* curl);
    // Counts answer bytes; false once the bound is passed (the write callback then refuses).
    bool take(qint64 bytes);

    // The reason in the interface language when a limit or a cancel ended the transfer;
    // empty when the failure was something else.
    QString reason(int curlCode, const QString& server) const;
    bool cancelled() const { return FCancelled; }

private:
    static int progress(void* self, long long dlTotal, long long dlNow, long long ulTotal,
                        long long ulNow);

    TNetLimits FLimits;
    QElapsedTimer FStarted;
    QElapsedTimer FLastMove;
    long long FMoved = -1;
    qint64 FAnswer = 0;
    bool FOversized = false;
    bool FStalled = false;
    bool FCancelled = false;
    bool FConnected = false;
    void* FCurl = nullptr;
};

// The texts of a cancel, a stall and the total time-out ending an exchange with server
// (interface language).
QString NetCancelledText(const QString& server);
QString NetStalledText(const QString& server, int seconds);
QString NetTotalTimeText(const QString& server, int seconds);

// A host name or address that stays on this machine: a password may go there without TLS.
bool IsLoopbackHost(const QString& host);

// The refusal to send a password in clear to another machine, in the interface language.
QString PlainPasswordRefusedText(const QString& server);

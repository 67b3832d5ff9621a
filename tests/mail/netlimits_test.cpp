// Every connection ends by itself: a peer that never answers, an answer that never ends, and
// a cancel from another thread, over SMTP, the mailbox and the web service.
#include "base/langtext.h"
#include "mail/mailbox.h"
#include "mail/smtpsender.h"
#include "mail/webservice.h"
#include "mail/webserviceconfig.h"
#include "support/stallpeer.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

// The total is well above the other two, so a silent peer runs into a two second limit long before
// the twenty seconds are over.
TNetLimits shortLimits()
{
    TNetLimits limits;
    limits.connectSeconds = 2;
    limits.stallSeconds = 2;
    limits.totalSeconds = 20;
    return limits;
}

// A job for the local peer without a login, so it is not refused for sending a password in clear
// and does reach the connection.
TSmtpJob silentJob(const StallPeer& peer)
{
    TSmtpJob job;
    job.server = u"127.0.0.1"_s;
    job.port = peer.port();
    job.testOnly = true;
    job.senderAddress = u"broker@plemo.test"_s;
    job.limits = shortLimits();
    return job;
}

} // namespace

TEST(NetLimits, SilentPeerEndsEveryProtocolNamingTheServerAndTheLimit)
{
    // The language is shared by the whole process, so each test that reads error texts sets it
    // first.
    SetCurrentLanguage(LangUkrainian);
    StallPeer peer(StallPeer::Mode::Silent);
    ASSERT_GT(peer.port(), 0);

    const TSmtpResult smtp = SendSmtp(silentJob(peer));
    EXPECT_FALSE(smtp.sent);
    EXPECT_TRUE(smtp.error.contains(u"127.0.0.1"_s)) << qPrintable(smtp.error);
    EXPECT_TRUE(smtp.error.contains(u"Timeout"_s)) << qPrintable(smtp.error);

    for (const auto kind : {TMailboxAccount::Kind::Imap, TMailboxAccount::Kind::Pop3}) {
        TMailboxAccount account;
        account.kind = kind;
        account.server = u"127.0.0.1"_s;
        account.port = peer.port();
        account.limits = shortLimits();
        QString error;
        EXPECT_FALSE(TestIncoming(account, &error));
        EXPECT_TRUE(error.contains(u"127.0.0.1"_s) && error.contains(u"Timeout"_s))
            << qPrintable(error);
    }
    // One connection each for SMTP, IMAP and POP3. This proves that the errors came from waiting
    // on the peer and not from a failure to connect.
    EXPECT_GE(peer.accepted(), 3);
}

TEST(NetLimits, CancelStopsAWaitingConnection)
{
    SetCurrentLanguage(LangUkrainian);
    StallPeer peer(StallPeer::Mode::Silent);
    TSmtpJob job = silentJob(peer);
    // Connecting and stalling now have a minute, so neither can end the wait before the cancel at
    // 300 ms. The total stays at 20 seconds and still bounds the test if the cancel is not
    // noticed.
    job.limits.connectSeconds = 60;
    job.limits.stallSeconds = 60;
    job.limits.cancel = std::make_shared<std::atomic<bool>>(false);
    // The thread holds its own copy of the shared pointer, so the flag outlives the job if need
    // be.
    std::thread canceller([flag = job.limits.cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        flag->store(true);
    });
    const TSmtpResult result = SendSmtp(job);
    // Joined before the checks, because destroying a thread that is still joinable ends the
    // program.
    canceller.join();
    EXPECT_FALSE(result.sent);
    EXPECT_TRUE(result.error.contains(u"перервано користувачем"_s)) << qPrintable(result.error);
}

TEST(NetLimits, EndlessWebAnswerIsCutOffAndReported)
{
    SetCurrentLanguage(LangUkrainian);
    StallPeer peer(StallPeer::Mode::EndlessHttp);
    QString error;
    TWebServiceConfig config =
        LoadWebServiceConfig(qEnvironmentVariable("PLEMO_SOAP_CONFIG_HTTP"), &error)
            .value_or(TWebServiceConfig());
    // An empty key id means the configuration could not be loaded, and the test stops with that
    // reason before uploading. Only the endpoint is replaced, to aim the loaded settings at the
    // peer.
    ASSERT_FALSE(config.cryptKeyId.isEmpty()) << qPrintable(error);
    config.endpoint = u"http://127.0.0.1:%1/ImfxOperations.asmx"_s.arg(peer.port());
    const TUploadResult result = UploadPackage(config, u"a.imfx"_s, "package", 5000);
    EXPECT_EQ(result.errorCode, -1);
    // The text must name the size limit, which tells this cut-off from a timeout.
    EXPECT_TRUE(result.errorText.contains(QString::number(MaxUploadAnswerBytes)))
        << qPrintable(result.errorText);
}

TEST(NetLimits, PasswordNeverGoesInClearToAnotherHost)
{
    SetCurrentLanguage(LangUkrainian);
    // 192.0.2.1 is a documentation address: the refusal comes before any connection.
    TSmtpJob job;
    job.server = u"192.0.2.1"_s;
    job.port = 25;
    job.testOnly = true;
    job.authenticate = true;
    job.user = u"broker"_s;
    job.password = u"secret"_s;
    job.senderAddress = u"broker@plemo.test"_s;
    const TSmtpResult smtp = SendSmtp(job);
    EXPECT_FALSE(smtp.sent);
    EXPECT_TRUE(smtp.error.contains(u"TLS"_s)) << qPrintable(smtp.error);

    TMailboxAccount account;
    account.server = u"192.0.2.1"_s;
    account.user = u"broker"_s;
    account.password = u"secret"_s;
    QString error;
    EXPECT_FALSE(TestIncoming(account, &error));
    EXPECT_TRUE(error.contains(u"TLS"_s)) << qPrintable(error);

    // A password may go unencrypted only to the machine itself, so the loopback check decides.
    // IPv6 counts with and without brackets.
    for (const QString& host : {u"localhost"_s, u"127.0.0.1"_s, u"::1"_s, u"[::1]"_s})
        EXPECT_TRUE(IsLoopbackHost(host)) << qPrintable(host);
    // 127.example.ua is a host name that merely begins like a loopback address, so comparing the
    // prefix "127." is not enough.
    for (const QString& host : {u"192.0.2.1"_s, u"mail.example.ua"_s, u"127.example.ua"_s})
        EXPECT_FALSE(IsLoopbackHost(host)) << qPrintable(host);
}

/*
 * Checks the upload client from the parsing of answers to the checking of its configuration. Most
 * tests call UploadPackage and then look at two sides: the error code and text given to the
 * caller, and the file or log line the peer left. Local sockets stand in for the peer where the
 * point is that nothing connects, or that a connection fails. The fixture works on the shared
 * MailParams() and current language, and restores both after each test. Code 0 is success, -1 is a
 * failure without a usable answer from the service, and other codes are the service's own.
 */
#include "base/langtext.h"
#include "mail/webservice.h"
#include "mail/webserviceconfig.h"
#include "settings/mailparams.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUuid>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Uploads against the SOAP peer of scripts/services/soappeer.sh, which decrypts what it gets
// with its own private key and keeps the package.

using namespace Qt::Literals::StringLiterals;

namespace {

// Used where the package is large and must arrive; the failure tests pass much shorter limits of
// their own.
constexpr int ConnectTimeoutMs = 30000;
// These texts hold the Russian wording before the bar and the Ukrainian one after it. PickLangText
// chooses by the current language or by the one passed to it, so expected values must be picked
// under the same language as the upload.
const QString EncryptionFailed = u"Ошибка шифрования исходящего сообщения|"
                                 u"Помилка шифрування вихідного повідомлення"_s;
const QString ServiceUnavailable = u"Сервис временно недоступен|Сервіс тимчасово недоступний"_s;

// Port 0 lets the kernel choose a free port when the address is bound. Address and port are stored
// in network byte order, as the socket calls require.
sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    return address;
}

// A loopback port of our own: listening (connections wait in its queue, so a test sees
// whether anything came) or only bound (connections are refused).
class LoopbackPort
{
public:
    // Binds to port 0 and then asks the kernel which port it assigned; getsockname writes it into
    // address through raw. The checks are EXPECT because GoogleTest's ASSERT macros cannot be used
    // in a constructor.
    explicit LoopbackPort(bool listening, int backlog = 4) : FFd(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        auto* raw = reinterpret_cast<sockaddr*>(&address);
        EXPECT_EQ(::bind(FFd, raw, length), 0);
        if (listening) {
            EXPECT_EQ(::listen(FFd, backlog), 0);
        }
        EXPECT_EQ(::getsockname(FFd, raw, &length), 0);
        FPort = ntohs(address.sin_port);
    }
    ~LoopbackPort() { ::close(FFd); }
    // The object owns its descriptor; a copy would close the same number twice.
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;

    int port() const { return FPort; }
    QString endpoint() const { return u"http://127.0.0.1:%1/ImfxOperations.asmx"_s.arg(FPort); }
    // A listening socket polls as readable when a connection is ready to be accepted. The zero
    // time-out makes this a snapshot, and as nothing is accepted here, the connection remains
    // queued.
    bool connectionWaiting() const
    {
        pollfd poller{FFd, POLLIN, 0};
        return ::poll(&poller, 1, 0) == 1;
    }

private:
    int FFd;
    int FPort = 0;
};

// A client connection to a loopback port, started without waiting for it.
class LoopbackClient
{
public:
    // The socket is non-blocking, so connect returns at once and its result is not looked at;
    // connected() finds out how it ended. Against a full queue the attempt simply stays pending.
    explicit LoopbackClient(int port) : FFd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0))
    {
        sockaddr_in address = loopback(port);
        ::connect(FFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ~LoopbackClient() { ::close(FFd); }
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    // Whether the connection got through (waits up to ten seconds).
    bool connected() const
    {
        pollfd poller{FFd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof error;
        // A finished connect makes the socket writable whether it succeeded or failed, so poll
        // alone is not enough. SO_ERROR tells the two apart: 0 is success.
        return ::poll(&poller, 1, 10000) == 1 &&
               ::getsockopt(FFd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }

private:
    int FFd;
};

// Draws from all 256 byte values, zero included, so code that treats the package as text or stops
// at a null byte would be noticed.
QByteArray randomPackage(int size)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char(QRandomGenerator::global()->bounded(256));
    return data;
}

// The peer's folder and log may already hold earlier uploads. A fresh name makes received() and
// reachedPeer() speak about this upload alone, while the prefix remains readable to the peer.
QString uniqueName(const QString& prefix)
{
    return prefix + QUuid::createUuid().toString(QUuid::WithoutBraces) + u".imfx"_s;
}

class WebService : public ::testing::Test
{
protected:
    // The old state is saved before anything can fail. GoogleTest runs TearDown even after a fatal
    // failure in SetUp, and would otherwise write default values over the shared settings.
    void SetUp() override
    {
        FSaved = MailParams();
        FLanguage = CurrentLanguage();
        // All the names are gathered first, so one run reports every variable that is unset or
        // empty.
        for (const char* name :
             {"PLEMO_SOAP_CONFIG", "PLEMO_SOAP_CONFIG_HTTP", "PLEMO_SOAP_CONFIG_ROGUE",
              "PLEMO_SOAP_OUT", "PLEMO_SOAP_LOG", "PLEMO_TEST_CA_DIR"})
            if (qEnvironmentVariableIsEmpty(name))
                FMissing << QString::fromLatin1(name);
        ASSERT_TRUE(FMissing.isEmpty())
            << "the SOAP peer is not running (scripts/services/soappeer.sh): missing "
            << FMissing.join(u", "_s).toStdString();
        // Trusts the test authority, which the TLS uploads to the peer need.
        // UntrustedCertificateIsRefused clears it to see the opposite.
        MailParams().TlsCaFile = env("PLEMO_TEST_CA_DIR") + u"/ca.pem"_s;
    }
    void TearDown() override
    {
        MailParams() = FSaved;
        SetCurrentLanguage(FLanguage);
    }

    static QString env(const char* name) { return qEnvironmentVariable(name); }

    // A configuration that does not load fails the test but does not stop it: the caller goes on
    // with a default one. The default variable is the plain HTTP configuration.
    static TWebServiceConfig peerConfig(const char* variable = "PLEMO_SOAP_CONFIG_HTTP")
    {
        QString error;
        const auto config = LoadWebServiceConfig(env(variable), &error);
        EXPECT_TRUE(config) << error.toStdString();
        return config.value_or(TWebServiceConfig());
    }

    // The marker text for a file that cannot be opened keeps "never arrived" distinct from
    // "arrived empty".
    static QByteArray received(const QString& name)
    {
        QFile file(QDir(env("PLEMO_SOAP_OUT")).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<not received>");
    }
    static bool reachedPeer(const QString& name)
    {
        QFile log(env("PLEMO_SOAP_LOG"));
        // The name must stand between a space and the end of a log line, so part of a longer name
        // does not match.
        return log.open(QIODevice::ReadOnly) &&
               QString::fromUtf8(log.readAll()).contains(u' ' + name + u'\n');
    }

private:
    TMailParams FSaved;
    quint16 FLanguage = LangUkrainian;
    QStringList FMissing;
};

} // namespace

// Feeds bodies and HTTP statuses straight to the parser, so it needs neither the peer nor the
// fixture.
TEST(WebServiceResponse, ReadsResultsFaultsAndNonAnswers)
{
    const QByteArray envelope = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                                "<s:Body>%1</s:Body></s:Envelope>";
    auto wrap = [&](const QByteArray& inner) {
        // replace changes its object in place, so each call works on a copy and the template keeps
        // its %1.
        QByteArray whole = envelope;
        return whole.replace("%1", inner);
    };
    // Both arguments are whole elements rather than values, which lets a case leave one out
    // altogether.
    auto result = [&](const char* code, const char* message) {
        return wrap(QByteArray("<UploadImfx1Response xmlns=\"urn:t/\"><UploadImfx1Result>") + code +
                    message + "</UploadImfx1Result></UploadImfx1Response>");
    };
    struct Case
    {
        QByteArray body;
        long status;
        int code;
        QString text;
    };
    SetCurrentLanguage(LangRussian);
    const QString unavailable = PickLangText(ServiceUnavailable);
    // A zero code drops the service's message, so "ok" becomes an empty text, and spaces around
    // the number are ignored. A missing or non-numeric code gives -1 with the general text even if
    // a message is present. Namespace prefixes do not matter, a fault passes on its faultstring,
    // and an HTML page with status 404 becomes "HTTP 404".
    const Case cases[] = {
        {result("<ErrorCode>0</ErrorCode>", "<ErrorMessage/>"), 200, 0, QString()},
        {result("<ErrorCode> 0 </ErrorCode>", "<ErrorMessage>ok</ErrorMessage>"), 200, 0,
         QString()},
        {result("<ErrorCode>5</ErrorCode>", ""), 200, 5, QString()},
        {result("<ErrorCode>12</ErrorCode>", "<ErrorMessage>Файл відхилено</ErrorMessage>"), 200,
         12, u"Файл відхилено"_s},
        {result("<ErrorCode>x</ErrorCode>", "<ErrorMessage>m</ErrorMessage>"), 200, -1,
         unavailable},
        {result("", "<ErrorMessage>m</ErrorMessage>"), 200, -1, unavailable},
        {wrap("<q:UploadImfx1Response xmlns:q=\"urn:t/\"><q:UploadImfx1Result>"
              "<q:ErrorCode>3</q:ErrorCode><q:ErrorMessage>m</q:ErrorMessage>"
              "</q:UploadImfx1Result></q:UploadImfx1Response>"),
         200, 3, u"m"_s},
        {wrap("<s:Fault><faultcode>s:Server</faultcode>"
              "<faultstring>Server was unable to read request.</faultstring>"
              "</s:Fault>"),
         500, -1, u"Server was unable to read request."_s},
        {wrap(""), 200, -1, unavailable},
        {"<html>Not Found</html>", 404, -1, u"HTTP 404"_s},
        {"", 200, -1, unavailable},
    };
    for (const Case& c : cases) {
        const TUploadResult r = ReadUploadResponse(c.body, c.status);
        EXPECT_EQ(r.errorCode, c.code) << c.body.constData();
        EXPECT_EQ(r.errorText, c.text) << c.body.constData();
    }
    // No fixture restores the language here. The loop uses only non-fatal checks, so this line is
    // reached after a mismatch too.
    SetCurrentLanguage(LangUkrainian);
}

TEST_F(WebService, PackageArrivesWholeThroughTheConfiguredService)
{
    // The configuration comes from the setting, as in the program.
    for (const char* variable : {"PLEMO_SOAP_CONFIG", "PLEMO_SOAP_CONFIG_HTTP"}) {
        MailParams().WebServiceConfig = env(variable);
        const QString name = uniqueName(u"20240131_15-"_s);
        // 307207 bytes is 7 more than a multiple of both 16, the length of the IV, and 1024. An
        // unfilled last block that was lost or left padded would show up in the comparison.
        const QByteArray package = randomPackage(300 * 1024 + 7);
        const TUploadResult result = UploadPackage(name, package, ConnectTimeoutMs);
        EXPECT_EQ(result.errorCode, 0) << variable << ": " << result.errorText.toStdString();
        EXPECT_TRUE(result.errorText.isEmpty()) << variable;
        // Compared inside EXPECT_TRUE so that a mismatch does not print two packages of 300 KB.
        EXPECT_TRUE(received(name) == package) << variable;
    }
}

// The peer is expected to choose its answer by the prefix of the file name. Service codes and
// messages come through unchanged, while an answer without a result turns into the general text in
// the current language.
TEST_F(WebService, ServiceAnswersReachTheCaller)
{
    struct Case
    {
        QString prefix;
        quint16 language;
        int code;
        QString text; // %1: the file name
    };
    const Case cases[] = {
        {u"error5-"_s, LangUkrainian, 5, QString()},
        {u"reject-"_s, LangRussian, 7, u"Пакет відхилено: %1"_s},
        {u"fault-"_s, LangUkrainian, -1, u"Peer fault for %1"_s},
        {u"noresult-"_s, LangRussian, -1, PickLangText(ServiceUnavailable, LangRussian)},
        {u"noresult-"_s, LangUkrainian, -1, PickLangText(ServiceUnavailable, LangUkrainian)},
    };
    const TWebServiceConfig config = peerConfig();
    for (const Case& c : cases) {
        SetCurrentLanguage(c.language);
        const QString name = uniqueName(c.prefix);
        const TUploadResult result = UploadPackage(config, name, randomPackage(100), 5000);
        EXPECT_EQ(result.errorCode, c.code) << name.toStdString();
        EXPECT_EQ(result.errorText, c.text.contains(u"%1"_s) ? c.text.arg(name) : c.text)
            << name.toStdString();
        // The request did reach the peer, yet no package was kept. This separates a refusal by the
        // service from a failure on the way to it.
        EXPECT_TRUE(reachedPeer(name)) << name.toStdString();
        EXPECT_EQ(received(name), "<not received>") << name.toStdString();
    }

    TWebServiceConfig otherKeyId = config;
    // A newly made id is one the peer cannot know; its own code and message must come back, which
    // shows that the id is sent along.
    otherKeyId.cryptKeyId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const TUploadResult result = UploadPackage(otherKeyId, uniqueName(u"k-"_s), "x", 5000);
    EXPECT_EQ(result.errorCode, 2);
    EXPECT_EQ(result.errorText, u"Unknown CryptKeyID"_s);
}

// Tries a key with an empty exponent and a key file that does not exist, each in both languages.
// All four must end with the encryption message.
TEST_F(WebService, KeyWithoutExponentStopsBeforeAnythingIsSent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile key(dir.filePath(u"pubkey.xml"_s));
    ASSERT_TRUE(key.open(QIODevice::WriteOnly));
    key.write("<RSAKeyValue><Modulus>AQIDBA==</Modulus><Exponent></Exponent></RSAKeyValue>");
    key.close();

    // Stands in for the service. Connections are never accepted and so stay queued, which lets the
    // single check after the loops cover all four uploads.
    LoopbackPort listener(true);
    TWebServiceConfig config = peerConfig();
    config.endpoint = listener.endpoint();
    for (quint16 language : {LangRussian, LangUkrainian}) {
        SetCurrentLanguage(language);
        for (const QString& keyFile : {key.fileName(), dir.filePath(u"missing.xml"_s)}) {
            config.publicKeyFile = keyFile;
            const TUploadResult result = UploadPackage(config, u"a.imfx"_s, "package", 5000);
            EXPECT_EQ(result.errorCode, -1);
            EXPECT_EQ(result.errorText, PickLangText(EncryptionFailed, language));
        }
    }
    EXPECT_FALSE(listener.connectionWaiting());
}

TEST_F(WebService, UnreachableServiceGivesTheTransportMessage)
{
    // Refused at once, and never answered: the accept queue of a port listening with no
    // room is full, so the kernel drops further connection attempts until the time-out.
    LoopbackPort refusing(false);
    LoopbackPort full(true, 0);
    // The clients must stay open through the loop below to keep the queue full. They are held by
    // pointer because the deleted copy operations leave the class without a move as well.
    std::vector<std::unique_ptr<LoopbackClient>> fillers;
    for (int i = 0; i < 3; ++i)
        fillers.push_back(std::make_unique<LoopbackClient>(full.port()));
    // Waits until the first filler has really taken the place in the queue; before that, an upload
    // might still get through.
    ASSERT_TRUE(fillers.front()->connected());

    // The refusing port fails at once and the full one only after the 500 ms limit. Both messages
    // must contain the port that was tried and differ from the general text.
    for (const LoopbackPort* port : {&refusing, &full}) {
        TWebServiceConfig config = peerConfig();
        config.endpoint = port->endpoint();
        const TUploadResult result = UploadPackage(config, uniqueName(u"c-"_s), "package", 500);
        EXPECT_EQ(result.errorCode, -1);
        EXPECT_TRUE(result.errorText.contains(QString::number(port->port())))
            << result.errorText.toStdString();
        EXPECT_NE(result.errorText, PickLangText(ServiceUnavailable));
    }
}

TEST_F(WebService, UntrustedCertificateIsRefused)
{
    struct Case
    {
        const char* config;
        bool trustTestCa;
    };
    // The first case trusts the test authority but meets a certificate it does not vouch for; the
    // second meets the usual peer with that authority not trusted. Order matters: TlsCaFile stays
    // cleared once a case has emptied it, so a case that needs it must come earlier.
    const Case cases[] = {{"PLEMO_SOAP_CONFIG_ROGUE", true}, {"PLEMO_SOAP_CONFIG", false}};
    SetCurrentLanguage(LangUkrainian);
    for (const Case& c : cases) {
        if (!c.trustTestCa)
            MailParams().TlsCaFile.clear();
        const QString name = uniqueName(u"tls-"_s);
        const TUploadResult result = UploadPackage(peerConfig(c.config), name, "package", 5000);
        EXPECT_EQ(result.errorCode, -1) << c.config;
        EXPECT_TRUE(result.errorText.startsWith(u"Сертифікат сервера не прийнято: "_s))
            << c.config << ": " << result.errorText.toStdString();
        // The refusal comes before the request is sent, so the name never gets into the peer's
        // log.
        EXPECT_FALSE(reachedPeer(name)) << c.config;
    }
}

// With no configuration file set, the one in the program's resources is used. Its host ends in
// .invalid, a domain reserved so that it never resolves.
TEST_F(WebService, BuiltInConfigurationIsAPlaceholderThatSendsNothing)
{
    MailParams().WebServiceConfig.clear();
    EXPECT_EQ(WebServiceConfigPath(), u":/config/customs-webservice.xml"_s);
    QString error;
    const auto config = LoadWebServiceConfig(WebServiceConfigPath(), &error);
    ASSERT_TRUE(config) << error.toStdString();
    EXPECT_TRUE(config->endpoint.endsWith(u".invalid/ImfxOperations.asmx"_s));
    // The key file is found in the same resource folder as the configuration.
    EXPECT_EQ(config->publicKeyFile, u":/config/customs-pubkey.xml"_s);
    SetCurrentLanguage(LangUkrainian);
    const TUploadResult result = UploadPackage(u"a.imfx"_s, "package", 1000);
    EXPECT_EQ(result.errorCode, -1);
    // Not configured, naming the settings that configure it.
    EXPECT_TRUE(result.errorText.startsWith(u"Веб-сервіс митниці не налаштовано"_s))
        << result.errorText.toStdString();
    for (const char* key : {"main WebServiceEndpoint", "main WebServiceNamespace",
                            "main WebServiceKeyID", "main WebServiceIV", "main WebServiceKeyFile"})
        EXPECT_TRUE(result.errorText.contains(QString::fromLatin1(key))) << key;
}

TEST_F(WebService, SettingsReplaceTheConfigurationValues)
{
    // Every value set by its setting over the built-in file reaches the peer.
    const TWebServiceConfig peer = peerConfig();
    // Clearing the path puts the built-in placeholders underneath, so the peer's values found
    // below can only come from the individual settings.
    MailParams().WebServiceConfig.clear();
    MailParams().WebServiceEndpoint = peer.endpoint;
    MailParams().WebServiceNamespace = peer.targetNamespace;
    MailParams().WebServiceKeyID = peer.cryptKeyId;
    // The IV is held as bytes in the configuration but as hex digits in the setting.
    MailParams().WebServiceIV = QString::fromLatin1(peer.iv.toHex());
    MailParams().WebServiceKeyFile = peer.publicKeyFile;
    QString error;
    const auto config = CurrentWebServiceConfig(&error);
    ASSERT_TRUE(config) << error.toStdString();
    EXPECT_EQ(config->endpoint, peer.endpoint);
    EXPECT_EQ(config->publicKeyFile, peer.publicKeyFile);
    EXPECT_EQ(config->iv, peer.iv);
    // A wrong value is named by its setting.
    MailParams().WebServiceIV = u"00"_s;
    // "00" is valid hex but only one byte long, so the length check is what rejects it.
    EXPECT_FALSE(CurrentWebServiceConfig(&error));
    EXPECT_TRUE(error.startsWith(u"main WebServiceIV is not 16 bytes"_s)) << error.toStdString();
}

// Writes one file per case with at most one bad value, and expects the complaint to name the
// element that holds it.
TEST_F(WebService, ConfigurationFilesAreChecked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = u"https://customs.test/svc/ImfxOperations.asmx"_s;
    const QString guid = u"0f8fad5b-d9cb-469f-a165-70867728950e"_s;
    const QString iv = u"000102030405060708090A0B0C0D0E0F"_s;
    struct Case
    {
        QString endpoint, ns, guid, iv, key;
        QString complaint; // empty: accepted
    };
    const Case cases[] = {
        {good, u"urn:x/"_s, guid, iv, u"key.xml"_s, QString()},
        {u"https://customs.test/svc/Other.asmx"_s, u"urn:x/"_s, guid, iv, u"key.xml"_s,
         u"Endpoint"_s},
        {u"ftp://customs.test/ImfxOperations.asmx"_s, u"urn:x/"_s, guid, iv, u"k"_s, u"Endpoint"_s},
        {u"http://customs.test/ImfxOperations.asmx"_s, u"urn:x/"_s, guid, iv, u"k"_s,
         u"Endpoint"_s},
        {u"http://10.0.0.1/ImfxOperations.asmx"_s, u"urn:x/"_s, guid, iv, u"k"_s, u"Endpoint"_s},
        {u"http://127.0.0.1:24080/ImfxOperations.asmx"_s, u"urn:x/"_s, guid, iv, u"key.xml"_s,
         QString()},
        {u"http://[::1]/ImfxOperations.asmx"_s, u"urn:x/"_s, guid, iv, u"key.xml"_s, QString()},
        {u"http://LocalHost:8080/ImfxOperations.asmx"_s, u"urn:x/"_s, guid, iv, u"key.xml"_s,
         QString()},
        {good, QString(), guid, iv, u"key.xml"_s, u"Namespace"_s},
        {good, u"urn:x/"_s, u"0f8fad5b-d9cb-469f-a165"_s, iv, u"k"_s, u"CryptKeyID"_s},
        {good, u"urn:x/"_s, u"{0f8fad5b-d9cb-469f-a165-70867728950e}"_s, iv, u"k"_s,
         u"CryptKeyID"_s},
        {good, u"urn:x/"_s, guid, iv.left(30), u"k"_s, u"IV"_s},
        {good, u"urn:x/"_s, guid, u"zz0102030405060708090a0b0c0d0e0f"_s, u"k"_s, u"IV"_s},
        {good, u"urn:x/"_s, guid, iv, QString(), u"PublicKeyFile"_s},
    };
    const QString path = dir.filePath(u"ws.xml"_s);
    for (const Case& c : cases) {
        QFile file(path);
        // The same path serves every case; truncating keeps the tail of a longer earlier file out
        // of a shorter one.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(u"<CustomsWebService><Endpoint>%1</Endpoint><Namespace>%2</Namespace>"
                   u"<RequestElement>UI1Request</RequestElement><CryptKeyID>%3</CryptKeyID>"
                   u"<IV>%4</IV><PublicKeyFile>%5</PublicKeyFile></CustomsWebService>"_s
                       .arg(c.endpoint, c.ns, c.guid, c.iv, c.key)
                       .toUtf8());
        // Closing writes out the buffered text before the loader opens the file.
        file.close();
        QString error;
        const auto config = LoadWebServiceConfig(path, &error);
        EXPECT_EQ(config.has_value(), c.complaint.isEmpty()) << c.complaint.toStdString();
        if (config) {
            EXPECT_EQ(config->iv, QByteArray::fromHex(iv.toLatin1()));
            // A relative key name is resolved against the folder of the configuration file, not
            // the working directory. Every accepted case uses key.xml, so one expected path is
            // enough.
            EXPECT_EQ(config->publicKeyFile, dir.filePath(u"key.xml"_s));
        } else {
            EXPECT_TRUE(error.startsWith(path) && error.contains(c.complaint))
                << error.toStdString();
        }
    }

    // A configured file that is not there: the upload says which file.
    MailParams().WebServiceConfig = dir.filePath(u"absent.xml"_s);
    // Here the general text is only the start of the message, followed by the detail with the
    // file's name.
    const TUploadResult result = UploadPackage(u"a.imfx"_s, "package", 1000);
    EXPECT_EQ(result.errorCode, -1);
    EXPECT_TRUE(result.errorText.startsWith(PickLangText(ServiceUnavailable)));
    EXPECT_TRUE(result.errorText.contains(u"absent.xml"_s));
}

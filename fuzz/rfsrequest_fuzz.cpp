// The remote file command handler on arbitrary bytes: no request crashes it, every reply has
// a header, and nothing reaches outside its folder.

#include "remotefs/rfscmdhandler.h"
#include "remotefs/rfsmessage.h"
#include "remotefs/rfsserverplugin.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Server
{
    Server()
    {
        const QString folder = dir.filePath(u"database"_s);
        QDir().mkpath(folder);
        QFile file(QDir(folder).filePath(u"version.xml"_s));
        if (file.open(QIODevice::WriteOnly))
            file.write("<?xml version=\"1.0\"?><tables/>");
        plugin.setDefaultDirectory(folder);
        plugin.setActive(true);
    }

    QTemporaryDir dir;
    TpsnxServerRFSPlugin plugin;
    TpsnxRFSPluginCmdHandler handler{plugin};
};

void handleOne(Server& server, QByteArrayView request)
{
    const QByteArray reply = server.handler.handle(1, request);
    quint32 number = 0, result = 0;
    if (!TRfsReader(reply).replyHeader(number, result))
        std::abort();
}

} // namespace

// The input is a series of requests, each behind a 16-bit length, so that one input can open
// a file and then use its handle; what is left at the end is one more request.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Server server;
    QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    while (input.size() >= 2) {
        const qsizetype length = qsizetype(quint8(input[0]) | (quint8(input[1]) << 8));
        input = input.sliced(2);
        const qsizetype take = qMin(length, input.size());
        handleOne(server, input.first(take));
        input = input.sliced(take);
    }
    if (!input.isEmpty())
        handleOne(server, input);
    server.handler.sessionEnded(1);
    if (QFile::exists(server.dir.filePath(u"escaped"_s)))
        std::abort();
    return 0;
}

// Mail messages from the mailbox through the MIME reader: headers or a reason, and saving
// never writes outside its folder nor crashes.

#include "mail/mailmessage.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir root;
    const QByteArray raw(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const auto headers = ReadMailHeaders(raw, &error);
    if (!headers && error.isEmpty())
        std::abort();

    QDir folder(root.filePath(QStringLiteral("saved")));
    folder.removeRecursively();
    folder.mkpath(QStringLiteral("."));
    const auto content = SaveMailContent(raw, folder.path(), &error);
    if (!content && error.isEmpty())
        std::abort();
    if (content) {
        for (const QString& file : content->files) {
            if (QFileInfo(file).absolutePath() != folder.absolutePath() ||
                QFileInfo(file).fileName().toUtf8().size() > 255)
                std::abort();
        }
        // What is not saved is named.
        for (const QString& unsaved : content->unsaved)
            if (!unsaved.contains(QStringLiteral(": ")))
                std::abort();
    }
    // Nothing beside the folder.
    if (QDir(root.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
            .size() != 1)
        std::abort();
    return 0;
}

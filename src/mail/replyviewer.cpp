/*
 * Turns a received reply file into an HTML page and, when it qualifies, into a record for the mail
 * archive. ProcessReplyFile takes sender and time from the message, guards against a missing file,
 * turns exceptions into an error text and does the clean-up. In between, RenderReplyFile checks
 * the signature first, writes its state at the top, renders the documents below it and then
 * decides whether the file is archived, held back for the user or just shown. The one signature
 * result serves the page, the facts and the archive record, so the three agree.
 */
#include "replyviewer.h"

#include "base/diskpath.h"
#include "base/htmlproducer.h"
#include "base/langtext.h"
#include "mail/mailarchive.h"
#include "mail/mailbox.h"

#include <QFile>
#include <QFileInfo>

#include <exception>

using namespace Qt::Literals::StringLiterals;

namespace {

// 64 MiB, that is 67,108,864 bytes; a file of exactly this size still passes, as the test is for a
// larger one.
constexpr qint64 MaxArchivedBytes = 64LL << 20;
constexpr int NotRendered = 30;

// The length of this list is also the span of the message rows, so they follow when a column is
// added.
const QList<int> PageColumns = {35, 65};

// None for a file that can't be opened, is too large or reads as empty; the caller then neither
// archives it nor holds it back. The signature fields are left to the caller.
std::optional<TMailFileRecord> ReceivedRecord(const QString& fileName, const QString& senderName,
                                              const QDateTime& fileTime, int certificateKey)
{
    QFile file(DiskPath(fileName));
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxArchivedBytes)
        return std::nullopt;
    TMailFileRecord record;
    record.dir = TMailFileRecord::Received;
    record.corId = certificateKey;
    record.fileTime = fileTime;
    record.fileName = QFileInfo(fileName).fileName();
    record.description = senderName;
    record.attach = file.readAll();
    if (record.attach.isEmpty())
        return std::nullopt;
    return record;
}

bool IsSignatureFile(const QString& fileName)
{
    // Just the part after the last dot counts: "reply.xml.P7S" gives "P7S" and matches.
    return QFileInfo(fileName).suffix().compare(u"p7s"_s, Qt::CaseInsensitive) == 0;
}

// The state stands above the documents, marked so that an unverified reply is not mistaken
// for a customs decision.
void SignatureLine(THtmlProducer& producer, const TReplySignature& signature)
{
    // The text can carry certificate subjects taken from the reply, so it is escaped before it
    // goes into markup.
    const QString text = signature.text().toHtmlEscaped();
    producer.add(signature.verified()
                     ? u"<p><b>%1</b></p>"_s.arg(text)
                     : u"<p><b><font color=\"#b00000\">%1</font></b></p>"_s.arg(text));
}

} // namespace

// The function returned keeps a reference, so the database must outlive it.
TArchiveReceived ArchiveInto(TDbDatabase& database)
{
    return [&database](const TMailFileRecord& record) { StoreMailFile(database, record); };
}

int RenderReplyFile(const TArchiveReceived& archive, const QString& fileName,
                    const QString& senderName, const QDateTime& fileTime, bool noArchive,
                    THtmlProducer& producer, TReplyFacts* facts, const TReplyCheck& check)
{
    producer.clear();
    producer.add(THtmlProducer::headLine());
    const bool signatureFile = IsSignatureFile(fileName);
    TSignedReply signedReply;
    if (signatureFile)
        signedReply = CheckSignedReplyFile(check.signing, fileName);
    else
        signedReply.signature = CheckReplyPackage(check.signing, fileName);
    const TReplySignature& signature = signedReply.signature;
    SignatureLine(producer, signature);
    producer.BeginSection(false);
    producer.OpenTable(PageColumns, true);
    const int columns = int(PageColumns.size());
    int key = 0;
    // Stays -1 when a ".p7s" file yields no data, which leads to the "format not supported" row
    // below.
    int count = -1;
    if (!signatureFile)
        count = RenderPackage(fileName, producer, &key, facts);
    else if (!signedReply.data.isEmpty())
        count = RenderSignedData(signedReply.data, producer, &key, facts);
    if (facts)
        facts->signature = signature;
    if (count == 0) {
        producer.InsSingleRow(columns,
                              PickLangText(u"Файл не содержит документов для отображения|Файл "
                                           u"не містить документів для відображення"));
    } else if (count < 0) {
        producer.InsSingleRow(
            columns,
            QFileInfo(fileName).suffix().compare(u"cer"_s, Qt::CaseInsensitive) == 0
                ? PickLangText(u"Сертификат открытого ключа.|Сертифікат відкритого ключа.")
                : PickLangText(u"Формат файла не поддерживается модулем импорта "
                               u"данных|Формат файлу не підтримується модулем імпорту даних"));
    }
    producer.EndSection();
    producer.add(u"</body></html>"_s);
    // A file shown without a message has no sender and no valid time, so it is never archived from
    // here.
    if (!noArchive && count > 0 && archive && fileTime.isValid() && !senderName.isEmpty() &&
        QFileInfo::exists(DiskPath(fileName))) {
        if (std::optional<TMailFileRecord> record =
                ReceivedRecord(fileName, senderName, fileTime, key)) {
            // Set before the branch, so that a held-back record already carries its signature
            // state when the user accepts it.
            record->signState = signature.archiveState();
            record->signInfo = signature.archiveInfo();
            if (signature.verified() || check.acceptUnverified)
                archive(*record);
            else if (facts)
                facts->heldBack = std::move(record);
        }
    }
    return count;
}

QString ProcessReplyFile(const TArchiveReceived& archive, const QString& fileName,
                         TEDSMailMessage* message, THtmlProducer& producer, bool deleteAfter,
                         bool noArchive, int* documentCount, TReplyFacts* facts,
                         const TReplyCheck& check)
{
    int count = NotRendered;
    QString senderName;
    QDateTime fileTime;
    // Without a message both values stay empty, and RenderReplyFile then skips the archive.
    if (message) {
        senderName = message->FFromName.isEmpty() ? message->FFromAddr : message->FFromName;
        fileTime = message->fileTime();
    }
    QString error;
    if (fileName.isEmpty()) {
        error = PickLangText(u"Не найден присоединенный файл|Не знайдено приєднаний файл");
    } else if (!QFileInfo::exists(DiskPath(fileName))) {
        error = u"Файл <%1> не "_s.arg(fileName) +
                PickLangText(u"извлечен из письма|отримано з повідомлення");
    } else {
        // When rendering throws, count keeps NotRendered and the producer may hold a partly built
        // page.
        try {
            count = RenderReplyFile(archive, fileName, senderName, fileTime, noArchive, producer,
                                    facts, check);
        } catch (const std::exception& e) {
            const QString name = QFileInfo(fileName).fileName();
            const QString what = QString::fromLocal8Bit(e.what());
            error = CurrentLanguage() == LangUkrainian
                        ? u"При обробці файлу %1 виникла помилка %2"_s.arg(name, what)
                        : u"При обработке файла %1 возникла ошибка %2"_s.arg(name, what);
        }
    }
    if (!error.isEmpty() && message)
        message->FStream.append(u"<br>%1<br>"_s.arg(error.toHtmlEscaped()).toUtf8());
    // Runs after success and failure alike. A held-back reply survives it, because its record
    // holds the file's bytes.
    if (deleteAfter && !fileName.isEmpty() && QFileInfo::exists(DiskPath(fileName)))
        QFile::remove(DiskPath(fileName));
    if (documentCount)
        *documentCount = count;
    return error;
}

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

constexpr qint64 MaxArchivedBytes = 64LL << 20;
constexpr int NotRendered = 30;

const QList<int> PageColumns = {35, 65};

void ArchiveReceived(const TArchiveReceived& archive, const QString& fileName,
                     const QString& senderName, const QDateTime& fileTime, int certificateKey)
{
    QFile file(DiskPath(fileName));
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxArchivedBytes)
        return;
    TMailFileRecord record;
    record.dir = TMailFileRecord::Received;
    record.corId = certificateKey;
    record.fileTime = fileTime;
    record.fileName = QFileInfo(fileName).fileName();
    record.description = senderName;
    record.attach = file.readAll();
    if (!record.attach.isEmpty())
        archive(record);
}

} // namespace

TArchiveReceived ArchiveInto(TDbDatabase& database)
{
    return [&database](const TMailFileRecord& record) { StoreMailFile(database, record); };
}

int RenderReplyFile(const TArchiveReceived& archive, const QString& fileName,
                    const QString& senderName, const QDateTime& fileTime, bool noArchive,
                    THtmlProducer& producer, TReplyFacts* facts)
{
    producer.clear();
    producer.add(THtmlProducer::headLine());
    producer.BeginSection(false);
    producer.OpenTable(PageColumns, true);
    int key = 0;
    const int count = RenderPackage(fileName, producer, &key, facts);
    const int columns = int(PageColumns.size());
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
    if (!noArchive && count > 0 && archive && fileTime.isValid() && !senderName.isEmpty() &&
        QFileInfo::exists(DiskPath(fileName)))
        ArchiveReceived(archive, fileName, senderName, fileTime, key);
    return count;
}

QString ProcessReplyFile(const TArchiveReceived& archive, const QString& fileName,
                         TEDSMailMessage* message, THtmlProducer& producer, bool deleteAfter,
                         bool noArchive, int* documentCount, TReplyFacts* facts)
{
    int count = NotRendered;
    QString senderName;
    QDateTime fileTime;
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
        try {
            count = RenderReplyFile(archive, fileName, senderName, fileTime, noArchive, producer,
                                    facts);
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
    if (deleteAfter && !fileName.isEmpty() && QFileInfo::exists(DiskPath(fileName)))
        QFile::remove(DiskPath(fileName));
    if (documentCount)
        *documentCount = count;
    return error;
}

#include "sendcertificate.h"

#include "base/langtext.h"
#include "base/xmlinifile.h"
#include "envelope.h"
#include "mailaddress.h"
#include "mailarchive.h"
#include "settings/commonsettings.h"
#include "settings/customsmailboxes.h"
#include "settings/mailparams.h"
#include "smtpsender.h"
#include "webservice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

const char16_t WarningTitle[] = u"Предупреждение|Попередження";

TSendOutcome failure(const QString& text, const QString& packagePath = {})
{
    TSendOutcome outcome;
    outcome.icon = TSendOutcome::Warning;
    outcome.title = PickLangText(WarningTitle);
    outcome.text = text;
    outcome.packagePath = packagePath;
    return outcome;
}

std::optional<QByteArray> readFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + u": "_s + file.errorString();
        return std::nullopt;
    }
    return file.readAll();
}

// A delivery that is not in the archive is still delivered; the user is told.
QString archiveNote(TMailArchiveResult stored, const QString& error)
{
    if (stored != TMailArchiveResult::Failed)
        return {};
    return u"\n\n"_s +
           PickLangText(u"Файл не сохранен в архиве почты:|Файл не збережено в архіві пошти:") +
           u' ' + error;
}

TSendOutcome sendByWeb(TDbDatabase& db, const QString& packagePath, qint64 corId,
                       const QDateTime& stamp)
{
    QString error;
    const std::optional<QByteArray> bytes = readFile(packagePath, &error);
    if (!bytes)
        return failure(error, packagePath);
    const QString fileName = QFileInfo(packagePath).fileName();
    const TUploadResult upload = UploadPackage(fileName, *bytes, 30000);
    if (upload.errorCode != 0) {
        QString text = PickLangText(u"При обработке сообщения на стороне сервера получено "
                                    u"сообщение об ошибке:|При обробці повідомлення на стороні "
                                    u"сервера отримано повідомлення про помилку:") +
                       u'\n';
        if (!upload.errorText.isEmpty())
            text += upload.errorText + u'\n';
        text += u'\n' + PickLangText(u"Сообщение не принято.|Повідомлення відхилено.");
        return failure(text, packagePath);
    }
    TMailFileRecord record;
    record.corId = int(corId);
    record.fileTime = stamp;
    record.fileName = fileName;
    record.description = u"WEB-сервіс ДМСУ"_s;
    record.sentBy = TMailFileRecord::ByWebService;
    record.attach = *bytes;
    const TMailArchiveResult stored = StoreMailFile(db, record, &error);
    TSendOutcome outcome;
    outcome.delivered = true;
    outcome.icon = TSendOutcome::Information;
    outcome.title = PickLangText(u"WEB-сервис|WEB-сервіс");
    outcome.text = PickLangText(u"Сообщение отправлено|Повідомлення відправлено.") +
                   archiveNote(stored, error);
    outcome.packagePath = packagePath;
    return outcome;
}

} // namespace

bool IsSendRequestComplete(const TSendRequest& request)
{
    return (!request.senderAddress.isEmpty() || request.useWeb) && !request.addDuaneCode.isEmpty();
}

QString SendPackagePath(qint64 corId)
{
    const QString folder = ImfxFilesDir();
    const QString base = !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::tempPath();
    return QDir(base).filePath(ProposedPackageName(corId));
}

QStringList ReceptionMailboxes()
{
    const TXmlIniFile ini;
    static const QRegularExpression separators(u"[;,\\s]+"_s);
    const QStringList listed =
        ini.ReadString(u"CustomsMailboxes"_s, u"Reception"_s).split(separators, Qt::SkipEmptyParts);
    return listed.isEmpty() ? CustomsMailboxes() : listed;
}

TSendOutcome SendPackageByMail(TDbDatabase& db, const TMailParams& params,
                               const QString& packagePath, const QString& customsAddress,
                               qint64 corId, const QString& packageName)
{
    if (!IsValidMailAddress(customsAddress))
        return failure(PickLangText(u"Неверный адрес таможни: %1|Невірна адреса митниці: %1")
                           .arg(customsAddress),
                       packagePath);
    QString error;
    const std::optional<QByteArray> bytes = readFile(packagePath, &error);
    if (!bytes)
        return failure(error);

    TSmtpJob job = SmtpJobFromParams(params);
    job.files = QStringList{packagePath};
    job.subject = packageName;
    job.recipient = customsAddress;
    const TSmtpResult sent = SendSmtp(job);

    TSendOutcome outcome;
    outcome.delivered = sent.sent;
    outcome.icon = sent.sent ? TSendOutcome::Information : TSendOutcome::Error;
    outcome.title = sent.title;
    outcome.text = sent.text;
    outcome.packagePath = packagePath;
    if (!sent.sent)
        return outcome; // kept: the user may send it again by hand
    TMailFileRecord record;
    record.corId = int(corId);
    record.fileName = packageName;
    record.description = customsAddress;
    record.sentBy = TMailFileRecord::ByMail;
    record.attach = *bytes;
    outcome.text += archiveNote(StoreMailFile(db, record, &error), error);
    if (QFile::remove(packagePath))
        outcome.packagePath.clear();
    return outcome;
}

TSendOutcome SendCertificate(TSendContext& context, const TSendRequest& request)
{
    if (!context.signer)
        return failure(PickLangText(u"Библиотека подписи не загружена.|"
                                    u"Бібліотеку підпису не завантажено."));
    const QString packagePath = SendPackagePath(request.corId);
    const TExportResult exported =
        ExportPackage(context.db, request.corId, packagePath, context.documents, context.signer);
    if (!exported.ok)
        return failure(PickLangText(exported.error));

    TMailParams& params = context.params;
    params.DuaneCode = request.duaneCode;
    params.AddDuaneCode = request.addDuaneCode;
    params.UseSoap = request.useWeb;

    TEnvelope envelope;
    envelope.exportTime = exported.stamp;
    envelope.corId = request.corId;
    envelope.sender = IsValidMailAddress(params.POP3User) ? params.POP3User : request.senderAddress;
    envelope.receiver = params.AddDuaneCode;
    QString error;
    if (!AddEnvelopeToPackage(packagePath, BuildEnvelope(envelope), &error)) {
        // A package without its envelope is refused by customs: nothing worth keeping.
        QFile::remove(packagePath);
        return failure(error);
    }

    if (request.useWeb)
        return sendByWeb(context.db, packagePath, request.corId, exported.stamp);
    const QStringList mailboxes =
        context.receptionMailboxes.isEmpty() ? ReceptionMailboxes() : context.receptionMailboxes;
    const QString mailbox =
        mailboxes.isEmpty()
            ? QString()
            : mailboxes.at(QRandomGenerator::global()->bounded(int(mailboxes.size())));
    return SendPackageByMail(context.db, params, packagePath, mailbox, request.corId,
                             QFileInfo(packagePath).fileName());
}

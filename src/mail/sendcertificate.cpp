/*
 * Sends a certificate to customs as a signed package, by web service or by e-mail. PrepareSend
 * exports and signs the package, adds the envelope and reads the finished file into a
 * TPreparedSend, which carries everything the later steps need to know about the package.
 * DeliverPackage hands it to one of the two channels, and FinishSend archives and cleans up after
 * a delivery. The steps must run in this order, and the delivered flag of TSendOutcome is what
 * links the last two: while it is false, FinishSend changes nothing.
 */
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

// Both languages share one literal, split by "|": Russian first, then Ukrainian. PickLangText
// picks the part to show.
const char16_t WarningTitle[] = u"Предупреждение|Попередження";

// Leaves delivered at its default of false, so FinishSend passes the outcome through untouched.
// Give packagePath when the package is still on disk; empty means none is left.
TSendOutcome failure(const QString& text, const QString& packagePath = {})
{
    TSendOutcome outcome;
    outcome.icon = TSendOutcome::Warning;
    outcome.title = PickLangText(WarningTitle);
    outcome.text = text;
    outcome.packagePath = packagePath;
    return outcome;
}

// The error is written only when the file can't be opened, and the pointer must not be null.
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
    // Every result but Failed adds nothing, so the delivery text stays as the channel wrote it.
    if (stored != TMailArchiveResult::Failed)
        return {};
    return u"\n\n"_s +
           PickLangText(u"Файл не сохранен в архиве почты:|Файл не збережено в архіві пошти:") +
           u' ' + error;
}

TSendOutcome webRefusal(const TUploadResult& upload, const QString& packagePath)
{
    // Nothing reached the server: its text alone, not a refusal by the other side.
    if (upload.notSent)
        return failure(upload.errorText, packagePath);
    QString text = PickLangText(u"При обработке сообщения на стороне сервера получено "
                                u"сообщение об ошибке:|При обробці повідомлення на стороні "
                                u"сервера отримано повідомлення про помилку:") +
                   u'\n';
    // The server may give an error code without a text; its line is then left out and the closing
    // sentence still follows.
    if (!upload.errorText.isEmpty())
        text += upload.errorText + u'\n';
    text += u'\n' + PickLangText(u"Сообщение не принято.|Повідомлення відхилено.");
    return failure(text, packagePath);
}

TSendOutcome deliverByWeb(const TPreparedSend& prepared, const TCancelFlag& cancel)
{
    const QString fileName = QFileInfo(prepared.packagePath).fileName();
    // Sends the bytes read in PrepareSend rather than the file, so what is uploaded is also what
    // FinishSend archives.
    const TUploadResult upload = UploadPackage(fileName, prepared.bytes, 30000, cancel);
    if (upload.errorCode != 0)
        return webRefusal(upload, prepared.packagePath);
    TSendOutcome outcome;
    outcome.delivered = true;
    outcome.icon = TSendOutcome::Information;
    outcome.title = PickLangText(u"WEB-сервис|WEB-сервіс");
    outcome.text = PickLangText(u"Сообщение отправлено|Повідомлення відправлено.");
    outcome.packagePath = prepared.packagePath;
    return outcome;
}

TSendOutcome deliverByMail(const TPreparedSend& prepared, const TMailParams& params,
                           const TCancelFlag& cancel)
{
    // Checked before any connection is made. The mailbox is empty here when PrepareSend found none
    // to choose from.
    if (!IsValidMailAddress(prepared.mailbox))
        return failure(PickLangText(u"Неверный адрес таможни: %1|Невірна адреса митниці: %1")
                           .arg(prepared.mailbox),
                       prepared.packagePath);
    TSmtpJob job = SmtpJobFromParams(params);
    // The job names the package by path, so the file must stay on disk until SendSmtp returns;
    // FinishSend removes it afterwards.
    job.files = QStringList{prepared.packagePath};
    job.subject = QFileInfo(prepared.packagePath).fileName();
    job.recipient = prepared.mailbox;
    job.limits.cancel = cancel;
    const TSmtpResult sent = SendSmtp(job);
    TSendOutcome outcome;
    outcome.delivered = sent.sent;
    outcome.icon = sent.sent ? TSendOutcome::Information : TSendOutcome::Error;
    outcome.title = sent.title;
    outcome.text = sent.text;
    outcome.packagePath = prepared.packagePath;
    return outcome;
}

} // namespace

bool IsSendRequestComplete(const TSendRequest& request)
{
    // With the web option an empty sender is accepted, but an empty additional code makes the
    // request incomplete on either channel.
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
    // A run of separators counts as one, and empty parts are dropped: "a; b," gives "a" and "b". A
    // setting holding nothing but separators therefore counts as empty and falls back to the
    // configured mailboxes.
    static const QRegularExpression separators(u"[;,\\s]+"_s);
    const QStringList listed =
        ini.ReadString(u"CustomsMailboxes"_s, u"Reception"_s).split(separators, Qt::SkipEmptyParts);
    return listed.isEmpty() ? CustomsMailboxes() : listed;
}

TPrepareResult PrepareSend(TSendContext& context, const TSendRequest& request)
{
    TPrepareResult result;
    // Tested first, so that without a signer no file is written and the parameters keep their
    // values.
    if (!context.signer) {
        result.failure = failure(PickLangText(u"Библиотека подписи не загружена.|"
                                              u"Бібліотеку підпису не завантажено."));
        return result;
    }
    const QString packagePath = SendPackagePath(request.corId);
    const TExportResult exported =
        ExportPackage(context.db, request.corId, packagePath, context.documents, context.signer);
    if (!exported.ok) {
        result.failure = failure(PickLangText(exported.error));
        return result;
    }

    // This is a reference to the caller's parameters: the codes are changed once the export has
    // succeeded and stay changed even if a later step fails. It must come before the envelope,
    // whose receiver is read from them.
    TMailParams& params = context.params;
    params.DuaneCode = request.duaneCode;
    params.AddDuaneCode = request.addDuaneCode;
    params.UseSoap = request.useWeb;

    TEnvelope envelope;
    envelope.exportTime = exported.stamp;
    envelope.corId = request.corId;
    // The POP3 user name wins when it is a valid address; the address from the request is the
    // fallback.
    envelope.sender = IsValidMailAddress(params.POP3User) ? params.POP3User : request.senderAddress;
    envelope.receiver = params.AddDuaneCode;
    QString error;
    if (!AddEnvelopeToPackage(packagePath, BuildEnvelope(envelope), &error)) {
        // A package without its envelope is refused by customs: nothing worth keeping.
        QFile::remove(packagePath);
        result.failure = failure(error);
        return result;
    }
    // Read after the envelope is added, so the bytes are the complete package. They also let
    // FinishSend archive it independently of the file. If reading fails, the package stays on disk
    // and the failure gives its path.
    const std::optional<QByteArray> bytes = readFile(packagePath, &error);
    if (!bytes) {
        result.failure = failure(error, packagePath);
        return result;
    }
    TPreparedSend prepared;
    prepared.corId = request.corId;
    prepared.packagePath = packagePath;
    prepared.stamp = exported.stamp;
    prepared.useWeb = request.useWeb;
    prepared.bytes = *bytes;
    if (!request.useWeb) {
        const QStringList mailboxes = context.receptionMailboxes.isEmpty()
                                          ? ReceptionMailboxes()
                                          : context.receptionMailboxes;
        // bounded(n) gives 0 to n - 1, so three mailboxes yield index 0, 1 or 2. An empty list has
        // no valid index and is handled apart.
        prepared.mailbox =
            mailboxes.isEmpty()
                ? QString()
                : mailboxes.at(QRandomGenerator::global()->bounded(int(mailboxes.size())));
    }
    result.prepared = std::move(prepared);
    return result;
}

TSendOutcome DeliverPackage(const TPreparedSend& prepared, const TMailParams& params,
                            const TCancelFlag& cancel)
{
    // The channel is the one fixed in the prepared package, not the UseSoap parameter, so changing
    // the parameters in between doesn't redirect it.
    return prepared.useWeb ? deliverByWeb(prepared, cancel)
                           : deliverByMail(prepared, params, cancel);
}

TSendOutcome FinishSend(TDbDatabase& db, const TPreparedSend& prepared, TSendOutcome delivered)
{
    // Not delivered: nothing is recorded, the package stays where the text says.
    if (!delivered.delivered)
        return delivered;
    TMailFileRecord record;
    record.corId = int(prepared.corId);
    record.fileName = QFileInfo(prepared.packagePath).fileName();
    record.attach = prepared.bytes;
    if (prepared.useWeb) {
        record.fileTime = prepared.stamp;
        record.description = u"WEB-сервіс ДМСУ"_s;
        record.sentBy = TMailFileRecord::ByWebService;
    } else {
        record.description = prepared.mailbox;
        record.sentBy = TMailFileRecord::ByMail;
    }
    QString error;
    // archiveNote takes the error by reference, so it sees what StoreMailFile wrote whichever
    // argument is evaluated first. Passed by value, it could be copied while still empty.
    delivered.text += archiveNote(StoreMailFile(db, record, &error), error);
    // A mailed package is gone once sent; the web service's stays in its folder.
    if (!prepared.useWeb && QFile::remove(prepared.packagePath))
        delivered.packagePath.clear();
    return delivered;
}

TSendOutcome SendCertificate(TSendContext& context, const TSendRequest& request)
{
    TPrepareResult prepared = PrepareSend(context, request);
    if (!prepared.prepared)
        return prepared.failure;
    // The cancel flag is passed empty, so a caller that needs to cancel has to run the three steps
    // itself.
    return FinishSend(context.db, *prepared.prepared,
                      DeliverPackage(*prepared.prepared, context.params, {}));
}

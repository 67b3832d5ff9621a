/*
 * Reads replies from the mailbox or from one file, checks their signatures and prints what they
 * say. The mailbox run lists the messages, fetches them all to disk, and only then archives and
 * reports them file by file. Reading a single file archives nothing. Both return ReplyNotVerified
 * when a signature does not hold, and 1 for other failures.
 */
#include "replycommand.h"

#include "storedsettings.h"

#include "base/htmlproducer.h"
#include "base/langtext.h"
#include "base/xmlinifile.h"
#include "mail/mailbox.h"
#include "mail/replysenders.h"
#include "mail/replyviewer.h"
#include "settings/mainsettings.h"
#include "signing/edslibrary.h"
#include "signing/librarylocation.h"
#include "signing/signingoperations.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// False when a reply of the message is not verified. The message's attachments are
// already on disk (fetched with the others).
bool ProcessMessage(TDbDatabase& db, TEDSMailMessage& message, const TMessageFetch& fetched,
                    TSigningOperations& signing, QTextStream& out, QTextStream& err)
{
    // A message without files has no signature to fail, so it counts as verified. Whether its
    // fetch failed is judged by the caller.
    if (fetched.files.isEmpty()) {
        err << "plemoctl: " << message.FMessageID << ": "
            << (fetched.bodyText.isEmpty() ? u"no attachment"_s : fetched.bodyText) << '\n';
        return true;
    }
    bool verified = true;
    THtmlProducer producer;
    for (const QString& file : fetched.files) {
        const QString name = QFileInfo(file).fileName();
        int count = 0;
        TReplyFacts facts;
        const QString error = ProcessReplyFile(ArchiveInto(db), file, &message, producer, true,
                                               false, &count, &facts, {&signing, false});
        // A file that gives an error or holds no reply is only reported. The result turns false
        // just for a real reply whose signature does not verify.
        if (!error.isEmpty())
            err << "plemoctl: " << name << ": " << error << '\n';
        else if (count <= 0)
            err << "plemoctl: " << name << ": not a reply package\n";
        if (count > 0 && !facts.signature.verified()) {
            verified = false;
            err << "plemoctl: " << name << ": " << facts.signature.text() << '\n';
        }
        // Printed for unverified replies too; the last column shows the signature's state.
        for (const QString& status : std::as_const(facts.statuses))
            out << facts.certificateKey << '\t' << status << '\t' << name << '\t'
                << facts.signature.stateName() << '\n';
    }
    return verified;
}

} // namespace

int RepliesCommand(TDbDatabase& db, const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (!args.isEmpty())
        return ReplyUsage;
    TMailParams params;
    ReadStoredMainSettings(params);
    const TMailboxAccount account = MailboxAccountFrom(params);
    QString status;
    QList<TEDSMailMessage> messages = ListNewMessages(account, ReplySenders(params), {}, &status);
    // An empty mailbox also comes back as a status text, so it is told from an error by comparing
    // that text. This must stay ahead of the next test, which would return 1 for it.
    if (messages.isEmpty() && status == NoNewMessagesText(account.server)) {
        err << "plemoctl: " << status << '\n';
        return 0;
    }
    // A listing that ends in an error says so in its status text.
    if (messages.isEmpty() && !status.isEmpty()) {
        err << "plemoctl: " << status << '\n';
        return 1;
    }
    // Every message into a folder of its own, fetched in one batch: one round of syncs.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        err << "plemoctl: " << folder.errorString() << '\n';
        return 1;
    }
    // Entry i belongs to message i, and the processing loop relies on that: each pass either
    // appends one entry or leaves the function.
    QList<TMessageFetch> fetches;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        // Numbered folders keep attachments of the same name apart: the third message goes into
        // "2".
        const QString path = folder.filePath(QString::number(i));
        if (!QDir().mkdir(path)) {
            err << "plemoctl: " << path << ": cannot be made\n";
            return 1;
        }
        fetches.append({messages[i].FMessageID, path, {}, {}});
    }
    FetchMessages(account, fetches);
    const std::unique_ptr<TSigningOperations> signing = OpenStoredSigningLibrary(err);
    bool verified = true;
    bool fetched = true;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        // The call stands left of the && so that it runs for each message; the other way round,
        // one unverified reply would leave the later ones unread.
        verified = ProcessMessage(db, messages[i], fetches[i], *signing, out, err) && verified;
        fetched = fetched && !fetches[i].failed;
    }
    // A message that could not be fetched stays on the server for the next run, but this run
    // did not read the mailbox through.
    if (!fetched)
        return 1;
    // Reached only when nothing failed to fetch, so a failed fetch outranks an unverified reply.
    return verified ? 0 : ReplyNotVerified;
}

int ReplyFileCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.size() != 1)
        return ReplyUsage;
    const QString file = args.first();
    const std::unique_ptr<TSigningOperations> signing = OpenStoredSigningLibrary(err);
    THtmlProducer producer;
    int count = 0;
    TReplyFacts facts;
    // No archive and no message are passed: the file is only read.
    const QString error =
        ProcessReplyFile({}, file, nullptr, producer, false, true, &count, &facts, {signing.get()});
    if (!error.isEmpty()) {
        err << "plemoctl: " << error << '\n';
        return 1;
    }
    if (count <= 0) {
        err << "plemoctl: " << QFileInfo(file).fileName() << ": not a reply package\n";
        return 1;
    }
    out << "signature\t" << facts.signature.stateName() << '\t' << facts.signature.text() << '\n';
    out << "certificate\t" << facts.certificateKey << '\n';
    for (const QString& status : std::as_const(facts.statuses))
        out << "document\t" << status << '\n';
    // The contents are printed before the verdict, so an unverified reply is still shown.
    return facts.signature.verified() ? 0 : ReplyNotVerified;
}

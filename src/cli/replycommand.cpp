/*
 * Lists the new messages of the stored mailbox and, for each, fetches the attachments to a
 * temporary folder, processes them and prints the statuses found. One account, built from the
 * settings, serves both listing and fetching. A message or file that fails is told on err and the
 * run goes on, so the exit status depends only on the arguments and the listing.
 */
#include "replycommand.h"

#include "base/htmlproducer.h"
#include "base/xmlinifile.h"
#include "mail/mailbox.h"
#include "mail/replyviewer.h"
#include "settings/customsmailboxes.h"
#include "settings/mainsettings.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace {

// The mail parameters as the program stored them at its last shutdown.
TMailParams StoredMailParams()
{
    const TXmlIniFile ini;
    // Needed only because the reader fills both structures; the window part is dropped.
    TMainWindowSettings window;
    TMailParams mail;
    ReadMainSettingsLines(ini.ReadSectionValues(u"main"_s, u"PrivateSettings"_s), window, mail);
    return mail;
}

void ProcessMessage(TDbDatabase& db, const TMailboxAccount& account, TEDSMailMessage& message,
                    QTextStream& out, QTextStream& err)
{
    // Removed with its files on return, so every attachment has to be processed before then.
    QTemporaryDir folder;
    QString body;
    const QStringList files =
        folder.isValid() ? FetchAttachments(account, message.FMessageID, folder.path(), &body)
                         : QStringList();
    if (files.isEmpty()) {
        err << "plemoctl: " << message.FMessageID << ": "
            << (body.isEmpty() ? u"no attachment"_s : body) << '\n';
        return;
    }
    THtmlProducer producer;
    for (const QString& file : files) {
        const QString name = QFileInfo(file).fileName();
        // Fresh for each file; otherwise one file's statuses could be printed again under the next
        // name.
        int count = 0;
        TReplyFacts facts;
        const QString error = ProcessReplyFile(ArchiveInto(db), file, &message, producer, true,
                                               false, &count, &facts);
        if (!error.isEmpty())
            err << "plemoctl: " << name << ": " << error << '\n';
        else if (count <= 0)
            err << "plemoctl: " << name << ": not a reply package\n";
        // Also runs after an error, so statuses gathered before it are still printed.
        for (const QString& status : std::as_const(facts.statuses))
            out << facts.certificateKey << '\t' << status << '\t' << name << '\n';
    }
}

} // namespace

int RepliesCommand(TDbDatabase& db, const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (!args.isEmpty())
        return 2;
    const TMailParams params = StoredMailParams();
    const TMailboxAccount account = MailboxAccountFrom(params);
    QString status;
    QList<TEDSMailMessage> messages =
        ListNewMessages(account, AcceptedReplySenders(params.MailTo), {}, &status);
    // An empty list can mean no news or a failed listing; only the status text tells them apart.
    if (messages.isEmpty() && status == NoNewMessagesText(account.server)) {
        err << "plemoctl: " << status << '\n';
        return 0;
    }
    // A listing that ends in an error says so in its status text.
    if (messages.isEmpty() && !status.isEmpty()) {
        err << "plemoctl: " << status << '\n';
        return 1;
    }
    for (TEDSMailMessage& message : messages)
        ProcessMessage(db, account, message, out, err);
    return 0;
}

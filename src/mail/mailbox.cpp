#include "mailbox.h"

#include "base/langtext.h"
#include "mail/mailaddress.h"
#include "mail/mailarchive.h"
#include "mailboxkinds.h"
#include "mailboxsync.h"
#include "settings/mailparams.h"

using namespace Qt::Literals::StringLiterals;

TEDSMailMessage ListedMessage(const TMailHeaders& headers, const QString& id)
{
    TEDSMailMessage message;
    message.FFromAddr = headers.fromAddr;
    message.FFromName = headers.fromName.isEmpty() ? headers.fromAddr : headers.fromName;
    message.FMailTo = headers.to;
    message.FSubject = headers.subject;
    message.FDateTimeStr = MailDateText(headers.date);
    message.FMessageID = id;
    return message;
}

bool ReportProgress(const TMailProgress& progress, int total, int position)
{
    // An empty std::function throws when called, so a missing callback is tested first and counts
    // as "go on".
    return progress && progress(total, position);
}

namespace {

constexpr qint64 MaxMailAnswerBytes = 256LL << 20;

} // namespace

TMailboxAccount MailboxAccountFrom(const TMailParams& params)
{
    TMailboxAccount account;
    if (!params.ReadFromPOP3)
        account.kind = TMailboxAccount::Kind::Maildir;
    else
        account.kind = params.UseImap ? TMailboxAccount::Kind::Imap : TMailboxAccount::Kind::Pop3;
    account.server = params.POP3Server.trimmed();
    bool number = false;
    const int port = params.POP3Port.trimmed().toInt(&number);
    account.port = number && port > 0 && port < 65536 ? port : 0;
    account.user = params.POP3User;
    account.password = params.POP3Pswd;
    account.ssl = params.Pop3SSL;
    account.caFile = params.TlsCaFile;
    account.maildir = params.MapiMaildir;
    account.limits = NetLimitsFrom(params);
    // A message is at most this big; a server that sends more is cut off.
    account.limits.maxAnswerBytes = MaxMailAnswerBytes;
    return account;
}

QDateTime TEDSMailMessage::fileTime() const
{
    if (FDateTimeStr.isEmpty())
        return {};
    // The text is local time without seconds, so two messages of the same minute give the same
    // file time.
    const QDateTime time = QDateTime::fromString(FDateTimeStr, u"yyyy.MM.dd hh:mm"_s);
    // A date the mailbox could not read is taken as the time it was received here.
    return MailFileTime(time.isValid() ? time : QDateTime::currentDateTime());
}

QString NoNewMessagesText(const QString& server)
{
    return PickLangText(u"Новые сообщения на сервере %1 отсутствуют|Нові повідомлення на "
                        u"сервері %1 відсутні")
        .arg(server);
}

QList<TEDSMailMessage> ListNewMessages(const TMailboxAccount& account, const QStringList& senders,
                                       const TMailProgress& progress, QString* statusText)
{
    QString status;
    QList<TEDSMailMessage> messages;
    // With no senders nothing could match, so no mailbox is opened, progress is not called and the
    // status stays empty.
    if (!senders.isEmpty()) {
        switch (account.kind) {
        case TMailboxAccount::Kind::Pop3:
            messages = ListPop3(account, senders, progress, &status);
            break;
        case TMailboxAccount::Kind::Imap:
            messages = ListImap(account, senders, progress, &status);
            break;
        case TMailboxAccount::Kind::Maildir:
            messages = ListMaildir(account, senders, progress, &status);
            break;
        }
    }
    if (statusText)
        *statusText = status;
    return messages;
}

namespace {

std::optional<QByteArray> RetrieveMessage(const TMailboxAccount& account, const QString& id,
                                          QString* error)
{
    switch (account.kind) {
    case TMailboxAccount::Kind::Pop3:
        return RetrievePop3(account, id, error);
    case TMailboxAccount::Kind::Imap:
        return RetrieveImap(account, id, error);
    case TMailboxAccount::Kind::Maildir:
        return RetrieveMaildir(account, id, error);
    }
    return std::nullopt;
}

QString FetchErrorText(const QString& error)
{
    return PickLangText(u" Ошибка получения содержимого сообщения:| Помилка "
                        u"отримання вмісту повідомлення:") +
           u' ' + error;
}

// Saves a retrieved message's attachments into the batch, or takes the error.
void SettleFetch(TMessageFetch& fetch, const std::optional<QByteArray>& raw, QString error,
                 TAttachmentBatch& batch)
{
    std::optional<TMailContent> content;
    if (raw)
        content = SaveMailContent(*raw, fetch.folder, &error, &batch);
    // An attachment that could not be saved fails the message, so that it is not taken for
    // a message without a reply and nothing is done with the rest of it.
    if (content && !content->unsaved.isEmpty()) {
        error = PickLangText(u"вложение не сохранено:|вкладення не збережено:") + u' ' +
                content->unsaved.join(u"; "_s);
        content.reset();
    }
    fetch.files = content ? content->files : QStringList();
    fetch.failed = !content;
    fetch.bodyText = content ? content->bodyText : FetchErrorText(error);
}

void FailFetch(TMessageFetch& fetch, const QString& error)
{
    fetch.files.clear();
    fetch.failed = true;
    fetch.bodyText = FetchErrorText(error);
}

bool Cancelled(const TMailboxAccount& account)
{
    return account.limits.cancel && account.limits.cancel->load();
}

} // namespace

void FetchMessages(const TMailboxAccount& account, QList<TMessageFetch>& fetches)
{
    const QString cancelled =
        PickLangText(u"получение прервано пользователем|отримання перервано користувачем");
    TAttachmentBatch batch;
    // Several IMAP messages come in one exchange, each saved as it arrives. A single one uses
    // the connection kept from the last call instead of logging in again.
    if (account.kind == TMailboxAccount::Kind::Imap && fetches.size() > 1 && !Cancelled(account)) {
        QStringList ids;
        for (const TMessageFetch& fetch : std::as_const(fetches))
            ids.append(fetch.messageId);
        QString error;
        const bool whole = FetchImapBatch(
            account, ids,
            [&](qsizetype i, const std::optional<QByteArray>& raw, const QString& reason) {
                SettleFetch(fetches[i], raw, reason, batch);
            },
            &error);
        // A broken answer keeps nothing of it: no file is committed, every message fails.
        if (!whole) {
            for (TMessageFetch& fetch : fetches)
                FailFetch(fetch, error);
            return;
        }
    } else {
        for (TMessageFetch& fetch : fetches) {
            // Cancelled: the messages not begun are not asked for; those done are still kept.
            if (Cancelled(account)) {
                FailFetch(fetch, cancelled);
                continue;
            }
            QString error;
            const std::optional<QByteArray> raw = RetrieveMessage(account, fetch.messageId, &error);
            SettleFetch(fetch, raw, error, batch);
        }
    }
    QString error;
    if (batch.commit(&error))
        return;
    for (TMessageFetch& fetch : fetches)
        if (!fetch.files.isEmpty())
            FailFetch(fetch, error);
}

QStringList FetchAttachments(const TMailboxAccount& account, const QString& messageId,
                             const QString& folder, QString* bodyText)
{
    QList<TMessageFetch> fetches{{messageId, folder, {}, {}}};
    FetchMessages(account, fetches);
    if (bodyText)
        *bodyText = fetches.first().bodyText;
    return fetches.first().files;
}

void DeleteMessages(const TMailboxAccount& account, const QStringList& ids)
{
    if (ids.isEmpty())
        return;
    switch (account.kind) {
    case TMailboxAccount::Kind::Pop3:
        DeletePop3(account, ids);
        break;
    case TMailboxAccount::Kind::Imap:
        DeleteImap(account, ids);
        break;
    case TMailboxAccount::Kind::Maildir:
        DeleteMaildir(account, ids);
        break;
    }
}

bool TestIncoming(const TMailboxAccount& account, QString* errorText)
{
    QString error;
    bool ok = false;
    switch (account.kind) {
    case TMailboxAccount::Kind::Pop3:
        ok = TestPop3(account, &error);
        break;
    case TMailboxAccount::Kind::Imap:
        ok = TestImap(account, &error);
        break;
    case TMailboxAccount::Kind::Maildir:
        ok = TestMaildir(account, &error);
        break;
    }
    // On success the caller's text is cleared, so an older error does not stay in it.
    if (errorText)
        *errorText = ok ? QString() : error;
    return ok;
}

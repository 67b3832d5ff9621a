// The inbox folder: the listing off the GUI thread, opening and deleting messages.

#include "frmimportmanager.h"

#include "base/langtext.h"
#include "mail/mailarchive.h"
#include "mail/replyviewer.h"
#include "settings/mailparams.h"
#include "widgets/messageboxdlg.h"
#include "widgets/progressrun.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QThread>
#include <QTreeWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

// Item data in column 0 under this role holds a raw TMessageNode pointer. Sender headings never
// set it, so they read back as null, and that is how the code tells a heading from a message.
constexpr int NodeRole = Qt::UserRole;

} // namespace

// The worker only reads the flag and posts to the window; the window waits for it before it
// goes, so nothing the worker posts can reach a destroyed window.
void TfrmImportManager::stopWorker()
{
    // Set before the wait: the progress callback returns this flag to the listing, and the posted
    // finish step drops its messages when it finds it set.
    CloseMailThread->store(true);
    // A listing waiting on the server stops at once.
    FMailbox.cancel->store(true);
    // Null here means no listing is running. After the join the pointer is cleared, so a finish
    // step still in the event queue skips its own wait and delete.
    if (CheckMailThread) {
        CheckMailThread->wait();
        delete CheckMailThread;
        CheckMailThread = nullptr;
    }
}

// CheckMailThread stays set until the finish step or stopWorker clears it, so a second call during
// a listing returns at once and only one listing runs at a time.
void TfrmImportManager::checkMail()
{
    if (currentFolder() != InboxFolder || CheckMailThread)
        return;
    const QString title = windowTitle();
    setWindowTitle(
        PickLangText(u"Подключение к серверу входящей почты|Підключення до серверу вхідної пошти"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    showHtml({});
    clearLabels();
    // The rows hold raw pointers into FMessages, so they go first; freeing the nodes first would
    // leave rows pointing at freed memory.
    tlMessages->clear();
    FMessages.clear();
    startListing();
    // startListing only starts the worker and does not wait, so the cursor and title come back
    // while the listing goes on; from then on the progress bar shows its state.
    QApplication::restoreOverrideCursor();
    setWindowTitle(title);
}

void TfrmImportManager::startListing()
{
    pbProgress->setRange(0, 100);
    pbProgress->setValue(0);
    pbProgress->setFormat(PickLangText(u"[Esc] - остановить получение сообщений|[Esc] - "
                                       u"зупинити отримання повідомлень"));
    pbProgress->setTextVisible(true);
    pbProgress->setVisible(true);
    // Each listing gets a flag of its own, shared with its worker and posted steps, so a stopped
    // listing stays stopped after a new one begins. FMailbox.cancel is one flag for all runs, and
    // stopWorker leaves it true, so it has to be reset here.
    CloseMailThread = std::make_shared<std::atomic<bool>>(false);
    FMailbox.cancel->store(false);
    const std::shared_ptr<std::atomic<bool>> stop = CloseMailThread;
    // The worker gets copies of the list function and the senders, so it reads no window members
    // from its own thread.
    const auto list = FMailbox.list;
    const QStringList senders = FMailAddList;
    CheckMailThread = QThread::create([this, stop, list, senders] {
        // Called on the worker thread. The bar may be touched only on the GUI thread, so the
        // update is queued; the returned flag tells the listing whether to stop.
        const TMailProgress progress = [this, stop](int total, int position) {
            QMetaObject::invokeMethod(
                this, [this, total, position] { listingProgress(total, position); },
                Qt::QueuedConnection);
            return stop->load();
        };
        QString status;
        QList<TEDSMailMessage> messages = list(senders, progress, &status);
        QMetaObject::invokeMethod(
            this,
            [this, stop, messages = std::move(messages), status]() mutable {
                // This runs on the GUI thread. Posting it was the worker's last act, so the wait
                // is short; the thread object must have finished before it is deleted.
                if (CheckMailThread) {
                    CheckMailThread->wait();
                    delete CheckMailThread;
                    CheckMailThread = nullptr;
                }
                // Take-over: a stopped listing's result is thrown away.
                if (stop->load())
                    messages.clear();
                listingFinished(std::move(messages), status);
            },
            Qt::QueuedConnection);
    });
    CheckMailThread->start();
}

// A total of 0 hides the bar. Position 1 sets the scale for the calls that follow: with a total of
// 40 the maximum becomes 40, and position 10 then fills a quarter of the bar.
void TfrmImportManager::listingProgress(int total, int position)
{
    if (total == 0) {
        pbProgress->setVisible(false);
        pbProgress->setFormat({});
    } else if (position == 1) {
        pbProgress->setMaximum(total);
        pbProgress->setValue(1);
    } else {
        pbProgress->setValue(position);
    }
}

// The text goes into the page as HTML, so the caller escapes anything that came from the server.
void TfrmImportManager::showStatusPage(const QString& text)
{
    FhtmProducer.Open();
    FhtmProducer.BeginSection(false);
    FhtmProducer.OpenTable({100}, true);
    FhtmProducer.InsHeader(1, PickLangText(u"Подключение к почтовому серверу|Підключення до "
                                           u"поштового серверу"));
    FhtmProducer.InsRow({text}, false);
    FhtmProducer.EndSection();
    FhtmProducer.add(u"</body></html>"_s);
    showHtml(FhtmProducer.text());
}

void TfrmImportManager::listingFinished(QList<TEDSMailMessage> messages, QString status)
{
    pbProgress->setVisible(false);
    pbProgress->setFormat({});
    showHtml({});
    if (messages.isEmpty()) {
        // Escaping comes first, or it would also escape the break tags added after it. The
        // two-character line end is replaced before the single one, so each such pair gives one
        // break and leaves no stray carriage return.
        const QString text =
            FReadThruePop3 && !status.isEmpty()
                ? status.toHtmlEscaped().replace(u"\r\n"_s, u"<br>"_s).replace(u'\n', u"<br>"_s)
                : PickLangText(u"Новые сообщения от отправителей отсутствуют|Нові повідомлення "
                               u"від відправників відсутні");
        showStatusPage(text);
        return;
    }
    // One group per sender; groups and their messages newest first.
    QMap<QString, QTreeWidgetItem*> groups;
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        auto node = std::make_unique<TMessageNode>();
        node->message = std::move(messages[i]);
        const TEDSMailMessage& message = node->message;
        // The reference points into the map: a new sender gets a null entry, which the assignment
        // below fills in place.
        QTreeWidgetItem*& group = groups[message.FFromName];
        if (!group) {
            group = new QTreeWidgetItem(tlMessages, {message.FFromName});
            group->setFlags(Qt::ItemIsEnabled);
            // The new entry is already counted, so size 1 means the first group; later groups
            // leave the label as it is.
            lbMailTo->setText(groups.size() == 1 ? u"Кому : "_s + message.FMailTo
                                                 : lbMailTo->text());
        }
        // The heading carries the greatest date among its messages, so the sort on column 2 orders
        // groups as well as messages. Dates are compared as text, so the order relies on strings
        // that sort as time does.
        if (group->text(2) < message.FDateTimeStr)
            group->setText(2, message.FDateTimeStr);
        auto* item =
            new QTreeWidgetItem(group, {message.FFromName, message.FSubject, message.FDateTimeStr});
        // The pointer is taken before the node moves into FMessages. It stays valid when the
        // vector grows, since only the unique_ptr moves and not the node.
        item->setData(0, NodeRole, QVariant::fromValue(static_cast<void*>(node.get())));
        FMessages.push_back(std::move(node));
    }
    tlMessages->sortItems(2, Qt::DescendingOrder);
    tlMessages->expandAll();
    // The list is not empty here and each group is created together with a message, so the first
    // group and its first child exist.
    tlMessages->setCurrentItem(tlMessages->topLevelItem(0)->child(0));
}

TfrmImportManager::TMessageNode* TfrmImportManager::focusedMessage() const
{
    const QTreeWidgetItem* item = tlMessages->currentItem();
    // The tree keeps its current item while another page of the stack is shown; without this test
    // a hidden message would count as focused.
    if (FListStack->currentWidget() != tlMessages || !item)
        return nullptr;
    return static_cast<TMessageNode*>(item->data(0, NodeRole).value<void*>());
}

void TfrmImportManager::messageFocusChanged()
{
    const TMessageNode* node = focusedMessage();
    // On a heading the labels and the view keep what they showed before.
    if (!node)
        return;
    lbMailTo->setText(u"Кому : "_s + node->message.FMailTo);
    lbAttach->setText(node->message.FAttachment.isEmpty()
                          ? QString()
                          : PickLangText(u"Приложение : |Додаток : ") + node->message.FAttachment);
    showHtml({});
    if (node->opened)
        showHtml(node->message.FReadError ? QString::fromUtf8(node->message.FStream)
                                          : node->message.FLoadMessage);
    showAcceptButton();
}

void TfrmImportManager::showAcceptButton()
{
    const TMessageNode* node = focusedMessage();
    btnAcceptReply->setVisible(node && !node->heldBack.isEmpty());
}

void TfrmImportManager::btnAcceptReplyClick()
{
    TMessageNode* node = focusedMessage();
    if (!node || node->heldBack.isEmpty() || !FDatabase)
        return;
    const QString question =
        node->signatureText + u"\n\n"_s +
        PickLangText(u"Сохранить этот ответ в архиве как полученный от таможни, хотя его подпись "
                     u"не подтверждена?|Зберегти цю відповідь в архіві як отриману від митниці, "
                     u"хоча її підпис не підтверджено?");
    if (ShowMessageDlg(question, PickLangText(u"Предупреждение|Попередження"), 0, false,
                       MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    // Reached only on Yes; any other answer keeps the records and the button. Clearing the list
    // afterwards keeps a second click from storing the same records again.
    for (const TMailFileRecord& record : std::as_const(node->heldBack))
        StoreMailFile(*FDatabase, record);
    node->heldBack.clear();
    showAcceptButton();
}

QList<TfrmImportManager::TMessageNode*> TfrmImportManager::chosenMessages() const
{
    QList<TMessageNode*> nodes;
    // The focused message leads even if it is not selected. With B focused and A, B and C
    // selected, B comes first and is not repeated.
    if (TMessageNode* focused = focusedMessage())
        nodes << focused;
    for (const QTreeWidgetItem* item : tlMessages->selectedItems()) {
        auto* node = static_cast<TMessageNode*>(item->data(0, NodeRole).value<void*>());
        if (node && !nodes.contains(node))
            nodes << node;
    }
    return nodes;
}

void TfrmImportManager::openMessages(const QList<TMessageNode*>& nodes)
{
    // Messages already read without error are not fetched or processed again; the call at the end
    // just shows the focused one.
    QList<TMessageNode*> wanted;
    for (TMessageNode* node : nodes)
        if (!node->opened || node->message.FReadError)
            wanted << node;
    // Fetching waits on the server: beside the window; Cancel stops the connection. Every
    // file of the batch is on disk before it returns, so before a message can be removed.
    QTemporaryDir folder;
    // Each message gets a numbered subfolder, so equal attachment names in two messages cannot
    // collide. An empty path marks a folder that could not be made. The temporary folder vanishes
    // when this method returns, so the files must be processed before that.
    QList<TMessageFetch> fetches;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        const QString path = folder.filePath(QString::number(i));
        fetches.append({wanted[i]->message.FMessageID,
                        folder.isValid() && QDir().mkdir(path) ? path : QString(),
                        {},
                        {}});
    }
    QList<TMessageFetch> ready;
    for (const TMessageFetch& fetch : std::as_const(fetches))
        if (!fetch.folder.isEmpty())
            ready << fetch;
    if (!ready.isEmpty()) {
        const auto fetch = FMailbox.fetch;
        RunWithProgress(
            this,
            ready.size() == 1
                ? PickLangText(u"Получение сообщения…|Отримання повідомлення…")
                : PickLangText(u"Получение сообщений (%1)…|Отримання повідомлень (%1)…")
                      .arg(ready.size()),
            [&](const std::shared_ptr<std::atomic<bool>>&) { fetch(ready); }, FMailbox.cancel);
    }
    // ready keeps the order of fetches but lacks the entries without a folder, so it needs its own
    // index. If the second of three folders failed, messages 0 and 2 take ready[0] and ready[1],
    // while message 1 keeps its empty entry and ends up with the error text.
    qsizetype next = 0;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        const bool fetched = !fetches[i].folder.isEmpty() && next < ready.size();
        const TMessageFetch result = fetched ? ready[next++] : fetches[i];
        showFetched(*wanted[i], result.files, result.bodyText);
    }
    messageFocusChanged();
}

void TfrmImportManager::showFetched(TMessageNode& node, const QStringList& files,
                                    const QString& body)
{
    TEDSMailMessage& message = node.message;
    // Clears what a failed earlier attempt left, so a retry starts afresh.
    message.FReadError = false;
    message.FStream.clear();
    if (!files.isEmpty()) {
        QStringList names;
        for (const QString& file : files)
            names << QFileInfo(file).fileName();
        message.FAttachment = names.join(u',');
        const TArchiveReceived archive = FDatabase ? ArchiveInto(*FDatabase) : TArchiveReceived();
        node.heldBack.clear();
        node.signatureText.clear();
        for (const QString& file : files) {
            int count = 0;
            TReplyFacts facts;
            const QString error = ProcessReplyFile(archive, file, &message, FhtmProducer, true,
                                                   false, &count, &facts, {FSigning});
            // Checked before the error, so a held-back reply is kept even when its file also
            // reports one. The signature texts gather one per line for the question in
            // btnAcceptReplyClick.
            if (facts.heldBack) {
                node.heldBack << *facts.heldBack;
                node.signatureText += facts.signature.text() + u'\n';
            }
            if (!error.isEmpty()) {
                // One failed file marks the whole message, and later good files do not lift the
                // mark. The remaining files are still processed, and the next opening fetches the
                // message again.
                message.FReadError = true;
                continue;
            }
            message.FLoadMessage = FhtmProducer.text();
            if (count == 0)
                queueHandled(message, QFileInfo(file).fileName());
        }
    } else {
        const QString error =
            body.isEmpty() ? PickLangText(u" Ошибка получения содержимого сообщения| Помилка "
                                          u"отримання вмісту повідомлення")
                           : body;
        // With no files the message's own body stands in for the error text. It is escaped because
        // messageFocusChanged shows FStream as HTML.
        message.FStream = error.toHtmlEscaped().toUtf8();
        message.FReadError = true;
    }
    // Set after a failure too, so that the view shows the error; openMessages relies on FReadError
    // to retry.
    node.opened = true;
}

void TfrmImportManager::queueHandled(const TEDSMailMessage& message, const QString& fileName)
{
    // Entries are keyed by message ID, so all files of one message share an entry: a.xml and then
    // b.xml give "a.xml,b.xml,". Opening the message again does not add a name twice, whatever its
    // letter case.
    TBackMessage& back = FRemoveMsgList[message.FMessageID];
    if (back.FMailTo.isEmpty())
        back.FMailTo = message.FFromAddr;
    if (!back.FBody.contains(fileName, Qt::CaseInsensitive))
        back.FBody += fileName + u","_s;
}

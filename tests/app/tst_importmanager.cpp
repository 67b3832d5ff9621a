/*
 * Drives the reply import manager through its real window: tests start the program, press the
 * ribbon button and act with clicks and keys, then check the window's widgets, the archive table
 * or the saved settings. Tests that need mail install a scripted mailbox before the window opens;
 * its callbacks hand out prepared messages and note in a shared log what they were asked to do.
 * The window's steps run inside withManager, which closes the window again, so whatever a test
 * checks later is copied to local variables first.
 */
#include "base/xmlinifile.h"
#include "mail/frmimportmanager.h"
#include "mail/importmailbox.h"
#include "mail/mailarchive.h"
#include "packages/imfxzip.h"
#include "programfixture.h"
#include "settings/mailparams.h"
#include "support/modalhelper.h"
#include "widgets/messageboxdlg.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBrowser>
#include <QThread>
#include <QTreeWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

// What the scripted mailbox was asked to do; the listing runs on the worker thread.
struct TMailboxLog
{
    // Guards removed and notices, which the mailbox callbacks change. The counters and the flag
    // are atomic instead, so a test can poll them without taking the lock.
    QMutex lock;
    // Counts messages, while batches counts calls: two messages fetched in one call give fetches 2
    // and batches 1.
    std::atomic<int> fetches = 0;
    std::atomic<int> batches = 0;
    // Set only by the listing that escapeDuringTheListingThrowsItsResultAway supplies; the plain
    // scripted listing leaves it false.
    std::atomic<bool> listing = false;
    QStringList removed;
    QList<QPair<QString, QString>> notices; // body, recipient
};

// Only the id differs between two messages made here. Sender, recipient and time are the same, so
// a test that depends on grouping or order has to overwrite the name or the time itself.
TEDSMailMessage CustomsMessage(const QString& id)
{
    TEDSMailMessage message;
    message.FFromName = u"Customs"_s;
    message.FFromAddr = u"noreply@customs.gov.ua"_s;
    message.FMailTo = u"broker@example.org"_s;
    message.FSubject = u"EUR.1"_s;
    message.FDateTimeStr = u"2024.01.31 14:05"_s;
    message.FMessageID = id;
    return message;
}

// Packs the response as r.xml beside a doclist.xml that names it. The chain stops at the first
// step that fails, so true means the archive was also closed. An empty response still gives a
// listed but empty r.xml, which closingSendsNoticesAndRemovesAsTheSettingsSay uses for an
// attachment that shows no document.
bool WriteReply(const QString& file, const QByteArray& response)
{
    TZipWriter zip;
    return zip.create(file) &&
           zip.add(u"doclist.xml"_s, "<?xml version=\"1.0\"?><cor><Document><DocCode>61</DocCode>"
                                     "<FileName>r.xml</FileName></Document></cor>") &&
           zip.add(u"r.xml"_s, response) && zip.close();
}

// Restores the mail parameters a test changed.
class MailParamsGuard
{
public:
    MailParamsGuard() : FSaved(MailParams()) {}
    // Runs on leaving the scope, so the parameters come back even when a failed check returns from
    // the test early.
    ~MailParamsGuard() { MailParams() = FSaved; }

private:
    TMailParams FSaved;
};

} // namespace

// The reply import manager opened from the register's ribbon, driven as a user does.
class TestImportManager : public QObject
{
    Q_OBJECT

private:
    TStartedProgram program;
    // Set anew by init for each test and of use only until cleanup stops the program that owns it.
    TMainFrm* frm = nullptr;

    // Reads the page from a dynamic property of the viewer instead of its rendered text. While
    // that property is not set the result is an empty string, which inboxShowsTheMailboxStatus
    // waits on.
    static QString html(TfrmImportManager* window)
    {
        return window->findChild<QTextBrowser*>(u"htmlViewer"_s)->property("plemoHtml").toString();
    }

    // Folders are numbered from 1 and hang under the tree's single root used here, so folder 1 is
    // child 0 and folder 4 is child 3. The click goes to the viewport, since the item's rectangle
    // is in viewport coordinates.
    static void clickFolder(TfrmImportManager* window, int folder)
    {
        auto* tree = window->findChild<QTreeWidget*>(u"tlFolders"_s);
        QTreeWidgetItem* item = tree->topLevelItem(0)->child(folder - 1);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualItemRect(item).center());
    }

    // Opens the manager with the ribbon button and runs the steps in it; false when it did
    // not open or stayed open.
    bool withManager(const std::function<void(TfrmImportManager*)>& steps)
    {
        bool shown = false;
        // Set up before the button is pressed, because the press returns only after the modal
        // window has closed. A failed check in steps returns from that lambda alone: close still
        // runs, and the calling test goes on to its own checks after withManager.
        WhenModalShown<TfrmImportManager>([&](TfrmImportManager* window) {
            shown = true;
            steps(window);
            window->close();
        });
        ClickRibbonButton(frm, u"btnMailList"_s);
        // shown stays false when the window never appeared, and a modal widget that is still
        // active means it did not close; either one fails the caller's QVERIFY.
        return shown && !QApplication::activeModalWidget();
    }

    // A mailbox holding the messages, each with the attachment the factory writes.
    static TImportMailbox scripted(const std::shared_ptr<TMailboxLog>& log,
                                   const QList<TEDSMailMessage>& messages,
                                   const std::function<QStringList(const QString&)>& attachments)
    {
        // The callbacks hold the log by shared pointer and the messages by value, so they stay
        // valid on another thread whatever happens to the test's own variables.
        TImportMailbox mailbox;
        // Ignores its arguments: it reports no progress, sets no error and cannot be stopped. The
        // test of Escape replaces this callback for that reason.
        mailbox.list = [messages](const QStringList&, const TMailProgress&, QString*) {
            return messages;
        };
        // The caller has already chosen fetch.folder; the factory writes into it and returns the
        // file paths. An empty list stands for a message without attachments, and also for a reply
        // archive that could not be written.
        mailbox.fetch = [log, attachments](QList<TMessageFetch>& fetches) {
            ++log->batches;
            for (TMessageFetch& fetch : fetches) {
                ++log->fetches;
                fetch.files = attachments(fetch.folder);
            }
        };
        mailbox.remove = [log](const QStringList& ids) {
            QMutexLocker locked(&log->lock);
            log->removed << ids;
        };
        mailbox.notify = [log](const QString& body, const QString& recipient) {
            QMutexLocker locked(&log->lock);
            log->notices.append({body, recipient});
        };
        return mailbox;
    }

    static QTreeWidget* messageTree(TfrmImportManager* window)
    {
        return window->findChild<QTreeWidget*>(u"tlMessages"_s);
    }

    // Counts in the database and not in the grid, so it proves what was stored. In these tests dir
    // 0 holds sent records and dir 1 received ones.
    static qint64 archived(int dir)
    {
        return TStartedProgram::count(u"SELECT COUNT(*) FROM mail_files WHERE dir = ?"_s, {dir});
    }

private Q_SLOTS:
    // The program starts anew for each test, so counts such as archived(1) being 0 don't depend on
    // which tests ran before.
    void init()
    {
        QVERIFY(program.start());
        frm = program.frm;
    }

    void cleanup() { program.stop(); }

    void inboxShowsTheMailboxStatus()
    {
        // Copied out of the window because the checks on the text come after it has closed. No
        // scripted mailbox is installed here, so the message about the missing server comes from
        // the program's own listing.
        QString page;
        QVERIFY(withManager([&](TfrmImportManager* window) {
            QCOMPARE(window->windowTitle(), u"Отримання електронних повідомлень"_s);
            QTRY_VERIFY(!html(window).isEmpty());
            page = html(window);
        }));
        QVERIFY2(page.contains(u"Підключення до поштового серверу"_s), qPrintable(page));
        // No incoming server is set in a fresh program folder: the listing says so.
        QVERIFY2(page.contains(u"Не вказано сервер вхідної пошти"_s), qPrintable(page));
    }

    void sentRecordShownAndRemovedWithCtrlDelete()
    {
        TDbDatabase* db = dmRemote().GetDatabase(CertDataAlias);
        QVERIFY(db);
        // One record goes to each direction with the same corId, time and file name. Removing the
        // sent one must therefore tell them apart by more than these values, and the received one
        // has to survive.
        for (int dir : {0, 1}) {
            TMailFileRecord record;
            record.dir = dir;
            record.corId = 15;
            record.fileTime = QDateTime(QDate(2024, 1, 31), QTime(14, 5, 8));
            record.fileName = u"20240131_15.imfx"_s;
            record.description = dir == 0 ? u"eur1@customs.gov.ua"_s : u"noreply@customs.gov.ua"_s;
            record.attach = "PK";
            QCOMPARE(StoreMailFile(*db, record), TMailArchiveResult::Stored);
        }
        QVERIFY(withManager([&](TfrmImportManager* window) {
            clickFolder(window, TfrmImportManager::SentFolder);
            auto* grid = window->findChild<QTableWidget*>(u"gridArchive"_s);
            QTRY_VERIFY(grid->isVisible());
            QCOMPARE(grid->rowCount(), 1);
            QCOMPARE(grid->item(0, 0)->text(), u"eur1@customs.gov.ua"_s);
            QCOMPARE(grid->item(0, 1)->text(), u"20240131_15.imfx"_s);
            QCOMPARE(window->findChild<QLabel*>(u"lbMailTo"_s)->text(),
                     u"Кому : eur1@customs.gov.ua"_s);
            grid->setFocus();
            // The row count is read straight after the key press, with no wait and no message box
            // answered, so the removal has to be finished by the time keyClick returns.
            QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
            QCOMPARE(grid->rowCount(), 0);
        }));
        QCOMPARE(archived(0), 0);
        QCOMPARE(archived(1), 1);
    }

    void replyFileFromDiskIsShownNotArchived()
    {
        const QString file = program.path() + u"/reply.zip"_s;
        {
            // The inner block destroys the writer before the window opens the file.
            TZipWriter zip;
            QVERIFY(zip.create(file));
            QVERIFY(zip.add(u"doclist.xml"_s,
                            "<?xml version=\"1.0\"?><cor><Document><DocCode>61</DocCode>"
                            "<FileName>r.xml</FileName></Document></cor>"));
            QVERIFY(zip.add(u"r.xml"_s, "<?xml version=\"1.0\"?><EdAction><ActionCode>3"
                                        "</ActionCode><MessageID>20240131140509-000015"
                                        "</MessageID></EdAction>"));
            QVERIFY(zip.close());
        }
        QString page;
        QVERIFY(withManager([&](TfrmImportManager* window) {
            clickFolder(window, TfrmImportManager::FileFolder);
            auto* edit = window->findChild<QLineEdit*>(u"edFileName"_s);
            auto* load = window->findChild<QPushButton*>(u"btnLoad"_s);
            QTRY_VERIFY(edit->isVisible());
            // Loading is possible only once a name is typed: the button is disabled with the field
            // still empty and enabled after the path has been entered.
            QVERIFY(!load->isEnabled());
            QTest::keyClicks(edit, QDir::toNativeSeparators(file));
            QVERIFY(load->isEnabled());
            QTest::mouseClick(load, Qt::LeftButton);
            // Taken without waiting, so the test requires the click on the button to load and show
            // the reply before it returns.
            page = html(window);
        }));
        QVERIFY2(page.contains(u"Документ оформлено"_s), qPrintable(page));
        QVERIFY2(page.contains(u"20240131140509-000015"_s), qPrintable(page));
        // Loading from disk only shows the reply: the user's file stays where it was, and nothing
        // is added to the received records.
        QVERIFY(QFileInfo::exists(file));
        QCOMPARE(archived(1), 0);
    }

    // An archived file whose name starts with ":" is opened as the file it is, not taken for
    // one of the program's resources.
    void archivedFileNamedWithAColonIsShown()
    {
        const QString zipFile = program.path() + u"/colon.zip"_s;
        {
            TZipWriter zip;
            QVERIFY(zip.create(zipFile));
            QVERIFY(zip.add(u"doclist.xml"_s,
                            "<?xml version=\"1.0\"?><cor><Document><DocCode>61</DocCode>"
                            "<FileName>r.xml</FileName></Document></cor>"));
            QVERIFY(zip.add(u"r.xml"_s, "<?xml version=\"1.0\"?><EdAction><ActionCode>4"
                                        "</ActionCode><MessageID>20240131140509-000016"
                                        "</MessageID></EdAction>"));
            QVERIFY(zip.close());
        }
        QFile zipped(zipFile);
        QVERIFY(zipped.open(QIODevice::ReadOnly));
        TDbDatabase* db = dmRemote().GetDatabase(CertDataAlias);
        QVERIFY(db);
        TMailFileRecord record;
        record.dir = TMailFileRecord::Received;
        record.corId = 16;
        record.fileTime = QDateTime(QDate(2024, 1, 31), QTime(14, 6));
        // Qt takes a path that begins with ":" for a resource, so this name would not be found on
        // disk if it were opened bare, without a folder in front.
        record.fileName = u":reply.imfx"_s;
        record.description = u"noreply@customs.gov.ua"_s;
        // The archive is stored as bytes in the record, so opening it later doesn't depend on
        // colon.zip. No signature state is set on the record, which is why the grid first says
        // that none was kept.
        record.attach = zipped.readAll();
        QCOMPARE(StoreMailFile(*db, record), TMailArchiveResult::Stored);
        QString page;
        QVERIFY(withManager([&](TfrmImportManager* window) {
            clickFolder(window, TfrmImportManager::ReceivedFolder);
            auto* grid = window->findChild<QTableWidget*>(u"gridArchive"_s);
            QTRY_VERIFY(grid->isVisible());
            QCOMPARE(grid->rowCount(), 1);
            // The rectangle is taken before the record is opened and serves both the click and the
            // double click, which must land on the same cell.
            const QRect cell = grid->visualItemRect(grid->item(0, 1));
            QCOMPARE(grid->item(0, 3)->text(), u"Стан підпису не збережено"_s);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            QTRY_VERIFY(html(window).contains(u"Відмова в оформленні"_s));
            page = html(window);
            // Filed before the state was kept: the one found on opening is kept from now on.
            QCOMPARE(grid->item(0, 3)->text(), u"Не підписано: doclist.xml, r.xml"_s);
        }));
        QVERIFY2(page.contains(u"20240131140509-000016"_s), qPrintable(page));
        // The grid's new text alone could be a change on screen only; this count shows that the
        // state was also written to the record.
        QCOMPARE(TStartedProgram::count(
                     u"SELECT COUNT(*) FROM mail_files WHERE dir = 1 AND signstate = ?"_s,
                     {int(TMailFileRecord::SignMissing)}),
                 1);
    }

    void theFocusedFolderIsWhereTheNextOpeningStarts()
    {
        QVERIFY(withManager([&](TfrmImportManager* window) {
            clickFolder(window, TfrmImportManager::FileFolder);
            QTRY_VERIFY(window->findChild<QLineEdit*>(u"edFileName"_s)->isVisible());
        }));
        // Read after the window has closed. The file folder was the one clicked, and its number is
        // kept as the text "4".
        QCOMPARE(ReadPrivateSetting(u"importmanager"_s, u"StateIndex"_s), u"4"_s);
        QCOMPARE(ReadPrivateSetting(u"importmanager"_s, u"ImportDir"_s).isEmpty(), false);
        // No folder is clicked this time, so the file name field can appear only because the
        // window started from the saved folder.
        QVERIFY(withManager([&](TfrmImportManager* window) {
            QTRY_VERIFY(window->findChild<QLineEdit*>(u"edFileName"_s)->isVisible());
            QVERIFY(!window->findChild<QTableWidget*>(u"gridArchive"_s)->isVisible());
        }));
    }

    void messagesGroupedBySenderNewestFirstAndDeletedFromTheMailbox()
    {
        auto log = std::make_shared<TMailboxLog>();
        // The messages are listed as older, newest, middle, so neither the listing order nor its
        // reverse gives the expected result. All three share one address and only the newest has
        // another sender name, so two top-level items prove that grouping goes by name.
        TEDSMailMessage older = CustomsMessage(u"a"_s);
        older.FDateTimeStr = u"2024.01.30 09:00"_s;
        TEDSMailMessage newest = CustomsMessage(u"b"_s);
        newest.FFromName = u"Kyiv customs"_s;
        newest.FDateTimeStr = u"2024.02.01 10:00"_s;
        TEDSMailMessage middle = CustomsMessage(u"c"_s);
        middle.FDateTimeStr = u"2024.01.31 12:00"_s;
        SetNextImportMailbox(
            scripted(log, {older, newest, middle}, [](const QString&) { return QStringList(); }));
        QVERIFY(withManager([&](TfrmImportManager* window) {
            QTreeWidget* tree = messageTree(window);
            QTRY_COMPARE(tree->topLevelItemCount(), 2);
            QCOMPARE(tree->topLevelItem(0)->text(0), u"Kyiv customs"_s);
            QTreeWidgetItem* customs = tree->topLevelItem(1);
            QCOMPARE(customs->text(0), u"Customs"_s);
            QCOMPARE(customs->childCount(), 2);
            QCOMPARE(customs->child(0)->text(2), u"2024.01.31 12:00"_s);
            QCOMPARE(customs->child(1)->text(2), u"2024.01.30 09:00"_s);
            QCOMPARE(tree->currentItem()->text(2), u"2024.02.01 10:00"_s);
            // Removes "b", the only message of its group, so the group goes too and one top-level
            // item is left. The customs pointer still refers to the remaining group.
            window->findChild<QAction*>(u"DeleteMessageAction"_s)->trigger();
            QCOMPARE(tree->topLevelItemCount(), 1);
            // Child 1 is "a" from 30 January, below "c" from 31 January. Deleting it leaves "c" in
            // the group, and the mailbox was asked for "b" first and then "a".
            tree->setCurrentItem(customs->child(1));
            window->findChild<QAction*>(u"DeleteMessageAction"_s)->trigger();
            QCOMPARE(customs->childCount(), 1);
        }));
        QCOMPARE(log->removed, (QStringList{u"b"_s, u"a"_s}));
        // Deleting a message must not download it first.
        QCOMPARE(log->fetches.load(), 0);
    }

    void messageWithoutAttachmentsIsFetchedAgain()
    {
        auto log = std::make_shared<TMailboxLog>();
        SetNextImportMailbox(
            scripted(log, {CustomsMessage(u"m1"_s)}, [](const QString&) { return QStringList(); }));
        QString firstPage;
        QVERIFY(withManager([&](TfrmImportManager* window) {
            QTreeWidget* tree = messageTree(window);
            QTRY_COMPARE(tree->topLevelItemCount(), 1);
            QCOMPARE(tree->topLevelItem(0)->text(0), u"Customs"_s);
            QCOMPARE(window->findChild<QLabel*>(u"lbMailTo"_s)->text(),
                     u"Кому : broker@example.org"_s);
            tree->setFocus();
            QTest::keyClick(tree, Qt::Key_Return);
            QCOMPARE(log->fetches.load(), 1);
            firstPage = html(window);
            // An empty result is not remembered: the second Return on the same message asks the
            // mailbox again, and the count goes from 1 to 2. A message whose attachment did arrive
            // behaves differently, as messagesChosenTogetherAreFetchedInOneBatch shows.
            QTest::keyClick(tree, Qt::Key_Return);
            QCOMPARE(log->fetches.load(), 2);
        }));
        QVERIFY2(firstPage.contains(u"Помилка отримання вмісту повідомлення"_s),
                 qPrintable(firstPage));
    }

    // Messages chosen together are fetched in one batch, each into a folder of its own; each
    // is then shown when focused without being fetched again.
    void messagesChosenTogetherAreFetchedInOneBatch()
    {
        auto log = std::make_shared<TMailboxLog>();
        TEDSMailMessage first = CustomsMessage(u"m1"_s);
        first.FDateTimeStr = u"2024.01.31 14:05"_s;
        TEDSMailMessage second = CustomsMessage(u"m2"_s);
        second.FDateTimeStr = u"2024.01.31 12:00"_s;
        auto folders = std::make_shared<QStringList>();
        SetNextImportMailbox(scripted(log, {first, second}, [folders](const QString& folder) {
            folders->append(folder);
            const QString file = folder + u"/reply.zip"_s;
            // The number depends on which folder is filled first, not on the message: the first
            // folder gets 000015 and the next one 000016. That makes the two replies
            // distinguishable on the pages.
            const QByteArray id = folders->size() == 1 ? "000015" : "000016";
            return WriteReply(file, "<EdAction><ActionCode>3</ActionCode><MessageID>"
                                    "20240131140509-" +
                                        id + "</MessageID></EdAction>")
                       ? QStringList{file}
                       : QStringList();
        }));
        QString firstPage;
        QString secondPage;
        QVERIFY(withManager([&](TfrmImportManager* window) {
            QTreeWidget* tree = messageTree(window);
            QTRY_COMPARE(tree->topLevelItemCount(), 1);
            QCOMPARE(tree->currentItem()->text(2), u"2024.01.31 14:05"_s);
            tree->setFocus();
            // The newest message is current after the listing, so Shift and Down extend the
            // selection from it to the second one, and a single Return then acts on both.
            QTest::keyClick(tree, Qt::Key_Down, Qt::ShiftModifier);
            QCOMPARE(tree->selectedItems().size(), 2);
            QTest::keyClick(tree, Qt::Key_Return);
            QTRY_COMPARE(log->fetches.load(), 2);
            QCOMPARE(log->batches.load(), 1);
            secondPage = html(window);
            // Moves the focus back to the first message without Return. Its page must come from
            // the batch already fetched, so the count stays at 2.
            QTest::keyClick(tree, Qt::Key_Up);
            firstPage = html(window);
            QCOMPARE(log->fetches.load(), 2);
        }));
        QCOMPARE(folders->size(), 2);
        QVERIFY(folders->at(0) != folders->at(1));
        // Each message shows its own reply: one the first, the other the second.
        const bool firstIs15 = firstPage.contains(u"20240131140509-000015"_s);
        QVERIFY2(
            firstPage.contains(firstIs15 ? u"20240131140509-000015"_s : u"20240131140509-000016"_s),
            qPrintable(firstPage));
        QVERIFY2(secondPage.contains(firstIs15 ? u"20240131140509-000016"_s
                                               : u"20240131140509-000015"_s),
                 qPrintable(secondPage));
        QVERIFY2(secondPage.contains(u"Документ оформлено"_s), qPrintable(secondPage));
    }

    // A handled message is told and removed at closing only as the settings ask, and only
    // when its attachment showed no document.
    void closingSendsNoticesAndRemovesAsTheSettingsSay()
    {
        struct Case
        {
            const char* name;
            bool useMail, notify, remove, documentShown;
            bool noticeSent, removed;
        };
        // The last two values are the expected outcome. In "mail off" both wishes are set yet
        // nothing happens, as UseMail overrides them; in the last row both are set with mail on,
        // but the shown document keeps the message out of the queue.
        const Case cases[] = {
            {"mail off", false, true, true, false, false, false},
            {"notice only", true, true, false, false, true, false},
            {"removal only", true, false, true, false, false, true},
            {"both", true, true, true, false, true, true},
            {"a shown response is not queued", true, true, true, true, false, false},
        };
        for (const Case& c : cases) {
            // Made anew in each round, so one case's settings are undone before the next case sets
            // its own.
            const MailParamsGuard params;
            MailParams().UseMail = c.useMail;
            MailParams().NotifyOnSuccess = c.notify;
            MailParams().RemoveOnSuccess = c.remove;
            auto log = std::make_shared<TMailboxLog>();
            const QByteArray response =
                c.documentShown ? QByteArray("<EdAction><ActionCode>1</ActionCode></EdAction>")
                                : QByteArray();
            SetNextImportMailbox(
                scripted(log, {CustomsMessage(u"m7"_s)}, [response](const QString& folder) {
                    const QString file = folder + u"/reply.zip"_s;
                    return WriteReply(file, response) ? QStringList{file} : QStringList();
                }));
            QVERIFY2(withManager([&](TfrmImportManager* window) {
                         QTreeWidget* tree = messageTree(window);
                         QTRY_COMPARE(tree->topLevelItemCount(), 1);
                         tree->setFocus();
                         QTest::keyClick(tree, Qt::Key_Return);
                         // Checked in the "mail off" case as well: the setting stops the notice
                         // and the removal, not the reading of the message.
                         QCOMPARE(log->fetches.load(), 1);
                     }),
                     c.name);
            // The window has closed by now, which is the moment when notices and removals are due.
            // The lock is held until the round ends, as both lists are compared below.
            QMutexLocker locked(&log->lock);
            // The notice names the attachment without its folder and goes to the address the
            // message came from, not to the one it was sent to.
            const QList<QPair<QString, QString>> notices =
                c.noticeSent
                    ? QList<QPair<QString, QString>>{{u"Повідомлення з вкладенням<br>reply.zip"
                                                      u"<br>отримано та оброблено."_s,
                                                      u"noreply@customs.gov.ua"_s}}
                    : QList<QPair<QString, QString>>{};
            QVERIFY2(log->notices == notices, c.name);
            QVERIFY2(log->removed == (c.removed ? QStringList{u"m7"_s} : QStringList{}), c.name);
        }
    }

    // An unsigned reply accepted in the window is filed with its state, and the received
    // folder's list says it is not signed without opening the record.
    void acceptedUnsignedReplyShowsItsStateInTheArchive()
    {
        auto log = std::make_shared<TMailboxLog>();
        SetNextImportMailbox(scripted(log, {CustomsMessage(u"m9"_s)}, [](const QString& folder) {
            const QString file = folder + u"/reply.zip"_s;
            return WriteReply(file, "<EdAction><ActionCode>1</ActionCode><MessageID>"
                                    "20240131140509-000015</MessageID></EdAction>")
                       ? QStringList{file}
                       : QStringList();
        }));
        QString state;
        QVERIFY(withManager([&](TfrmImportManager* window) {
            QTreeWidget* tree = messageTree(window);
            QTRY_COMPARE(tree->topLevelItemCount(), 1);
            tree->setFocus();
            QTest::keyClick(tree, Qt::Key_Return);
            auto* accept = window->findChild<QPushButton*>(u"btnAcceptReply"_s);
            QTRY_VERIFY(accept->isVisible());
            // Showing the reply has not filed it; the record may appear only after the user
            // accepts it.
            QCOMPARE(archived(1), 0);
            // Set up before the click on the accept button, because the message box is modal and
            // would hold that click until someone answers.
            WhenModalShown<TMessageBoxDlg>(
                [](TMessageBoxDlg* box) { QTest::mouseClick(box->btn1, Qt::LeftButton); });
            QTest::mouseClick(accept, Qt::LeftButton);
            QTRY_VERIFY(!accept->isVisible());
            clickFolder(window, TfrmImportManager::ReceivedFolder);
            auto* grid = window->findChild<QTableWidget*>(u"gridArchive"_s);
            QTRY_VERIFY(grid->isVisible());
            QCOMPARE(grid->rowCount(), 1);
            QCOMPARE(grid->columnCount(), 4);
            QCOMPARE(grid->horizontalHeaderItem(3)->text(), u"Підпис"_s);
            state = grid->item(0, 3)->text();
        }));
        QVERIFY2(state.startsWith(u"Не підписано: "_s), qPrintable(state));
        QVERIFY2(state.contains(u"doclist.xml"_s), qPrintable(state));
        QCOMPARE(TStartedProgram::count(
                     u"SELECT COUNT(*) FROM mail_files WHERE dir = 1 AND signstate = ?"_s,
                     {int(TMailFileRecord::SignMissing)}),
                 1);
    }

    void escapeDuringTheListingThrowsItsResultAway()
    {
        auto log = std::make_shared<TMailboxLog>();
        TImportMailbox mailbox = scripted(log, {}, [](const QString&) { return QStringList(); });
        // Replaces only the listing; the other callbacks stay as scripted made them.
        mailbox.list = [log](const QStringList&, const TMailProgress& progress, QString*) {
            log->listing = true;
            // A slow server: one message after the other until the window says stop.
            const QDeadlineTimer deadline(60000);
            for (int position = 1; !deadline.hasExpired(); ++position) {
                // A true result from progress is the window's request to stop. The call reports
                // 1000 messages in all and the current position, counted from 1.
                if (progress(1000, position))
                    break;
                QThread::msleep(5);
            }
            // Returns a message even though it was stopped, so the empty tree checked below proves
            // that the window dropped the result and not that there was nothing to show.
            return QList<TEDSMailMessage>{CustomsMessage(u"partial"_s)};
        };
        SetNextImportMailbox(mailbox);
        QVERIFY(withManager([&](TfrmImportManager* window) {
            auto* bar = window->findChild<QProgressBar*>(u"pbProgress"_s);
            // Escape is pressed only once the worker is inside the listing and the bar is visible;
            // an earlier key press would have nothing to interrupt.
            QTRY_VERIFY(log->listing.load());
            QTRY_VERIFY(bar->isVisible());
            QCOMPARE(bar->format(), u"[Esc] - зупинити отримання повідомлень"_s);
            QTest::keyClick(window, Qt::Key_Escape);
            QTRY_VERIFY(!bar->isVisible());
            QCOMPARE(messageTree(window)->topLevelItemCount(), 0);
            QVERIFY(html(window).contains(u"Нові повідомлення від відправників відсутні"_s) ||
                    html(window).contains(u"Підключення до поштового серверу"_s));
        }));
    }

    void escapeStopsButDoesNotClose()
    {
        bool stillOpen = false;
        QVERIFY(withManager([&](TfrmImportManager* window) {
            QTest::keyClick(window, Qt::Key_Escape);
            // Has to be read within the steps, since withManager closes the window itself right
            // after them.
            stillOpen = window->isVisible();
        }));
        QVERIFY(stillOpen);
    }
};

QTEST_MAIN(TestImportManager)
#include "tst_importmanager.moc"

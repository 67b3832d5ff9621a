#pragma once

#include "base/htmlproducer.h"
#include "mail/importmailbox.h"
#include "mail/mailarchive.h"
#include "mail/mailarchivelist.h"
#include "mail/mailbox.h"

#include <QDialog>
#include <QMap>
#include <QStringList>

#include <atomic>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTableWidget;
class QTextBrowser;
class QThread;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDbDatabase;
class TSigningOperations;

// A handled message, waiting for the receipt notice and the removal at closing.
struct TBackMessage
{
    // Filled from the message's FFromAddr, so it is the sender that a notice would go back to.
    QString FMailTo;
    QString FBody; // attachment file names, each followed by ","
    QString Answer() const;
};

// The reply import manager: new messages from customs in the mailbox, the archive of sent
// and received files, and reply files opened from disk, each shown as an HTML summary.
class TfrmImportManager : public QDialog
{
    Q_OBJECT
public:
    enum Folder
    {
        RootFolder = 0,
        InboxFolder = 1,
        SentFolder = 2,
        ReceivedFolder = 3,
        FileFolder = 4
    };

    // signing checks the replies' signatures; without it no reply verifies.
    TfrmImportManager(TDbDatabase* database, QWidget* parent = nullptr,
                      TSigningOperations* signing = nullptr);
    ~TfrmImportManager() override;

    // Opens the manager modally for the main window.
    static void Execute(TDbDatabase* database, QWidget* owner, TSigningOperations* signing);

    // Captions and folders, then the start folder; the opener runs it once before showing.
    void prepare();

    const QStringList& mailAddList() const { return FMailAddList; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct TMessageNode
    {
        TEDSMailMessage message;
        bool opened = false;
        // Replies not archived because their signature is not valid, and what it said.
        QList<TMailFileRecord> heldBack;
        QString signatureText;
    };

    void buildWindow();
    void loadLayout();
    void saveLayout();
    void rebuildFolders();
    int currentFolder() const;
    void tlFoldersFocusedNodeChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void showArchive(int folder);
    void archiveFocusChanged();
    void messageFocusChanged();
    void showHtml(const QString& html);
    void clearLabels();

    void checkMail();
    void startListing();
    void listingProgress(int total, int position);
    void listingFinished(QList<TEDSMailMessage> messages, QString status);
    void showStatusPage(const QString& text);
    void stopWorker();

    void OpenMessageActionExecute();
    void DeleteMessageActionExecute();
    // Opens the messages, fetching those not opened yet (or whose reading failed) in one
    // batch beside the window.
    void openMessages(const QList<TMessageNode*>& nodes);
    void showFetched(TMessageNode& node, const QStringList& files, const QString& body);
    // The selected messages, the focused one first.
    QList<TMessageNode*> chosenMessages() const;
    void openArchiveRecord();
    void queueHandled(const TEDSMailMessage& message, const QString& fileName);
    // Files the held-back replies of the focused message after the user confirmed it.
    void btnAcceptReplyClick();
    void showAcceptButton();
    void closeTimeHandling();
    void popupMenu(QWidget* list, const QPoint& pos);

    void edFileNameChanged();
    void btnBrowseClick();
    void btnLoadClick();

    TMessageNode* focusedMessage() const;
    const TMailArchiveRow* focusedRecord() const;

    TDbDatabase* FDatabase;
    TSigningOperations* FSigning;
    TImportMailbox FMailbox;
    QStringList FMailAddList;
    bool FReadThruePop3 = true;
    bool FInLoadProgress = false;
    // Stop flag of the latest listing, shared with its worker. Each listing gets a new one, so an
    // earlier listing keeps its own stopped state.
    std::shared_ptr<std::atomic<bool>> CloseMailThread;
    // Non-null from the start of a listing until its result arrives or stopWorker has joined it.
    // checkMail uses it to refuse a second listing.
    QThread* CheckMailThread = nullptr;
    // Owns the nodes. Clear the tree before this vector, or items would hold dangling pointers.
    std::vector<std::unique_ptr<TMessageNode>> FMessages;
    // Keyed by message ID, so several files of one message share an entry.
    QMap<QString, TBackMessage> FRemoveMsgList;
    QString FMessageStrings[5];
    THtmlProducer FhtmProducer;
    int InitNodeIndex = -1;
    QString InitialFileDir;
    int FLastFolder = -1;
    QList<TMailArchiveRow> FArchiveRows;

    QSplitter* FMainSplit = nullptr;
    QSplitter* FViewSplit = nullptr;
    QTreeWidget* tlFolders = nullptr;
    QStackedWidget* pcPages = nullptr;
    QLabel* lbCaption = nullptr;
    QStackedWidget* FListStack = nullptr;
    QTreeWidget* tlMessages = nullptr;
    QTableWidget* gridArchive = nullptr;
    QLabel* lbMailTo = nullptr;
    QLabel* lbAttach = nullptr;
    QPushButton* btnAcceptReply = nullptr;
    QLabel* lbFileCaption = nullptr;
    QLabel* lbFileName = nullptr;
    QLineEdit* edFileName = nullptr;
    QToolButton* btnBrowse = nullptr;
    QPushButton* btnLoad = nullptr;
    QTextBrowser* htmlViewer = nullptr;
    QProgressBar* pbProgress = nullptr;
    QAction* OpenMessageAction = nullptr;
    QAction* DeleteMessageAction = nullptr;
};

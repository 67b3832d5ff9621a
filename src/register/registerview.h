#pragma once

#include <QList>
#include <QWidget>

class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QTimer;
class QTreeView;
class TDbDatabase;
class TRegisterFollower;
class TRegisterModel;

// The register page's grid: certificates newest first with their goods lines, the keys,
// double click and pop-up menu that start work on one. The main window connects the
// requests to the editor page and forwards WM_LOCATECERT here.
class TRegisterView : public QWidget
{
    Q_OBJECT
public:
    explicit TRegisterView(TDbDatabase& db, QWidget* parent = nullptr);

    // Opens the list; false (with a reason in the model) when `cert` cannot be read.
    bool open();
    TRegisterModel* model() const { return FModel; }
    // The key of the certificate of the current row; 0 when there is none.
    qint64 currentCorId() const;
    bool hasRecords() const;
    // Shows other users' changes as they are made (shared server only); false when the
    // server does not tell of them.
    bool FollowChanges();
    TRegisterFollower* follower() const { return FFollower; }

    QTreeView* ListGrid;
    QMenu* GridPopupMenu;
    // The find box above the grid (Ctrl+F): the list narrows as the user types; Esc clears.
    QLineEdit* FindEdit;
    QDateEdit* FindFrom;
    QDateEdit* FindTo;
    QLabel* FindError;
    // Captions the find bar in the interface language (after a language switch).
    void RetranslateFind();

public Q_SLOTS:
    void NewCertificate();
    void OpenCertificate(bool asNew);
    void DeleteCertificate();
    // Moves to a certificate, reading the list again first (a save or an import changed it).
    bool LocateCertificate(qint64 corId);
    void UpdateListCommands();
    void FocusFind();
    // Shows the whole register again.
    void ClearFind();

Q_SIGNALS:
    void newCertificateRequested();
    void openCertificateRequested(qint64 corId, bool asNew);
    void certificateDeleted(qint64 corId);
    void listCommandsChanged(bool canCreate, bool hasRecords);
    // The list was narrowed or shown whole again: the count of its rows changed.
    void findChanged();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ListGridViewSortingChanged(int section);
    void ListGridDoubleClick(const QModelIndex& index);
    void setupColumns();
    QList<QLabel*> FindLabels;
    QWidget* makeFindBar();
    void applyFind();
    void moveToEnd(bool last);

    TDbDatabase& FDb;
    TRegisterModel* FModel;
    TRegisterFollower* FFollower = nullptr;
    int FRowBeforeReload = -1;
    QTimer* FFindTimer;
};

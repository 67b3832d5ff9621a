#pragma once

#include "certificate.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QFrame;
class QLabel;
class QScrollArea;
class QSlider;
class QToolBar;
class TDbDatabase;
class TGoodsGrid;
class TImfxImageDocuments;

// Opens a directory picker for the page (OpenFreeDir's signature); the main window sets it.
using TDirOpener = std::function<QWidget*(int zoomPercent, int dirId, QWidget* opener,
                                          const QString& initialSearch, bool shortView)>;

// The certificate editor: one certificate on a page laid out like the paper EUR.1 form.
// Editors are named after the fields they edit; the page tracks changes, reverts the last
// editor on Cancel, and saves through the core's SaveCertificate.
class TCertEditPage : public QWidget
{
    Q_OBJECT
public:
    enum class TEditState
    {
        New,
        Edit
    };
    enum TMouseState
    {
        ms_Down,
        ms_ShiftDown,
        ms_Up
    };

    explicit TCertEditPage(TDbDatabase& db, QWidget* parent = nullptr);
    ~TCertEditPage() override;

    void setDirOpener(TDirOpener opener) { FOpenDir = std::move(opener); }
    // The attached documents of the certificate on the page, stored with it in one save.
    void setDocumentList(TImfxImageDocuments* documents) { FDocuments = documents; }

    void PrepareNewCertificate();
    bool LoadCertificate(qint64 corId);
    // Edit, or "New as current" when asNew: the copy keeps every value but key and
    // declaration date.
    bool OpenCertificate(qint64 corId, bool asNew);
    // Checks and stores the page; closing saves as a by-product (no WM_LOCATECERT).
    bool SaveCertificate(bool closing);
    // Asks about unsaved changes and saves on Yes; false when a wanted save failed.
    bool AskSaveChanges(bool closing);
    // Before an electronic copy: saves unsaved changes, otherwise checks the stored
    // certificate; false when the user stops.
    bool SaveBeforeExport();

    // Ends the work on the current certificate: its edit lock is released and its changes
    // are forgotten (the caller has asked about them).
    void CloseCertificate();

    // A certificate, new or stored, is being worked on: from PrepareNewCertificate or a
    // load until CloseCertificate. The main window asks this instead of keeping a copy.
    bool isOpen() const { return FOpen; }
    // The goods import window for the certificate on the page; it closes when the page
    // leaves the certificate, and its goods go only to the certificate it was opened for.
    void openGoodsImport(int zoomPercent, const QRect& placement);

    bool dataChanged() const { return FDataChanged; }
    void ResetChangeFlags();
    void SetDataChanged(bool changed);

    qint64 corId() const { return cor_id; }
    TEditState editState() const { return WndState; }
    int editChangeCount() const { return FEditChangeCount; }

    // The values on the page as a certificate record.
    TCertificate values() const;
    QWidget* editor(QStringView name) const { return FEditors.value(name.toString()); }
    QFrame* panel(const QString& name) const { return FPanels.value(name); }

    QWidget* Page;
    QScrollArea* PageScroll;
    TGoodsGrid* GoodsGrid;
    QSlider* ZoomTrackBar;
    QLabel* ZoomLabel;
    QAction* btnSave;
    QAction* btnCancel;

public Q_SLOTS:
    void btnSaveClick();
    void btnCancelClick();
    void btnFirstFieldClick();
    void btnNextFieldClick();
    void btnPriorFieldClick();
    void btnGoodAddClick();
    void btnGoodDblClick();
    void btnGoodDelClick();
    void btnGoodFromClick();
    void btnGoodToClick();
    void ZoomTrackBarChange(int position);

Q_SIGNALS:
    void certificateSaved(qint64 corId, int clientsAdded);
    void importGoodsRequested();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPage();
    void buildPanels();
    void buildEditors();
    void buildGoodsBox();
    void buildActions();
    void buildEditActions();
    QWidget* createEditor(const TCertEditorDef& def, QWidget* panel);
    void fillLanguages();
    void place(QWidget* widget, int left, int top, int width, int height);
    QLabel* addCaption(QWidget* panel, const QString& text, int left, int top, int width,
                       int height, bool small = false);

    QVariant editorValue(QWidget* editor) const;
    void setEditorValue(QWidget* editor, const QVariant& value);
    void setValues(const TCertificate& certificate);
    void resetEditors();
    void validateEditors();

    void EditChange(QWidget* editor);
    void GridChange();
    void EditEnter(QWidget* editor);
    void EditExit(QWidget* editor);
    bool EditKeyDown(QWidget* editor, QKeyEvent* key);
    bool MemoKeyDown(QWidget* editor, QKeyEvent* key);
    bool focusNeighbour(QWidget* from, bool forward);
    bool CheckBeforeSave();
    // Dates typed that read as no date stop the save, named with their boxes and lines.
    bool CheckTypedDates();
    // After a save the page shows what the store holds.
    void showStored();

    QString certLanguage() const;
    bool EditValidate(QWidget* codeEditor);
    void col1_edrpouPropertiesValidate();
    void setInvalid(QWidget* editor, bool invalid);
    void openPicker(QWidget* asking, int dirId, const QString& search, bool shortView = false);
    void applyDirResult(int dirId, const QString& xml);
    void applyPickedCountry(const QHash<QString, QString>& record);
    void applyPickedClient(const QHash<QString, QString>& record);

    void applyZoom(int oldPercent, int newPercent);
    void centrePage();
    bool pageMouseEvent(QEvent* event);
    void releaseLock();
    // Another certificate comes to the page (or none): the import window goes with the old.
    void leaveCertificate();

    TDbDatabase& FDb;
    TDirOpener FOpenDir;
    QHash<QString, QFrame*> FPanels;
    QHash<QString, QWidget*> FEditors;
    QList<QWidget*> FTabOrder;
    QHash<QWidget*, QRect> FBaseGeometry; // at 100 %
    QHash<QWidget*, qreal> FBaseFont;

    int FEditChangeCount = 0;
    QColor FPanelColor;
    bool FGridLock = false;
    bool Initialized = false;
    QPointer<QWidget> FEditChange;
    QPointer<QWidget> ObjectButton;
    TEditState WndState = TEditState::New;
    bool FGridChange = false;
    bool FDocImgChanged = false;
    bool FDataChanged = false;
    QPoint Current;
    QPoint PointDown;
    TMouseState MouseState = ms_Up;
    qint64 cor_id = 0;
    qint64 FLockedCorId = 0;
    bool FOpen = false;
    TImfxImageDocuments* FDocuments = nullptr;
    qint64 FCertificateTicket = 0; // changes with each certificate the page takes
    QPointer<QWidget> FImportWindow;
    int FZoomPercent = 100;
    QPointer<QWidget> FFocusEditor;
    QVariant FFocusValue; // the focused editor's value when it took the focus
};

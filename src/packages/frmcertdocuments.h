#pragma once

#include "docsapply.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <optional>

class QAction;
class QMenu;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TImfxImageDocuments;

// The documents attached to the certificate in the editor, with their scans: one row per
// document, one child row per image file. Non-modal; the list takes the rows when it closes.
class TfrmCertDocuments : public QWidget
{
    Q_OBJECT
public:
    // With an anchor (a point on the screen, from the editor page's own button) the window
    // places itself beside it and keeps its settings apart from the ribbon's opening.
    TfrmCertDocuments(TImfxImageDocuments& list, QObject* opener, QWidget* parent = nullptr,
                      std::optional<QPoint> anchor = {});

    // The rows as shown now.
    QList<TDocsRow> rows() const;

    QTreeWidget* Grid;
    QAction* btnNew;
    QAction* btnDelete;
    QAction* btnNewCopy;
    QAction* btnAddImage;
    QAction* btnDeleteImage;
    QAction* btnDescription;
    QAction* btnView;
    QAction* btnImageCaptions; // checked: the image columns have their captions

    // Paths typed by hand instead of the file dialog (Shift while adding turns it on, Ctrl
    // off; kept in the settings as "dialogerror").
    bool manualEntry() const { return FManualEntry; }
    // The menu the grid offers for a row: document commands or image commands.
    QMenu* contextMenuFor(QTreeWidgetItem* item);

    // The settings section: the form name, then "1" when opened at an anchor point.
    static QString SettingsSection(bool anchored = false);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fill();
    QTreeWidgetItem* addDocumentRow(const TDocsRow& row);
    void addImageRow(QTreeWidgetItem* document, const QString& path);
    QTreeWidgetItem* focusedDocument() const;
    void newDocument(bool copyFocused);
    void deleteDocument();
    void addImages();
    void deleteImages();
    void sendDescription();
    void viewImage();
    void captionImageColumns();
    // The path typed into an image row: refused (emptied, marked) when it names no file.
    void takeTypedPath(QTreeWidgetItem* image, const QString& path);
    void replaceImageFile(QTreeWidgetItem* image);
    void removeImageRowLater(QTreeWidgetItem* image);
    void openCodePicker(int rowSerial, QLineEdit* editor);
    void takeCodePicked(const QString& resultXml);
    QTreeWidgetItem* documentRowBySerial(int serial) const;
    void loadUserSettings();
    void saveUserSettings();

    TImfxImageDocuments& FList;
    QPointer<QObject> FOpener;
    QString FLastFolder;
    QStringList FKeptSettings; // stored lines this window does not use, written back as read
    int FNextSerial = 0;
    int FPickerRow = 0; // serial of the document row whose code the open picker fills
    QPointer<QLineEdit> FPickerEditor;
    bool FApplied = false;
    bool FManualEntry = false;
    std::optional<QPoint> FAnchor;
    QString anchorKey() const; // the anchor and the zoom, "%x%x%x"
    void placeAtAnchor();
    QMenu* FContextMenu = nullptr;
};

// Opens the one documents window for the list, or raises the open one.
TfrmCertDocuments* OpenCertDocuments(TImfxImageDocuments& list, QObject* opener,
                                     std::optional<QPoint> anchor = {});

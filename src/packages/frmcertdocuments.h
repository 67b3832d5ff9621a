#pragma once

#include "docsapply.h"

#include <QPointer>
#include <QWidget>

class QAction;
class QTreeWidget;
class QTreeWidgetItem;
class TImfxImageDocuments;

// The documents attached to the certificate in the editor, with their scans: one row per
// document, one child row per image file. Non-modal; the list takes the rows when it closes.
class TfrmCertDocuments : public QWidget
{
    Q_OBJECT
public:
    TfrmCertDocuments(TImfxImageDocuments& list, QObject* opener, QWidget* parent = nullptr);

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

protected:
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

    TImfxImageDocuments& FList;
    QPointer<QObject> FOpener;
    QString FLastFolder;
    bool FApplied = false;
};

// Opens the one documents window for the list, or raises the open one.
TfrmCertDocuments* OpenCertDocuments(TImfxImageDocuments& list, QObject* opener);

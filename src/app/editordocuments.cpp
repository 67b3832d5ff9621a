/*
 * Ties the certificate in the editor to its list of attached documents and to the window that
 * shows them. A button click goes through openDocuments, which builds the list on first use.
 * followEditor closes the window and loads the list for another certificate, while attachWindow
 * records the open window so that closeWindow can reach it.
 */
#include "editordocuments.h"

#include "packages/frmcertdocuments.h"
#include "packages/imfximagedocuments.h"
#include "storage/certdata.h"
#include "storage/dmremote.h"

#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

TEditorDocuments::TEditorDocuments(THost host, QObject* parent) : QObject(parent), FHost(host) {}

TEditorDocuments::~TEditorDocuments() = default;

TImfxImageDocuments& TEditorDocuments::documentList()
{
    if (!DocImgList)
        DocImgList = std::make_unique<TImfxImageDocuments>();
    return *DocImgList;
}

void TEditorDocuments::bind()
{
    for (const QString& name : {u"btnAddImages"_s, u"btnSmallAddImages"_s}) {
        for (QToolButton* button : FHost.window->findChildren<QToolButton*>(name))
            connect(button, &QToolButton::clicked, this, [this, button] {
                // The page's own button is the anchor the window places itself by.
                openDocuments(button->objectName() == u"btnSmallAddImages"_s
                                  ? std::optional(button->mapToGlobal(QPoint(0, button->height())))
                                  : std::nullopt);
            });
    }
}

void TEditorDocuments::openDocuments(std::optional<QPoint> anchor)
{
    OpenCertDocuments(documentList(), FHost.window, anchor);
}

void TEditorDocuments::followEditor(qint64 corId, bool asNew)
{
    TDbDatabase* db = dmRemote().GetDatabase(CertDataAlias);
    if (!db)
        return;
    closeWindow();
    // Key 0 goes in between, so taking up certificate 7 again passes 0 and then 7, never 7
    // straight after 7.
    documentList().SetCorID(*db, 0);
    documentList().SetCorID(*db, corId);
    if (asNew)
        documentList().MarkAsNew();
}

void TEditorDocuments::attachWindow(QObject* window, bool attach)
{
    // Detaching, or an object that is not a widget, leaves null here.
    FDocsWindow = attach ? qobject_cast<QWidget*>(window) : nullptr;
}

void TEditorDocuments::closeWindow()
{
    if (FDocsWindow)
        FDocsWindow->close();
}

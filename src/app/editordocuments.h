#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <memory>
#include <optional>

class QWidget;
class TImfxImageDocuments;

// The attached documents of the certificate in the editor: the list, which the export and
// import use too, and the window that shows it. The main window creates this once, binds the
// documents buttons here and tells it which certificate the editor took up.
class TEditorDocuments : public QObject
{
public:
    struct THost
    {
        QWidget* window = nullptr; // owns the documents window and its buttons
    };

    explicit TEditorDocuments(THost host, QObject* parent = nullptr);
    ~TEditorDocuments() override;

    TImfxImageDocuments& documentList();

    // Connects the "btnAddImages" and "btnSmallAddImages" buttons under the window.
    void bind();
    void openDocuments(std::optional<QPoint> anchor);
    // The list always holds the documents of the certificate in the editor, as stored; a copy
    // keeps them to be stored under its new key.
    void followEditor(qint64 corId, bool asNew);

    // The documents window says it opened or closed (WM_LISTREADY, wParam 1).
    void attachWindow(QObject* window, bool attach);
    // The documents window closes whenever the main window is activated.
    void closeWindow();

private:
    THost FHost;
    std::unique_ptr<TImfxImageDocuments> DocImgList;
    QPointer<QWidget> FDocsWindow;
};

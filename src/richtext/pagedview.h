#pragma once

#include "richtext/rtfwriter.h"
#include "richtext/textcommands.h"

#include <QGraphicsView>
#include <QTextEdit>

class QGraphicsProxyWidget;
class QPagedPaintDevice;
class QPainter;
class QTextFrame;
class TRuler;

// Draws one page of a paged document (from 0) at the painter's origin, its number in the
// bottom margin when numbers is set. The painter works in the document's pixels.
void PaintDocumentPage(QPainter& painter, const QTextDocument& document, int page,
                       qreal bottomMargin, bool numbers);

// How the document is shown: on pages; as a web page (no pages, the text as wide as the
// window); as a draft (no pages, the text as wide as on a page). Only the view changes:
// the document, its page setup and the caret stay.
enum class TViewLayout
{
    Print,
    Web,
    Draft
};

// The editor of the document window: a QTextEdit as tall as its pages, whose document is
// laid out in pages of the page setup (every page keeps the margins), with the page ends
// and, when asked, the margin rectangle drawn over the text. In the web and draft layouts
// it is as tall as its text, without pages.
class TPagedTextEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit TPagedTextEdit(QWidget* parent = nullptr);

    TViewLayout Layout() const { return FLayout; }
    // `webWidth`: the editor's width in the web layout, in the document's pixels.
    void SetLayout(TViewLayout layout, int webWidth);

    const TRtfPage& Page() const { return FPage; }
    void SetPage(const TRtfPage& page);
    // Lays the document out on the pages again; the document's own clear() forgets them.
    void ApplyPage();
    QSizeF PagePixels() const;
    // The width between the margins, in the document's pixels, in every layout.
    qreal TextWidth() const;
    int PageCount() const;
    int PageAt(qreal y) const;

    bool ShowMargins() const { return FShowMargins; }
    void SetShowMargins(bool show);
    // Page numbers at the foot of every page, on screen and in print.
    bool ShowPageNumbers() const { return FShowPageNumbers; }
    void SetShowPageNumbers(bool show);
    // Dotted lines where a table without borders has its cells; never printed.
    bool ShowTableGrid() const { return FShowTableGrid; }
    void SetShowTableGrid(bool show);
    // Prints (or previews) the pages as laid out here, numbered when they are shown.
    void PrintPages(QPagedPaintDevice* device) const;

Q_SIGNALS:
    void pageCountChanged(int count);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    qreal pixels(qreal mm) const;
    // Width and page size for the layout, without touching the document's formats (a
    // format change would be a step to undo).
    void applyLayout();
    void fitHeight();
    void paintTableGrid(QPainter& painter, QTextFrame* frame) const;

    TRtfPage FPage;
    bool FShowMargins = true;
    bool FShowPageNumbers = false;
    bool FShowTableGrid = true;
    int FPageCount = 1;
    TViewLayout FLayout = TViewLayout::Print;
    int FWebWidth = 0;
};

// The scrolling, zooming view the editor sits in.
class TPagedView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit TPagedView(TPagedTextEdit* editor, QWidget* parent = nullptr);

    // The editor lives in the view's scene, not among the window's children.
    TPagedTextEdit* Editor() const { return FEditor; }
    int Zoom() const { return FZoom; }
    // Bounded to 25..500 percent.
    void SetZoom(int percent);
    void ZoomFullPage();
    void ZoomPageWidth();
    // The page in the middle of what is shown, from 1.
    int CurrentPage() const;
    // The top left corner of a page (from 0) in the viewport's coordinates.
    QPointF PageOrigin(int page) const;
    TViewLayout Layout() const { return FEditor->Layout(); }
    void SetLayout(TViewLayout layout);
    // What the rulers measure, in the viewport's coordinates: the page shown, or in the web
    // and draft layouts the editor's whole width.
    QRectF SheetRect() const;

Q_SIGNALS:
    void pageShown();
    // The top ruler's marker let go: see TRuler::indentDragged.
    void indentDragged(TTextCommands::IndentMarker marker, qreal position);

protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void showCaret();
    void updateRulers();
    void updateScene();
    void placeRulers();
    // The web layout's editor width for the viewport's width at the zoom.
    int webWidth() const;

    TPagedTextEdit* FEditor;
    TRuler* FTopRuler;
    TRuler* FLeftRuler;
    QGraphicsProxyWidget* FProxy;
    int FZoom = 100;
};

/*
 * Shows a text document as sheets of paper that can be zoomed and scrolled. The editor widget is
 * kept as large as its whole laid-out document, so it needs no scrolling of its own; a graphics
 * view holds it through a proxy and does the scrolling and zooming. Changes of page, layout or
 * page count end in fitHeight, whose new height and page count reach the view as signals, and the
 * view tells rulers and other listeners through pageShown. Millimetres become pixels at the
 * editor's resolution, and printing scales the same page pixels to the device.
 */
#include "pagedview.h"

#include "ruler.h"

#include <QAbstractTextDocumentLayout>
#include <QGraphicsProxyWidget>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <cmath>
#include <memory>

namespace {

constexpr int MinZoom = 25;
constexpr int MaxZoom = 500;
// Scene pixels around the sheet. webWidth and updateScene must use the same gap, or the web text
// no longer fits the viewport.
constexpr int PageGap = 16;

} // namespace

TPagedTextEdit::TPagedTextEdit(QWidget* parent) : QTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(false);
    // Both connections belong to the layout object the document has now. In print layout the
    // height depends on the page count alone, so the document size is followed only in the others.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::pageCountChanged, this,
            [this] { fitHeight(); });
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] {
                if (FLayout != TViewLayout::Print)
                    fitHeight();
            });
    ApplyPage();
}

// At 96 dpi, 210 mm give 210 * 96 / 25.4 = 793.7. The horizontal resolution serves both
// directions, so a page keeps its proportions.
qreal TPagedTextEdit::pixels(qreal mm) const
{
    return mm * logicalDpiX() / 25.4;
}

QSizeF TPagedTextEdit::PagePixels() const
{
    return {pixels(FPage.size.width()), pixels(FPage.size.height())};
}

qreal TPagedTextEdit::TextWidth() const
{
    const QTextFrameFormat root = document()->rootFrame()->frameFormat();
    return document()->pageSize().width() - root.leftMargin() - root.rightMargin();
}

void TPagedTextEdit::SetPage(const TRtfPage& page)
{
    FPage = page;
    ApplyPage();
}

// The document keeps the margins in its root frame, so this must run again after the document is
// cleared. Other settings of the root format stay.
void TPagedTextEdit::ApplyPage()
{
    QTextDocument* doc = document();
    doc->setPageSize(PagePixels());
    QTextFrameFormat root = doc->rootFrame()->frameFormat();
    root.setLeftMargin(pixels(FPage.margins.left()));
    root.setRightMargin(pixels(FPage.margins.right()));
    root.setTopMargin(pixels(FPage.margins.top()));
    root.setBottomMargin(pixels(FPage.margins.bottom()));
    doc->rootFrame()->setFrameFormat(root);
    applyLayout();
}

void TPagedTextEdit::SetLayout(TViewLayout layout, int webWidth)
{
    // In web layout the view asks again on each resize of its viewport; an unchanged width stops
    // here without a new layout of the text.
    if (layout == FLayout && (layout != TViewLayout::Web || webWidth == FWebWidth))
        return;
    FLayout = layout;
    FWebWidth = webWidth;
    applyLayout();
}

void TPagedTextEdit::applyLayout()
{
    const int pageWidth = int(std::ceil(PagePixels().width()));
    // The web layout never gets narrower than the margins and a few centimetres of text.
    const int minimum = int(pixels(FPage.margins.left() + FPage.margins.right() + 30));
    // With side margins of 20 mm each, the least width is 70 mm, 264 pixels at 96 dpi. Draft keeps
    // the page's width and drops only the pages.
    const int width = FLayout == TViewLayout::Web ? qMax(FWebWidth, minimum) : pageWidth;
    setFixedWidth(width);
    // Without pages the layout is one endless page (height -1), as a plain QTextEdit has it.
    document()->setPageSize(FLayout == TViewLayout::Print ? PagePixels() : QSizeF(width, -1));
    fitHeight();
    viewport()->update();
}

int TPagedTextEdit::PageCount() const
{
    return qMax(1, document()->pageCount());
}

// Pages count from 1: with sheets 1122.5 high, y = 1200 gives int(1.07) + 1 = 2. Points beyond
// either end count to the nearest page.
int TPagedTextEdit::PageAt(qreal y) const
{
    return qBound(1, int(y / PagePixels().height()) + 1, PageCount());
}

void TPagedTextEdit::SetShowMargins(bool show)
{
    FShowMargins = show;
    viewport()->update();
}

// The flag also governs PrintPages, unlike the margin and grid flags, which affect only the
// screen.
void TPagedTextEdit::SetShowPageNumbers(bool show)
{
    FShowPageNumbers = show;
    viewport()->update();
}

void TPagedTextEdit::SetShowTableGrid(bool show)
{
    FShowTableGrid = show;
    viewport()->update();
}

// Goes into child frames before judging the table, so a borderless table inside a bordered one
// still gets its lines. The pen comes from the caller.
void TPagedTextEdit::paintTableGrid(QPainter& painter, QTextFrame* frame) const
{
    const QAbstractTextDocumentLayout* layout = document()->documentLayout();
    for (QTextFrame* child : frame->childFrames()) {
        paintTableGrid(painter, child);
        auto* table = qobject_cast<QTextTable*>(child);
        if (!table || (table->format().border() > 0 &&
                       table->format().borderStyle() != QTextFrameFormat::BorderStyle_None))
            continue;
        // Cell edges lie a padding before the first line of each cell.
        const qreal padding = table->format().cellPadding();
        auto cellText = [layout, table](int row, int column) {
            return layout->blockBoundingRect(
                table->cellAt(row, column).firstCursorPosition().block());
        };
        const QRectF outer = layout->frameBoundingRect(table);
        painter.drawRect(outer);
        // An inner line lies one padding left of the leftmost text in its column: text at 100 with
        // a padding of 4 gives 96. cellAt returns a merged cell for each column it covers, so
        // cells that begin further left are skipped.
        for (int column = 1; column < table->columns(); ++column) {
            qreal x = outer.right();
            for (int row = 0; row < table->rows(); ++row)
                if (table->cellAt(row, column).column() == column)
                    x = qMin(x, cellText(row, column).left() - padding);
            painter.drawLine(QPointF(x, outer.top()), QPointF(x, outer.bottom()));
        }
        for (int row = 1; row < table->rows(); ++row) {
            qreal y = outer.bottom();
            for (int column = 0; column < table->columns(); ++column)
                if (table->cellAt(row, column).row() == row)
                    y = qMin(y, cellText(row, column).top() - padding);
            painter.drawLine(QPointF(outer.left(), y), QPointF(outer.right(), y));
        }
    }
}

// page counts from 0. The painter's clip is set before the shift and so is in sheet coordinates,
// while context.clip is in document coordinates. Black as the default text colour keeps a dark
// screen palette off the paper. restore() undoes the shift before the number is drawn.
void PaintDocumentPage(QPainter& painter, const QTextDocument& document, int page,
                       qreal bottomMargin, bool numbers)
{
    const QSizeF size = document.pageSize();
    painter.save();
    painter.setClipRect(QRectF(QPointF(0, 0), size));
    painter.translate(0, -page * size.height());
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, page * size.height(), size.width(), size.height());
    context.palette.setColor(QPalette::Text, Qt::black);
    document.documentLayout()->draw(&painter, context);
    painter.restore();
    if (numbers) {
        painter.save();
        painter.setPen(Qt::black);
        painter.setFont(document.defaultFont());
        const QRectF foot(0, size.height() - bottomMargin, size.width(), bottomMargin);
        painter.drawText(foot, Qt::AlignCenter, QString::number(page + 1));
        painter.restore();
    }
}

void TPagedTextEdit::PrintPages(QPagedPaintDevice* device) const
{
    QPainter painter(device);
    if (!painter.isActive())
        return;
    const QSizeF page = PagePixels();
    // Shown without pages, a copy of the document is laid out on them for printing.
    std::unique_ptr<QTextDocument> copy;
    const QTextDocument* paged = document();
    if (FLayout != TViewLayout::Print) {
        copy.reset(document()->clone());
        copy->setPageSize(page);
        paged = copy.get();
    }
    // One factor for both directions keeps the proportions, and the smaller one makes the whole
    // page fit. A device 9921 wide for a 793.7 page gives about 12.5.
    const qreal scale = qMin(device->width() / page.width(), device->height() / page.height());
    painter.scale(scale, scale);
    for (int i = 0; i < qMax(1, paged->pageCount()); ++i) {
        if (i > 0)
            device->newPage();
        PaintDocumentPage(painter, *paged, i, pixels(FPage.margins.bottom()), FShowPageNumbers);
    }
}

// Three sheets of 1122.5 give 3368 pixels, rounded up so that no part of the last sheet is cut.
// The signal is sent after the height is set, and only for a changed count.
void TPagedTextEdit::fitHeight()
{
    const int count = PageCount();
    if (FLayout == TViewLayout::Print)
        setFixedHeight(int(std::ceil(PagePixels().height() * count)));
    else
        setFixedHeight(int(std::ceil(document()->documentLayout()->documentSize().height())));
    if (count != FPageCount) {
        FPageCount = count;
        Q_EMIT pageCountChanged(count);
    }
}

void TPagedTextEdit::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    // QTextEdit lays its document out for the widget's width without pages; put them back.
    if (FLayout == TViewLayout::Print && document()->pageSize() != PagePixels())
        document()->setPageSize(PagePixels());
}

// The extras are drawn over the finished text. Document and viewport coordinates agree, because
// the editor is as large as its document and has no frame.
void TPagedTextEdit::paintEvent(QPaintEvent* event)
{
    QTextEdit::paintEvent(event);
    QPainter painter(viewport());
    if (FShowTableGrid) {
        painter.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DotLine));
        paintTableGrid(painter, document()->rootFrame());
    }
    // Page ends, numbers and margins belong to the print layout only.
    if (FLayout != TViewLayout::Print)
        return;
    const QSizeF page = PagePixels();
    for (int i = 0; i < PageCount(); ++i) {
        const QRectF sheet(0, i * page.height(), page.width(), page.height());
        if (i > 0) {
            painter.setPen(QPen(palette().color(QPalette::Mid), 2));
            painter.drawLine(sheet.topLeft(), sheet.topRight());
        }
        // Same strip and font as in PaintDocumentPage; the two have to change together, or the
        // number sits elsewhere on paper than on screen.
        if (FShowPageNumbers) {
            painter.setPen(palette().color(QPalette::Text));
            painter.setFont(document()->defaultFont());
            const qreal foot = pixels(FPage.margins.bottom());
            painter.drawText(QRectF(sheet.left(), sheet.bottom() - foot, sheet.width(), foot),
                             Qt::AlignCenter, QString::number(i + 1));
        }
        if (FShowMargins) {
            painter.setPen(QPen(palette().color(QPalette::Midlight), 1, Qt::DotLine));
            painter.drawRect(
                sheet.adjusted(pixels(FPage.margins.left()), pixels(FPage.margins.top()),
                               -pixels(FPage.margins.right()), -pixels(FPage.margins.bottom())));
        }
    }
}

TPagedView::TPagedView(TPagedTextEdit* editor, QWidget* parent)
    : QGraphicsView(parent), FEditor(editor), FTopRuler(new TRuler(Qt::Horizontal, this)),
      FLeftRuler(new TRuler(Qt::Vertical, this))
{
    setViewportMargins(TRuler::Thickness, TRuler::Thickness, 0, 0);
    setScene(new QGraphicsScene(this));
    setBackgroundBrush(palette().color(QPalette::Dark));
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    FProxy = scene()->addWidget(editor);
    connect(FProxy, &QGraphicsWidget::geometryChanged, this, &TPagedView::updateScene);
    updateScene();
    connect(editor, &QTextEdit::cursorPositionChanged, this, &TPagedView::showCaret);
    connect(editor, &TPagedTextEdit::pageCountChanged, this, &TPagedView::pageShown);
    connect(this, &TPagedView::pageShown, this, &TPagedView::updateRulers);
    connect(editor, &QTextEdit::cursorPositionChanged, this, &TPagedView::updateRulers);
    connect(editor->document(), &QTextDocument::contentsChanged, this, &TPagedView::updateRulers);
    connect(FTopRuler, &TRuler::indentDragged, this, &TPagedView::indentDragged);
}

QPointF TPagedView::PageOrigin(int page) const
{
    const QPointF scene =
        FProxy->mapToScene(QPointF(0, qMax(0, page) * FEditor->PagePixels().height()));
    return QPointF(mapFromScene(scene));
}

void TPagedView::updateScene()
{
    const QRectF editor = FProxy->geometry();
    if (Layout() == TViewLayout::Print) {
        scene()->setSceneRect(editor.adjusted(-PageGap, -PageGap, PageGap, PageGap));
        return;
    }
    // Without pages only the text column shows, a small strip of white either side.
    const TRtfPage& page = FEditor->Page();
    const qreal perMm = FEditor->logicalDpiX() / 25.4;
    // With side margins of 75.6 pixels, this cuts 59.6 from either side of the editor and leaves
    // the gap of 16.
    scene()->setSceneRect(editor.adjusted(page.margins.left() * perMm - PageGap, 0,
                                          PageGap - page.margins.right() * perMm, 0));
}

// Allows for the strips updateScene cuts off: a viewport of 800 at 100 % and margins of 151.2 give
// 919, of which the scene shows about 800. At 200 % only about 400 remain, so zooming rewraps the
// text.
int TPagedView::webWidth() const
{
    const TRtfPage& page = FEditor->Page();
    const qreal margins =
        (page.margins.left() + page.margins.right()) * FEditor->logicalDpiX() / 25.4;
    return int(viewport()->width() * 100.0 / FZoom + margins - 2 * PageGap);
}

// Viewport margins and scroll bar policy are set first, because webWidth reads the viewport's
// width. updateScene is called outright, since the cut depends on the layout even if the editor's
// geometry stays the same.
void TPagedView::SetLayout(TViewLayout layout)
{
    const bool paged = layout == TViewLayout::Print;
    setBackgroundBrush(palette().color(paged ? QPalette::Dark : QPalette::Base));
    setHorizontalScrollBarPolicy(layout == TViewLayout::Web ? Qt::ScrollBarAlwaysOff
                                                            : Qt::ScrollBarAsNeeded);
    // Without pages there is nothing to measure down the side.
    FLeftRuler->setVisible(paged);
    setViewportMargins(paged ? TRuler::Thickness : 0, TRuler::Thickness, 0, 0);
    FEditor->SetLayout(layout, webWidth());
    updateScene();
    placeRulers();
    showCaret();
    Q_EMIT pageShown();
}

// CurrentPage counts from 1 and PageOrigin from 0, hence the minus one. The origin is already in
// view pixels, so only the size is scaled.
QRectF TPagedView::SheetRect() const
{
    const qreal scale = FZoom / 100.0;
    if (Layout() == TViewLayout::Print)
        return {PageOrigin(CurrentPage() - 1), FEditor->PagePixels() * scale};
    const QPointF origin = mapFromScene(FProxy->mapToScene(QPointF(0, 0)));
    return {origin, QSizeF(FEditor->width(), FEditor->height()) * scale};
}

void TPagedView::placeRulers()
{
    const QRect area = viewport()->geometry();
    FTopRuler->setGeometry(area.left(), area.top() - TRuler::Thickness, area.width(),
                           TRuler::Thickness);
    FLeftRuler->setGeometry(area.left() - TRuler::Thickness, area.top(), TRuler::Thickness,
                            area.height());
    updateRulers();
}

void TPagedView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    placeRulers();
}

bool TPagedView::viewportEvent(QEvent* event)
{
    // The viewport also changes size when a scroll bar comes or goes.
    if (event->type() == QEvent::Resize && Layout() == TViewLayout::Web)
        FEditor->SetLayout(TViewLayout::Web, webWidth());
    return QGraphicsView::viewportEvent(event);
}

void TPagedView::updateRulers()
{
    FTopRuler->update();
    FLeftRuler->update();
}

// FZoom has to be set before webWidth reads it. Values outside the limits are pulled in: 10
// becomes 25.
void TPagedView::SetZoom(int percent)
{
    FZoom = qBound(MinZoom, percent, MaxZoom);
    setTransform(QTransform::fromScale(FZoom / 100.0, FZoom / 100.0));
    if (Layout() == TViewLayout::Web)
        FEditor->SetLayout(TViewLayout::Web, webWidth());
    Q_EMIT pageShown();
}

// An A4 page with its gaps is 825.7 by 1154.5; in a viewport of 1000 by 700 the height decides and
// gives 60. Cutting to int never rounds up past the fit.
void TPagedView::ZoomFullPage()
{
    const QSizeF page = FEditor->PagePixels() + QSizeF(2 * PageGap, 2 * PageGap);
    const QSize room = viewport()->size();
    SetZoom(int(100 * qMin(room.width() / page.width(), room.height() / page.height())));
}

void TPagedView::ZoomPageWidth()
{
    const qreal page = FEditor->PagePixels().width() + 2 * PageGap;
    // The vertical scroll bar takes its room from the width.
    const int room = viewport()->width() - verticalScrollBar()->sizeHint().width();
    SetZoom(int(100 * room / page));
}

// The page under the middle of the viewport, which need not be the caret's page.
int TPagedView::CurrentPage() const
{
    const QPointF centre = mapToScene(viewport()->rect().center());
    return FEditor->PageAt(FProxy->mapFromScene(centre).y());
}

void TPagedView::scrollContentsBy(int dx, int dy)
{
    QGraphicsView::scrollContentsBy(dx, dy);
    Q_EMIT pageShown();
}

// The frameless editor's viewport coordinates are also the proxy's, so cursorRect can be mapped
// without an offset.
void TPagedView::showCaret()
{
    ensureVisible(FProxy->mapRectToScene(QRectF(FEditor->cursorRect())), 24, 24);
}

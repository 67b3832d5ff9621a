#pragma once

#include <QWidget>

#include <optional>

class TPrintPages;

// The preview of composed pages: one page, or two side by side, drawn at a scale of the
// screen's true size, each where it goes on its paper, with an optional centimetre grid.
class TPagePreview : public QWidget
{
    Q_OBJECT

public:
    explicit TPagePreview(QWidget* parent = nullptr);

    void setPages(const TPrintPages* pages);
    void setPageNo(int pageNo); // from 1; 0 shows nothing
    int pageNo() const { return FPageNo; }
    void setZoom(double zoom); // 1.0 = the paper's true size on screen
    double zoom() const { return FZoom; }
    void setGrid(bool on);
    void setTwoPages(bool on);
    // The size of one page at the current zoom, in screen pixels.
    QSize pageSize() const;
    // The zoom at which one page fits into an area (whole page, or its width only).
    double fitZoom(const QSize& area, bool widthOnly) const;

    QSize sizeHint() const override;
    // Where page `pageNo`'s sheet is drawn now; empty when it is not shown.
    QRect sheetRect(int pageNo) const;

Q_SIGNALS:
    // A click on a page: the left button (zoomIn) or the right one, at a point of this widget.
    void pageClicked(QPoint pos, bool zoomIn);
    // The mouse dragged with the left button held, by this much since the last report.
    void dragged(QPoint delta);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QSizeF paperMm() const;
    bool showsTwo() const;
    void sizeChanged();

    const TPrintPages* FPages = nullptr;
    int FPageNo = 0;
    double FZoom = 1.0;
    bool FGrid = false;
    bool FTwoPages = false;
    std::optional<QPoint> FDragFrom;
};

/*
 * Turns a QPicture back into data that tests can compare. PlayPicture paints the picture onto
 * TRecordingDevice, whose engine receives Qt's drawing calls, maps their coordinates through the
 * current transform and appends them to one shared TDrawing. Pens, brushes and clipping are not
 * recorded, so items outside a clip still appear in the result.
 */
#pragma once

#include <QFont>
#include <QLineF>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QRectF>

// What a page picture draws, read back by playing it onto a device that records the text
// items, lines and rectangles instead of painting them.
struct TDrawnText
{
    // Qt may split one string into several items, for example where the font changes, so a long
    // text need not appear here whole.
    QString text;
    // The left end of the baseline in device coordinates, not the top of the text.
    QPointF origin;
    QFont font;
};

struct TDrawing
{
    QList<TDrawnText> texts;
    QList<QLineF> lines;
    QList<QRectF> rects;

    QStringList textList() const
    {
        QStringList list;
        for (const TDrawnText& text : texts)
            list << text.text;
        return list;
    }
    // Gives the first item whose whole text is equal, or null. The pointer leads into this
    // drawing's list and is valid only as long as the drawing lives unchanged.
    const TDrawnText* find(const QString& text) const
    {
        for (const TDrawnText& drawn : texts)
            if (drawn.text == text)
                return &drawn;
        return nullptr;
    }
};

class TRecordingEngine : public QPaintEngine
{
public:
    // All features are claimed so that QPainter passes its calls on without first replacing them
    // by simpler ones such as pixmaps.
    explicit TRecordingEngine(TDrawing& drawing) : QPaintEngine(AllFeatures), FDrawing(drawing) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override
    {
        // Qt flags only what has changed, so the last transform is kept for the calls that follow.
        if (state.state() & DirtyTransform)
            FTransform = state.transform();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        FDrawing.texts << TDrawnText{item.text(), FTransform.map(p), item.font()};
    }
    void drawLines(const QLineF* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            FDrawing.lines << FTransform.map(lines[i]);
    }
    void drawLines(const QLine* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            FDrawing.lines << FTransform.map(QLineF(lines[i]));
    }
    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            FDrawing.rects << FTransform.mapRect(rects[i]);
    }
    void drawRects(const QRect* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            FDrawing.rects << FTransform.mapRect(QRectF(rects[i]));
    }
    // Two joined points are a line; any other shape is kept only as its bounding rectangle.
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        if (mode == PolylineMode && count == 2)
            FDrawing.lines << FTransform.map(QLineF(points[0], points[1]));
        else
            FDrawing.rects
                << FTransform.map(QPolygonF(QList<QPointF>(points, points + count))).boundingRect();
    }
    // Lines and frames drawn with a wide pen arrive as paths.
    void drawPath(const QPainterPath& path) override
    {
        const QPainterPath mapped = FTransform.map(path);
        // A move followed by one line makes two elements.
        if (mapped.elementCount() == 2)
            FDrawing.lines << QLineF(mapped.elementAt(0), mapped.elementAt(1));
        else
            FDrawing.rects << mapped.boundingRect();
    }
    Type type() const override { return User; }

private:
    TDrawing& FDrawing;
    QTransform FTransform;
};

class TRecordingDevice : public QPaintDevice
{
public:
    TRecordingDevice() : FEngine(FDrawing) {}
    QPaintEngine* paintEngine() const override { return &FEngine; }
    const TDrawing& drawing() const { return FDrawing; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return 10000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            // The page pictures count 96 pixels to the inch, and the same resolution here keeps
            // their coordinates unscaled.
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 1000;
        }
    }

private:
    // Declared before the engine, which holds a reference to it.
    TDrawing FDrawing;
    // Mutable because paintEngine is const but must give out a pointer that can be changed.
    mutable TRecordingEngine FEngine;
};

inline TDrawing PlayPicture(const QPicture& picture)
{
    TRecordingDevice device;
    QPainter painter(&device);
    painter.drawPicture(0, 0, picture);
    // Painting ends before the drawing is read; it is returned as a copy because the device dies
    // here.
    painter.end();
    return device.drawing();
}

#pragma once

#include "pagecomposer.h"

#include <QList>
#include <QMarginsF>
#include <QPicture>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

class QPainter;
class TDbDatabase;

enum TTemplateKind
{
    tkCertificate = 0,
    tkStatement = 1
};

// A composed page: its picture (96-dpi pixels), the paper it belongs on, where on that
// paper it sits at its true size (millimetres), and where its data values lie (pixels of
// the picture).
struct TPrintPage
{
    QPicture picture;
    QSize size;
    QSizeF paperMm;
    QRectF placeMm;
    QList<TPlacedValue> values;
    QList<QRect> captions; // the fixed captions' ink (pixels of the picture)
    QList<QPoint> marks;   // an alignment page's cross marks, before the calibration

    bool isLandscape() const { return size.width() > size.height(); }
};

// The page list shared by the preview, the printer and PDF output, and the one renderer
// that draws a page for all of them. Composition reads the database through a plain
// record first; drawing never does.
class TPrintPages
{
public:
    int PageCount() const { return int(FPages.size()); }
    const TPrintPage& page(int index) const { return FPages.at(index); }
    void clear();
    void append(TPrintPage page) { FPages << std::move(page); }

    // Draws page `index` stretched into `target` (in the painter's coordinates).
    void paintPage(int index, QPainter& painter, const QRectF& target) const;

    // Composes the certificate's template of the kind in a print mode and appends the page.
    // False (see lastError()) when the certificate, its type or the template is unusable;
    // nothing is appended then.
    bool MakePrintablePage(TDbDatabase& db, qint64 corId, int mode, TTemplateKind kind,
                           const TComposeOptions& options = {});

    // The statement text's pages for a kind, laid out on the paper inside the margins. True
    // when pages were appended.
    bool AppendStatementPages(TDbDatabase& db, qint64 corId, int kind, QSizeF paperMm,
                              const QMarginsF& marginsMm);

    // A fresh list: the statement's first page from its template, then its text's pages.
    // False (see lastError()) when either could not be composed; what was composed stays.
    bool ComposeStatementPages(TDbDatabase& db, qint64 corId, int kind, QSizeF paperMm,
                               const QMarginsF& marginsMm, const TComposeOptions& options = {});

    // A page to hold against a pre-printed blank: the blank's frames and cross marks, moved
    // by the printer's calibration just as the data are.
    bool MakeAlignmentPage(TDbDatabase& db, qint64 corId, QPointF offsetMm);

    QString lastError() const { return FLastError; }
    // Goods of the last composition that did not fit their area: the first such line.
    bool goodsOverflow() const { return FGoodsOverflow; }
    int firstUnfitGoodsLine() const { return FFirstUnfitGoodsLine; }
    int goodsLineCount() const { return FGoodsLineCount; }

private:
    struct TCertWithType;
    std::optional<TCertWithType> loadCertWithType(TDbDatabase& db, qint64 corId);
    bool fail(const QString& error);

    QList<TPrintPage> FPages;
    QString FLastError;
    bool FGoodsOverflow = false;
    int FFirstUnfitGoodsLine = 0;
    int FGoodsLineCount = 0;
};

// The certificate type's row fields by name; none when the type cannot be read.
std::optional<QHash<QString, QVariant>> LoadCertTypeRow(TDbDatabase& db, const QVariant& corType,
                                                        QString* error);

// The goods line (from 1) of a stored certificate that is the first not to fit its print
// template's goods area, laid out as printing lays it out; 0 when all fit or the
// certificate cannot be composed.
int FirstUnfitGoodsLine(TDbDatabase& db, qint64 corId);

// The warning naming that line ("Russian|Ukrainian").
QString GoodsCapacityWarning(int firstUnfitLine);

// Where a page goes on a device whose origin is the paper's corner, with these dots per
// millimetre: at its place on the paper and its true size, never stretched.
QRectF PagePlaceOnDevice(const TPrintPage& page, double dotsPerMmX, double dotsPerMmY);

// The values of pages `from` to `to` (from 1) whose ink would fall outside an area of the
// paper (millimetres from its corner), each once, in page order.
QStringList ValuesOutsideArea(const TPrintPages& pages, int from, int to, const QRectF& areaMm);

// Writes the pages to a PDF file, each on its own paper at its true size, nothing scaled.
bool WritePagesToPdf(const TPrintPages& pages, const QString& fileName, QString* error);

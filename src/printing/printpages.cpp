/*
 * Composes certificates and statements into a list of recorded pictures and replays those pictures
 * onto a painter, including the PDF output at the end. Each composition loads the certificate row,
 * then the row of its type, takes a template or a statement text from that type row, and appends
 * pages with their paper size and place. Pictures are measured in pixels, while paper and places
 * are in millimetres, so the output helpers convert between the two. Pages and overflow results
 * pile up until clear() is called. A failed composition leaves its reason in FLastError, which a
 * later success does not erase.
 */
#include "printpages.h"

#include "pageunits.h"
#include "printrecord.h"
#include "statement.h"
#include "templatecache.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double MmPerInch = 25.4;

// The name is looked up in the hash made by TPrintRow::toHash(), whose keys are lower case and
// matched exactly, so it must be spelt in lower case here.
QString templateField(TTemplateKind kind)
{
    return kind == tkStatement ? u"statement_mask"_s : u"print_mask"_s;
}

} // namespace

// What every composition starts from: the stored certificate and its type's row.
struct TPrintPages::TCertWithType
{
    TPrintRow cert;
    // Kept as a hash, not a TPrintRow, because the choice of a statement field needs the list of
    // field names.
    QHash<QString, QVariant> type;
};

// The order is fixed: the type's key comes from the certificate row. Either failure is recorded
// through fail(), so callers just return false without setting a reason again.
std::optional<TPrintPages::TCertWithType> TPrintPages::loadCertWithType(TDbDatabase& db,
                                                                        qint64 corId)
{
    QString error;
    auto cert = LoadCertRow(db, corId, &error);
    if (!cert) {
        fail(error);
        return std::nullopt;
    }
    auto type = LoadCertTypeRow(db, cert->value(u"cor_type"_s), &error);
    if (!type) {
        fail(error);
        return std::nullopt;
    }
    return TCertWithType{std::move(*cert), std::move(*type)};
}

// Turns three separate cases into none with a reason: a null type, a failed read, and a read that
// worked but found no row. The read writes into a local string because the caller's `error` may be
// null.
std::optional<QHash<QString, QVariant>> LoadCertTypeRow(TDbDatabase& db, const QVariant& corType,
                                                        QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (corType.isNull())
        return fail(u"the certificate has no type"_s);
    QString reason;
    auto rows = ReadKeyedRows(db, u"cert_types"_s, u"cor_type"_s, corType.toInt(), 1, &reason);
    if (!rows)
        return fail(reason);
    if (rows->isEmpty())
        return fail(u"certificate type %1 is not known"_s.arg(corType.toInt()));
    return rows->first().toHash();
}

// Composing never resets the overflow fields itself, so without this call a reused list would
// still report the overflow of an earlier certificate.
void TPrintPages::clear()
{
    FPages.clear();
    FGoodsOverflow = false;
    FFirstUnfitGoodsLine = 0;
    FGoodsLineCount = 0;
    FLastError.clear();
}

bool TPrintPages::fail(const QString& error)
{
    FLastError = error;
    return false;
}

// Maps the picture's pixels onto `target`. Playback multiplies by device dpi over picture dpi, so
// that factor is divided out first. For a picture 800 pixels wide at 96 dpi, drawn into 10000 dots
// on a 1200 dpi device, the wanted factor is 12.5 and playback already gives 12.5, so the
// painter's own scale is 1. An index out of range draws nothing.
void TPrintPages::paintPage(int index, QPainter& painter, const QRectF& target) const
{
    if (index < 0 || index >= PageCount())
        return;
    const TPrintPage& page = FPages[index];
    // An empty size would make the scale below divide by zero.
    if (page.size.isEmpty())
        return;
    painter.save();
    painter.translate(target.topLeft());
    // Playing a picture already scales it from its own resolution to the device's.
    const QPaintDevice* device = painter.device();
    const double dpiX = device ? device->logicalDpiX() / double(page.picture.logicalDpiX()) : 1;
    const double dpiY = device ? device->logicalDpiY() / double(page.picture.logicalDpiY()) : 1;
    painter.scale(target.width() / page.size.width() / dpiX,
                  target.height() / page.size.height() / dpiY);
    painter.drawPicture(0, 0, page.picture);
    painter.restore();
}

// Steps run from the type's template text through the parsed template and the record to the
// picture, and the page is appended last, so a failure at an earlier step leaves the list as it
// was. A null template field is refused here; an empty one goes on to the template cache.
bool TPrintPages::MakePrintablePage(TDbDatabase& db, qint64 corId, int mode, TTemplateKind kind,
                                    const TComposeOptions& options)
{
    const auto loaded = loadCertWithType(db, corId);
    if (!loaded)
        return false;
    const QVariant xml = loaded->type.value(templateField(kind));
    if (xml.isNull())
        return fail(u"the certificate type has no %1"_s.arg(templateField(kind)));
    QString error;
    const auto tmpl = CachedPrintTemplate(loaded->cert.value(u"cor_type"_s).toInt(), int(kind),
                                          xml.toString(), &error);
    if (!tmpl)
        return fail(error);
    // The certificate row read with the type serves the record too.
    const TPrintRecord record = LoadPrintRecord(db, corId, loaded->cert, *tmpl, mode);
    auto composed = ComposePage(*tmpl, record, mode, options, &error);
    if (!composed)
        return fail(error);
    // The first overflow since clear() is kept; later pages do not replace its line number and
    // count.
    if (composed->goodsOverflow && !FGoodsOverflow) {
        FGoodsOverflow = true;
        FFirstUnfitGoodsLine = composed->firstUnfitGoodsLine;
        FGoodsLineCount = composed->goodsLineCount;
    }
    const bool landscape = tmpl->orient == TPageOrientation::Landscape;
    // The template's width and height are those of the upright sheet: 210 by 297 in landscape
    // gives paper 297 by 210.
    const QSizeF paper =
        landscape ? QSizeF(tmpl->height, tmpl->width) : QSizeF(tmpl->width, tmpl->height);
    FPages << TPrintPage{composed->picture, composed->size,    paper, QRectF(QPointF(0, 0), paper),
                         composed->values,  composed->captions};
    return true;
}

namespace {

// The place nearest to `wanted` (moved in steps of a millimetre, up to 40 mm) where a mark
// or label touches nothing already taken and stays on the page.
QRect clearOf(const QRect& wanted, const QList<QRect>& taken, const QSize& page)
{
    const TPageUnits units;
    const int step = units.px(1);
    const QRect paper(QPoint(0, 0), page);
    const auto clear = [&](const QRect& at) {
        return paper.contains(at) &&
               std::none_of(taken.cbegin(), taken.cend(),
                            [&at](const QRect& other) { return other.intersects(at); });
    };
    // Ring 0 tries the wanted place itself, and each further ring tries the edge of a square one
    // step larger. Within a ring the shortest move wins: in ring 3 a move of (3, 0) beats (3, 3),
    // which is about 4.24 steps long. On a tie the first one tried stays, so a move left beats an
    // equal move right.
    for (int ring = 0; ring <= 40; ++ring) {
        std::optional<QRect> best;
        double bestDistance = 0;
        for (int dx = -ring; dx <= ring; ++dx) {
            for (int dy = -ring; dy <= ring; ++dy) {
                // Places inside the square were already tried by the smaller rings.
                if (qMax(qAbs(dx), qAbs(dy)) != ring)
                    continue;
                const QRect at = wanted.translated(dx * step, dy * step);
                const double distance = std::hypot(dx, dy);
                if (clear(at) && (!best || distance < bestDistance)) {
                    best = at;
                    bestDistance = distance;
                }
            }
        }
        if (best)
            return *best;
    }
    // With no free place in reach the mark is still drawn where it was wanted, even if it covers
    // something.
    return wanted;
}

} // namespace

bool TPrintPages::MakeAlignmentPage(TDbDatabase& db, qint64 corId, QPointF offsetMm)
{
    if (!MakePrintablePage(db, corId, pmBlankOnly, tkCertificate))
        return false;
    // A successful MakePrintablePage() has just appended this page. The reference stays valid
    // because nothing more is appended below.
    TPrintPage& page = FPages.last();
    const TPageUnits units;
    const QPoint offset(units.px(offsetMm.x()), units.px(offsetMm.y()));
    QPicture marked;
    QPainter painter(&marked);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawPicture(offset, page.picture);
    // Crosses near 15 mm in from each corner and near the middle, each moved off the
    // captions so that neither hides the other, on the same offset as the blank.
    const int arm = units.px(5);
    const int inset = units.px(15);
    const int room = arm + units.px(1);
    const QSize size = page.size;
    const QPoint targets[] = {{inset, inset},
                              {size.width() - inset, inset},
                              {inset, size.height() - inset},
                              {size.width() - inset, size.height() - inset},
                              {size.width() / 2, size.height() / 2}};
    // Captions, marks and the label are all placed in the picture's coordinates before the offset.
    // The offset is added only when drawing, so the calibration cannot change which places are
    // found free.
    QList<QRect> taken = page.captions;
    QList<QPoint> marks;
    for (const QPoint& target : targets) {
        // The side is odd, 2 * room + 1, so the centre of the square is exactly the target when it
        // was not moved. Each square is then taken, which keeps later crosses and the label away
        // from it.
        const QRect spot = clearOf(
            QRect(target - QPoint(room, room), QSize(2 * room + 1, 2 * room + 1)), taken, size);
        marks << spot.center();
        taken << spot;
    }
    for (const QPoint& mark : std::as_const(marks)) {
        const QPoint at = mark + offset;
        painter.drawLine(at - QPoint(arm, 0), at + QPoint(arm, 0));
        painter.drawLine(at - QPoint(0, arm), at + QPoint(0, arm));
        painter.drawEllipse(at, arm / 2, arm / 2);
    }
    const QString label =
        u"X %1 mm, Y %2 mm"_s.arg(offsetMm.x(), 0, 'f', 1).arg(offsetMm.y(), 0, 'f', 1);
    const QRect labelAt = clearOf(
        QRect(QPoint(marks[0].x() + room, marks[0].y() - arm), QSize(units.px(40), arm * 2)), taken,
        size);
    painter.drawText(labelAt.translated(offset), Qt::AlignLeft | Qt::AlignVCenter, label);
    // Recording must end before the picture is copied into the page, since the picture is
    // completed only when its painter ends.
    painter.end();
    page.picture = marked;
    page.marks = marks;
    return true;
}

// Appends to the pages already there. The margins set both the text area and its place: on 210 by
// 297 paper with 20 left, 10 right and 15 above and below, the text gets 180 by 267 at (20, 15).
// These pages carry no values or captions, so ValuesOutsideArea() finds nothing on them.
bool TPrintPages::AppendStatementPages(TDbDatabase& db, qint64 corId, int kind, QSizeF paperMm,
                                       const QMarginsF& marginsMm)
{
    const auto loaded = loadCertWithType(db, corId);
    if (!loaded)
        return false;
    const QString field = ChooseStatementField(
        kind, loaded->cert.value(u"cor_dest_code"_s).toString(), loaded->type.keys());
    const QString html = loaded->type.value(field).toString();
    if (html.trimmed().isEmpty())
        return fail(u"the certificate type has no %1"_s.arg(field));
    const QRectF place(QPointF(marginsMm.left(), marginsMm.top()),
                       QSizeF(paperMm.width() - marginsMm.left() - marginsMm.right(),
                              paperMm.height() - marginsMm.top() - marginsMm.bottom()));
    if (place.width() <= 0 || place.height() <= 0)
        return fail(u"the margins leave no room on the paper"_s);
    const TPageUnits units;
    const QSize size(units.px(place.width()), units.px(place.height()));
    const QList<QPicture> pictures = PaginateStatement(ReplaceStatementMarkers(html, loaded->cert),
                                                       place.size(), StatementFont());
    for (const QPicture& picture : pictures)
        FPages << TPrintPage{picture, size, paperMm, place};
    if (pictures.isEmpty())
        return fail(u"the statement text of %1 gives no page"_s.arg(field));
    return true;
}

// The template's page keeps the paper its template gives; `paperMm` and the margins apply to the
// text pages that follow.
bool TPrintPages::ComposeStatementPages(TDbDatabase& db, qint64 corId, int kind, QSizeF paperMm,
                                        const QMarginsF& marginsMm, const TComposeOptions& options)
{
    clear();
    if (!MakePrintablePage(db, corId, pmDataOnBlank, tkStatement, options))
        return false;
    return AppendStatementPages(db, corId, kind, paperMm, marginsMm);
}

int FirstUnfitGoodsLine(TDbDatabase& db, qint64 corId)
{
    TPrintPages pages;
    if (!pages.MakePrintablePage(db, corId, pmDataOnly, tkCertificate))
        return 0;
    return pages.goodsOverflow() ? qMax(1, pages.firstUnfitGoodsLine()) : 0;
}

QString GoodsCapacityWarning(int firstUnfitLine)
{
    // Both languages use %1, and a single arg() call fills every occurrence of it.
    return u"Товары не помещаются в графу 8: строка %1 и следующие не будут напечатаны.|"
           u"Товари не вміщуються в графу 8: рядок %1 і наступні не буде надруковано."_s.arg(
               firstUnfitLine);
}

// The size is taken from the picture's pixels, not from placeMm, so whole-pixel rounding of the
// page size cannot stretch the drawing. At 96 pixels per inch, 96 pixels are 25.4 mm, which at
// 1200 dpi become 1200 dots.
QRectF PagePlaceOnDevice(const TPrintPage& page, double dotsPerMmX, double dotsPerMmY)
{
    constexpr double mmPerPixel = MmPerInch / PageDpi;
    return QRectF(page.placeMm.left() * dotsPerMmX, page.placeMm.top() * dotsPerMmY,
                  page.size.width() * mmPerPixel * dotsPerMmX,
                  page.size.height() * mmPerPixel * dotsPerMmY);
}

// The range is cut to the pages that exist, so one wholly outside the list gives an empty result.
// Pixels become paper millimetres by scaling and adding the page's place: 96 pixels from the left
// on a page placed at 20 mm is 45.4 mm. Texts are compared after their spaces are simplified, so
// equal texts on different pages are named once.
QStringList ValuesOutsideArea(const TPrintPages& pages, int from, int to, const QRectF& areaMm)
{
    constexpr double mmPerPixel = MmPerInch / PageDpi;
    QStringList outside;
    for (int n = qMax(1, from); n <= qMin(to, pages.PageCount()); ++n) {
        const TPrintPage& page = pages.page(n - 1);
        for (const TPlacedValue& value : page.values) {
            const QRectF ink(page.placeMm.left() + value.rect.left() * mmPerPixel,
                             page.placeMm.top() + value.rect.top() * mmPerPixel,
                             value.rect.width() * mmPerPixel, value.rect.height() * mmPerPixel);
            const QString text = value.text.simplified();
            if (!areaMm.contains(ink) && !outside.contains(text))
                outside << text;
        }
    }
    return outside;
}

bool WritePagesToPdf(const TPrintPages& pages, const QString& fileName, QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (pages.PageCount() == 0)
        return fail(u"there is no page to write"_s);
    QPdfWriter writer(fileName);
    constexpr int resolution = 1200;
    writer.setResolution(resolution);
    writer.setCreator(u"Plemo"_s);
    const auto layoutOf = [](const TPrintPage& page) {
        // Portrait is right for wide pages too: paperMm is already turned, and Landscape would
        // swap 297 by 210 back to upright. Zero margins put the origin at the paper's corner, as
        // PagePlaceOnDevice() expects.
        return QPageLayout(QPageSize(page.paperMm, QPageSize::Millimeter), QPageLayout::Portrait,
                           QMarginsF(), QPageLayout::Millimeter);
    };
    writer.setPageLayout(layoutOf(pages.page(0)));
    QPainter painter;
    if (!painter.begin(&writer))
        return fail(u"cannot write %1"_s.arg(fileName));
    const double dotsPerMm = resolution / MmPerInch;
    for (int i = 0; i < pages.PageCount(); ++i) {
        const TPrintPage& page = pages.page(i);
        if (i > 0) {
            // The layout applies from the next page on, so it must be set before newPage(). The
            // first page's was set before the painter began.
            writer.setPageLayout(layoutOf(page));
            writer.newPage();
        }
        pages.paintPage(i, painter, PagePlaceOnDevice(page, dotsPerMm, dotsPerMm));
    }
    // Ending the painter finishes the document, so a failure here also counts as a failed write.
    if (!painter.end())
        return fail(u"cannot write %1"_s.arg(fileName));
    return true;
}

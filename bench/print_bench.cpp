// Printing a certificate on a fresh embedded database made from the program's defaults:
// composing the EUR.1 page of a certificate with 100 goods lines into a picture, against bare
// QPainter drawing the same texts, lines and frames at the same places; and paginating a
// three-page exporter's application, against bare QTextDocument pagination of the same HTML.

#include "benchcertificate.h"
#include "benchpair.h"
#include "certpage/certificatestore.h"
#include "printing/pagecomposer.h"
#include "printing/pageunits.h"
#include "printing/printpages.h"
#include "printing/printrecord.h"
#include "printing/statement.h"
#include "storage/dbdatabase.h"
#include "storage/defaultdatabase.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QTemporaryDir>
#include <QTextDocument>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int GoodsLines = 100;

// What a page picture draws, in drawing order, as bare QPainter calls would draw it again.
struct TTextOp
{
    QString text;
    // Already in the device's coordinates, with the painter's transform applied, so that it can be
    // drawn again without one.
    QPointF baseline;
    QFont font;
    QPen pen;
};
struct TLineOp
{
    QLineF line;
    QPen pen;
};
// Only the pen is kept, so a recorded rectangle is drawn again as a frame without a filling.
struct TRectOp
{
    QRectF rect;
    QPen pen;
};
struct TPathOp
{
    QPainterPath path;
    QPen pen;
    QBrush brush;
};
using TDrawOp = std::variant<TTextOp, TLineOp, TRectOp, TPathOp>;

// Keeps a list of what is drawn instead of painting it. QPainter reports state changes through
// updateState and shapes through the draw calls; each shape is stored with the pen then in force
// and with its coordinates already transformed.
class TRecordingEngine : public QPaintEngine
{
public:
    // AllFeatures tells QPainter that the engine can do everything, so that it does not replace
    // calls with emulated ones. The list belongs to the caller and must outlive the engine.
    explicit TRecordingEngine(std::vector<TDrawOp>& ops) : QPaintEngine(AllFeatures), FOps(ops) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }
    // Only the parts flagged as dirty are taken over, so the members keep the last known values
    // between calls. The font is not followed here because each text item brings its own.
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & DirtyTransform)
            FTransform = state.transform();
        if (state.state() & DirtyPen)
            FPen = state.pen();
        if (state.state() & DirtyBrush)
            FBrush = state.brush();
    }
    // The base class requires this method; pixmaps are left out of the list, so the bare drawing
    // has none either.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        // Takes the font from the text item, the pen from the last state change, and moves the
        // baseline point through the transform.
        FOps.push_back(TTextOp{item.text(), FTransform.map(p), item.font(), FPen});
    }
    void drawLines(const QLineF* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            FOps.push_back(TLineOp{FTransform.map(lines[i]), FPen});
    }
    // Qt has integer and floating-point forms of the call; both are stored in floating point, so
    // the replay needs one kind of line only.
    void drawLines(const QLine* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            FOps.push_back(TLineOp{FTransform.map(QLineF(lines[i])), FPen});
    }
    void drawRects(const QRectF* rects, int count) override
    {
        // mapRect gives an upright rectangle, which matches the drawn one as long as the transform
        // only shifts and scales.
        for (int i = 0; i < count; ++i)
            FOps.push_back(TRectOp{FTransform.mapRect(rects[i]), FPen});
    }
    void drawRects(const QRect* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            FOps.push_back(TRectOp{FTransform.mapRect(QRectF(rects[i])), FPen});
    }
    void drawPath(const QPainterPath& path) override
    {
        // Paths are the one kind stored with a brush, since they can be filled.
        FOps.push_back(TPathOp{FTransform.map(path), FPen, FBrush});
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override
    {
        // Each pair of neighbouring points becomes one line, so five points give four lines.
        for (int i = 0; i + 1 < count; ++i)
            FOps.push_back(TLineOp{FTransform.map(QLineF(points[i], points[i + 1])), FPen});
    }

private:
    std::vector<TDrawOp>& FOps;
    QTransform FTransform;
    QPen FPen;
    QBrush FBrush;
};

// A device of the picture's own resolution, so playing it changes no coordinate.
class TRecordingDevice : public QPaintDevice
{
public:
    // Keeps references to the picture and the list, so both must outlive the device.
    TRecordingDevice(const QPicture& picture, std::vector<TDrawOp>& ops)
        : FPicture(picture), FEngine(ops)
    {}
    ~TRecordingDevice() override = default;
    QPaintEngine* paintEngine() const override { return &FEngine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            // Width and height come from the picture's bounding rectangle, which drawBare sets to
            // the page size for the pictures it makes.
            return FPicture.boundingRect().width();
        case PdmHeight:
            return FPicture.boundingRect().height();
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return FPicture.logicalDpiX();
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return FPicture.logicalDpiY();
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        // Qt carries the pixel ratio here as an integer multiplied by this scale, so the scale
        // itself means a ratio of 1.
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    const QPicture& FPicture;
    // Mutable because paintEngine() is const in the base class and yet has to hand out a pointer
    // that can be changed.
    mutable TRecordingEngine FEngine;
};

// Plays the picture into a recording device and returns the calls that arrive there, in order. The
// painter is ended before the list is returned, so nothing is still pending on the device.
std::vector<TDrawOp> recordPicture(const QPicture& picture)
{
    std::vector<TDrawOp> ops;
    TRecordingDevice device(picture, ops);
    QPainter painter(&device);
    painter.drawPicture(0, 0, picture);
    painter.end();
    return ops;
}

// The time of closing the picture (Qt sums its bytes then) goes to closeMicros when given.
QPicture drawBare(const std::vector<TDrawOp>& ops, QSize size, double* closeMicros = nullptr)
{
    // Every operation sets its own pen, and text its own font too, so none depends on the one
    // before. This plain replay is the raw work that page composition is measured against.
    QPicture picture;
    picture.setBoundingRect(QRect(QPoint(0, 0), size));
    QPainter painter(&picture);
    for (const TDrawOp& op : ops) {
        if (const auto* text = std::get_if<TTextOp>(&op)) {
            painter.setFont(text->font);
            painter.setPen(text->pen);
            painter.drawText(text->baseline, text->text);
        } else if (const auto* line = std::get_if<TLineOp>(&op)) {
            painter.setPen(line->pen);
            painter.drawLine(line->line);
        } else if (const auto* rect = std::get_if<TRectOp>(&op)) {
            painter.setPen(rect->pen);
            painter.drawRect(rect->rect);
        } else if (const auto* path = std::get_if<TPathOp>(&op)) {
            painter.setPen(path->pen);
            painter.setBrush(path->brush);
            painter.drawPath(path->path);
            // Puts the brush back, since a rectangle that follows sets only its pen and would be
            // filled with the path's brush.
            painter.setBrush(Qt::NoBrush);
        }
    }
    // The clock covers painter.end() alone. That call is also part of the whole drawing time which
    // callers measure.
    QElapsedTimer timer;
    timer.start();
    painter.end();
    if (closeMicros)
        *closeMicros = double(timer.nsecsElapsed()) / 1000.0;
    return picture;
}

std::vector<TTextOp> textsOf(const std::vector<TDrawOp>& ops)
{
    // Copies the texts out in drawing order, since sameTexts compares them position by position.
    std::vector<TTextOp> texts;
    for (const TDrawOp& op : ops)
        if (const auto* text = std::get_if<TTextOp>(&op))
            texts.push_back(*text);
    return texts;
}

// The same texts in the same order, each within a pixel of the same baseline (a picture
// rounds what it records).
bool sameTexts(const std::vector<TTextOp>& a, const std::vector<TTextOp>& b)
{
    // Given both ends of both lists, std::equal returns false for different lengths and does not
    // read past the shorter one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const TTextOp& x, const TTextOp& y) {
                          const QPointF d = x.baseline - y.baseline;
                          // Each axis is judged by itself: a shift of 0.6 across and 1 down still
                          // passes, 1.5 in either direction does not.
                          return x.text == y.text && std::abs(d.x()) <= 1 && std::abs(d.y()) <= 1;
                      });
}

// Raw SQLite reading the rows a page is made of (the certificate, its type when asked, the rows its
// elements name by key, the goods rows) with statements prepared once, each value copied out
// as the C API gives it.
class TRawRecordReader
{
public:
    using TValue = std::variant<std::monostate, qint64, double, std::string>;

    TRawRecordReader(const QString& file, TDbDatabase& db, const TPrintRecord& record,
                     bool withType)
    {
        // A second connection to the same file, for reading only, beside the one the program
        // holds.
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &FDb, SQLITE_OPEN_READONLY,
                            nullptr) != SQLITE_OK)
            die(u"cannot open %1"_s.arg(file));
        add(db, u"cert"_s, u"cor_id"_s, u"cor_id"_s, record.corId);
        // The type row holds the page template, so it is read only when the program's side loads
        // the template too.
        if (withType)
            add(db, u"cert_types"_s, u"cor_type"_s, u"cor_type"_s,
                record.cert.value(u"cor_type"_s).toLongLong());
        for (auto it = record.related.cbegin(); it != record.related.cend(); ++it) {
            // The key has three parts, table, key field and value: "t;k;7" selects the rows of t
            // whose k is 7.
            const QStringList key = it.key().split(u';');
            add(db, key[0], key[1], key[1], key[2].toLongLong());
        }
        for (auto it = record.goods.cbegin(); it != record.goods.cend(); ++it) {
            // Here the key is the table followed by its index fields. For "t;a;b" the rows are
            // selected by a, which is compared with the certificate's id, and ordered by "a;b".
            const QStringList key = it.key().split(u';');
            add(db, key[0], key[1], key.mid(1).join(u';'), record.corId);
        }
    }
    ~TRawRecordReader()
    {
        // The statements go first, since sqlite3_close refuses to close a connection that still
        // has unfinalized ones.
        for (const TRead& read : FReads)
            sqlite3_finalize(read.statement);
        sqlite3_close(FDb);
    }
    // A copy would finalize the same statements and close the same connection a second time.
    TRawRecordReader(const TRawRecordReader&) = delete;
    TRawRecordReader& operator=(const TRawRecordReader&) = delete;

    // Every row of every read; the number of values read.
    qsizetype read(std::vector<std::vector<TValue>>& rows)
    {
        // Empties the caller's list first, so the same list can be passed in run after run.
        rows.clear();
        qsizetype values = 0;
        for (const TRead& read : FReads) {
            // Binding is allowed only on a statement that is not in the middle of its rows; the
            // reset at the end of each turn sees to that for the next call.
            sqlite3_bind_int64(read.statement, 1, read.key);
            const int columns = sqlite3_column_count(read.statement);
            while (sqlite3_step(read.statement) == SQLITE_ROW) {
                std::vector<TValue>& row = rows.emplace_back();
                row.reserve(columns);
                for (int c = 0; c < columns; ++c) {
                    // SQLite converts nothing here: each value is fetched in the type it is stored
                    // in.
                    switch (sqlite3_column_type(read.statement, c)) {
                    case SQLITE_INTEGER:
                        row.emplace_back(qint64(sqlite3_column_int64(read.statement, c)));
                        break;
                    case SQLITE_FLOAT:
                        row.emplace_back(sqlite3_column_double(read.statement, c));
                        break;
                    case SQLITE_NULL:
                        // An element without arguments is std::monostate, the first alternative,
                        // and stands for NULL.
                        row.emplace_back();
                        break;
                    // Text and blobs are both copied as plain bytes with their length, so a zero
                    // byte inside does not cut them short.
                    default: {
                        const auto* text =
                            static_cast<const char*>(sqlite3_column_blob(read.statement, c));
                        row.emplace_back(
                            std::string(text, size_t(sqlite3_column_bytes(read.statement, c))));
                    }
                    }
                }
                // NULL columns count as well, so 3 rows of 20 columns add 60.
                values += columns;
            }
            // Makes the statement ready to be bound and run again without preparing it anew.
            sqlite3_reset(read.statement);
        }
        return values;
    }

private:
    // The statement belongs to the reader, whose destructor finalizes it; the key is bound again
    // at each read.
    struct TRead
    {
        sqlite3_stmt* statement;
        qint64 key;
    };

    // The table's fields in their order, the rows whose key field holds the key, in the
    // index's order.
    void add(TDbDatabase& db, const QString& table, const QString& keyField, const QString& order,
             qint64 key)
    {
        // The field list comes from the program's own table definition, so both sides read the
        // same columns; an unknown table ends the bench.
        const auto def = db.tableDef(table);
        if (!def)
            die(db.lastError());
        QStringList columns;
        for (const TFieldDef& field : def->fields)
            columns << field.name;
        // With fields a and b, key field a and order "a;b" this gives "SELECT a, b FROM t WHERE a
        // = ? ORDER BY a,b, _refnr". The last field settles the order of rows that are equal in
        // the others.
        const QByteArray sql =
            u"SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %4, _refnr"_s
                .arg(columns.join(u", "_s), table, keyField, QString(order).replace(u';', u','))
                .toUtf8();
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(FDb, sql.constData(), int(sql.size()), &statement, nullptr) !=
            SQLITE_OK)
            die(QString::fromUtf8(sqlite3_errmsg(FDb)));
        FReads.push_back({statement, key});
    }

    sqlite3* FDb = nullptr;
    std::vector<TRead> FReads;
};

// The values of a record as composition reads them.
qsizetype valueCount(const TPrintRecord& record)
{
    // Counts values the way the raw reader counts columns, so that the two totals can be compared.
    // The certificate's type is not part of it.
    qsizetype values = record.cert.toHash().size();
    for (const auto& row : record.related)
        values += row ? row->toHash().size() : 0;
    for (const auto& rows : record.goods)
        for (const TPrintRow& row : rows.value_or(QList<TPrintRow>()))
            values += row.toHash().size();
    return values;
}

// Long enough for the application's text to run over three pages.
QString longText(const QString& what, int lines)
{
    // Each numbered line carries the given word, so the two fields filled with it hold different
    // texts.
    QStringList text;
    for (int i = 1; i <= lines; ++i)
        text << u"%1 %2: the goods were wholly obtained in Ukraine from raw materials of "
                u"Ukrainian origin, see the producer's declaration of 15.01.2026"_s.arg(what)
                    .arg(i);
    return text.join(u"\r\n"_s);
}

TCertificate certificate()
{
    // Starts from the shared bench certificate and adds the fields the application's text needs;
    // the two long fields bring 50 lines together.
    TCertificate c = BenchCertificate(GoodsLines);
    c.cert.insert(u"cor_btw1_name"_s, u"UKRAINE"_s);
    c.cert.insert(u"cor_btw2_name"_s, u"EUROPEAN UNION"_s);
    c.cert.insert(u"order_place"_s, u"KYIV"_s);
    c.cert.insert(u"order_conds"_s, longText(u"Condition"_s, 25));
    c.cert.insert(u"order_docs"_s, longText(u"Document"_s, 25));
    return c;
}

// The HTML the statement's text pages are made of, read as the program reads it.
QString statementHtml(TDbDatabase& db, qint64 corId, int kind)
{
    // Goes through the steps up to the layout: load the certificate and its type, choose the
    // type's field that holds the text, and replace the markers in it with the certificate's
    // values. A row that cannot be loaded ends the program.
    QString error;
    const auto cert = LoadCertRow(db, corId, &error);
    if (!cert)
        die(error);
    const auto type = LoadCertTypeRow(db, cert->value(u"cor_type"_s), &error);
    if (!type)
        die(error);
    // The choice depends on the kind of statement and the destination code, and is made among the
    // fields that the type row has.
    const QString field =
        ChooseStatementField(kind, cert->value(u"cor_dest_code"_s).toString(), type->keys());
    return ReplaceStatementMarkers(type->value(field).toString(), *cert);
}

// Bare QTextDocument: the HTML laid out for a 96-dpi page and each page drawn into a picture.
QList<QPicture> paginateBare(const QString& html, QSizeF pagePx, const QFont& font)
{
    // Nothing is painted on this one-pixel image; it only tells the layout the resolution. 96 dots
    // per inch are 96 / 0.0254 = 3779.5 dots per metre, rounded to 3780.
    QImage device(1, 1, QImage::Format_ARGB32);
    const int dotsPerMeter = int(std::lround(96 / 0.0254));
    device.setDotsPerMeterX(dotsPerMeter);
    device.setDotsPerMeterY(dotsPerMeter);
    QTextDocument doc;
    // Set before the text goes in, so that the text is laid out at this resolution from the start.
    doc.documentLayout()->setPaintDevice(&device);
    doc.setDefaultFont(font);
    // The page size passed in is already the area inside the paper's margins, so the document must
    // not add one of its own.
    doc.setDocumentMargin(0);
    doc.setPageSize(pagePx);
    doc.setHtml(html);
    QList<QPicture> pictures;
    for (int i = 0; i < doc.pageCount(); ++i) {
        QPicture picture;
        picture.setBoundingRect(QRect(QPoint(0, 0), pagePx.toSize()));
        QPainter painter(&picture);
        // The document is one tall strip. With a page height of 1000, page index 2 covers 2000 to
        // 3000, and moving the painter up by 2000 brings it to the top of the picture.
        painter.translate(0, -i * pagePx.height());
        doc.drawContents(&painter, QRectF(QPointF(0, i * pagePx.height()), pagePx));
        painter.end();
        pictures << picture;
    }
    return pictures;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the application object, which picks its platform plugin when it is
    // constructed. A value set from outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("PLEMO_HOME", QFile::encodeName(home.path()));
    QString error;
    // Opened after the home folder and the environment are in place; the certificate saved next is
    // the one all measurements below use.
    auto db = OpenEmbeddedDatabase(home.filePath(u"database"_s), &error);
    if (!db)
        die(error);
    const TSaveResult saved = SaveCertificate(*db, certificate());
    if (!saved.ok)
        die(saved.error);
    const qint64 corId = saved.corId;

    // The certificate page: template and record read once, composition timed.
    const auto cert = LoadCertRow(*db, corId, &error);
    // A missing certificate leads to an empty type, so the one test below covers both loads, and
    // error holds the message of the one that failed.
    const auto type =
        cert ? LoadCertTypeRow(*db, cert->value(u"cor_type"_s), &error) : std::nullopt;
    if (!type)
        die(error);
    const auto tmpl = ParsePrintTemplate(type->value(u"print_mask"_s).toString(), &error);
    if (!tmpl)
        die(error);
    const auto record = LoadPrintRecord(*db, corId, *tmpl, &error);
    if (!record)
        die(error);
    // Composed once untimed, to have a finished page from which the raw side's drawing calls can
    // be taken.
    const auto composed = ComposePage(*tmpl, *record, pmDataOnBlank, {}, &error);
    if (!composed)
        die(error);
    // Recording the program's own page guarantees that the bare side draws what the program drew.
    const std::vector<TDrawOp> ops = recordPicture(composed->picture);
    const QPicture bare = drawBare(ops, composed->size);
    const std::vector<TTextOp> texts = textsOf(ops);
    // Plays the bare picture through the recorder as well and compares the texts, so a lost or
    // shifted text stops the bench before anything is timed.
    if (!sameTexts(textsOf(recordPicture(bare)), texts))
        die(u"the bare picture does not draw the same texts at the same places"_s);
    // When the goods overflow, the number that fit is one less than the first line that did not: a
    // first unfit line of 31 means 30 fit.
    std::printf("EUR.1 page: %d goods lines, %d fit the goods box; %d texts, %zu draw calls\n",
                GoodsLines,
                composed->goodsOverflow ? composed->firstUnfitGoodsLine - 1 : GoodsLines,
                int(texts.size()), ops.size());
    std::printf("picture bytes: program %u, bare %u\n", composed->picture.size(), bare.size());

    // Shared by the next two measurements, so their ratios rest on the same raw work.
    const auto rawCompose = [&] { (void)drawBare(ops, composed->size); };
    const auto [oursPage, rawPage] = medianMicros(
        201,
        [&] {
            if (!ComposePage(*tmpl, *record, pmDataOnBlank, {}, &error))
                die(error);
        },
        rawCompose);
    report("compose EUR.1 page, 100 goods lines", oursPage, rawPage, 1.5);
    // Starts from the database and the certificate's id alone, so loading is timed here too, while
    // the raw side only draws. Without a target the row is printed but not put into the summary.
    const auto [oursMake, rawMake] = medianMicros(
        201,
        [&] {
            TPrintPages pages;
            if (!pages.MakePrintablePage(*db, corId, pmDataOnBlank, tkCertificate))
                die(pages.lastError());
        },
        rawCompose);
    report("  with reading template and record", oursMake, rawMake, 0);

    // Reading the record alone, against raw SQLite reading the same rows.
    const QString dbFile = EmbeddedDatabaseFile(home.filePath(u"database"_s));
    {
        // Made without the type row, because valueCount does not count one and the totals below
        // would differ.
        TRawRecordReader raw(dbFile, *db, *record, false);
        std::vector<std::vector<TRawRecordReader::TValue>> rawRows;
        const qsizetype values = raw.read(rawRows);
        // An untimed read first shows that both sides handle the same number of values; otherwise
        // the times could not be compared.
        if (values != valueCount(*record))
            die(u"raw SQLite reads %1 values, the program %2"_s.arg(values).arg(
                valueCount(*record)));
        std::printf("the page's record: %zu rows, %lld values\n", rawRows.size(), qint64(values));
        const auto [ours, rawRead] = medianMicros(
            201,
            [&] {
                if (!LoadPrintRecord(*db, corId, *tmpl, &error))
                    die(error);
            },
            [&] { (void)raw.read(rawRows); });
        report("read the page's record", ours, rawRead, 0);
    }

    // Where the time of a page with reading goes, data on blank.
    {
        // The median of 101 runs for a single piece of work, with no raw side to take turns with;
        // index 50 is the middle one.
        const auto timed = [](const std::function<void()>& work) {
            std::vector<double> times;
            for (int i = 0; i < 101; ++i) {
                QElapsedTimer timer;
                timer.start();
                work();
                times.push_back(double(timer.nsecsElapsed()) / 1000.0);
            }
            std::sort(times.begin(), times.end());
            return times[times.size() / 2];
        };
        const QString xml = type->value(u"print_mask"_s).toString();
        // The row is used without a test, as the same certificate was already loaded above.
        const double readCert = timed([&] {
            const auto row = LoadCertRow(*db, corId, &error);
            (void)LoadCertTypeRow(*db, row->value(u"cor_type"_s), &error);
        });
        const double parse = timed([&] { (void)ParsePrintTemplate(xml, &error); });
        const double readRecord = timed([&] { (void)LoadPrintRecord(*db, corId, *tmpl, &error); });
        const double compose =
            timed([&] { (void)ComposePage(*tmpl, *record, pmDataOnBlank, {}, &error); });
        // Gets one closing time per run, 101 in all. It is sorted by itself, so its median may
        // come from another run than the median of the whole drawing.
        std::vector<double> closes;
        const double bareDrawing = timed([&] {
            double close = 0;
            (void)drawBare(ops, composed->size, &close);
            closes.push_back(close);
        });
        std::sort(closes.begin(), closes.end());
        std::printf("  parts: certificate and type rows %.1f us, template parsed %.1f us (%lld "
                    "characters), record read %.1f us, composed %.1f us\n",
                    readCert, parse, qint64(xml.size()), readRecord, compose);
        std::printf("  bare drawing %.1f us, of which closing its picture %.1f us\n", bareDrawing,
                    closes[closes.size() / 2]);
    }

    // Each mode with its template and record read, as printing does, against bare drawing of
    // that mode's texts and lines.
    for (const auto& [mode, name] :
         {std::pair{pmDataOnly, "data only"}, std::pair{pmBlankOnly, "blank only"},
          std::pair{pmDataOnBlank, "data on blank"}}) {
        // Composed untimed once per mode, because each mode draws different parts of the page and
        // needs its own list of calls.
        const auto modePage = ComposePage(*tmpl, *record, mode, {}, &error);
        if (!modePage)
            die(error);
        const std::vector<TDrawOp> modeOps = recordPicture(modePage->picture);
        const auto [ours, raw] = medianMicros(
            201,
            [&] {
                TPrintPages pages;
                if (!pages.MakePrintablePage(*db, corId, mode, tkCertificate))
                    die(pages.lastError());
            },
            [&] { (void)drawBare(modeOps, modePage->size); });
        // Kept in a variable because report takes a plain pointer, which must stay valid during
        // the call.
        const QByteArray what = "compose EUR.1 page read, " + QByteArray(name);
        report(what.constData(), ours, raw, 1.5);
        // Template and record are already in memory here, so the difference from the figure before
        // it is the cost of loading them.
        const auto [oursCompose, rawDrawing] = medianMicros(
            201,
            [&] {
                if (!ComposePage(*tmpl, *record, mode, {}, &error))
                    die(error);
            },
            [&] { (void)drawBare(modeOps, modePage->size); });
        report("  composition alone", oursCompose, rawDrawing, 0);
        // The same page against raw SQLite reading the rows this mode prints (and the
        // template's row) followed by bare drawing.
        TRawRecordReader rawRecord(dbFile, *db, LoadPrintRecord(*db, corId, *cert, *tmpl, mode),
                                   true);
        // The same list is used for every raw read, which empties it before filling it again.
        std::vector<std::vector<TRawRecordReader::TValue>> rows;
        const auto [oursRead, rawRead] = medianMicros(
            201,
            [&] {
                TPrintPages pages;
                if (!pages.MakePrintablePage(*db, corId, mode, tkCertificate))
                    die(pages.lastError());
            },
            [&] {
                (void)rawRecord.read(rows);
                (void)drawBare(modeOps, modePage->size);
            });
        // Both sides now read and draw, so this ratio leaves out the unavoidable cost of SQLite;
        // it is shown without a target.
        report("  against raw read + bare drawing", oursRead, rawRead, 0);
    }

    // The exporter's application: the text pages after the template's first page.
    const QSizeF paper(210, 297);
    const QMarginsF margins(10, 10, 10, 10);
    TPrintPages statement;
    // An untimed run that gives the page count against which the bare pagination is checked.
    if (!statement.AppendStatementPages(*db, corId, skByCountry, paper, margins))
        die(statement.lastError());
    const QString html = statementHtml(*db, corId, skByCountry);
    const TPageUnits units;
    // The paper less its margins: 210 - 2 * 10 = 190 mm wide and 297 - 2 * 10 = 277 mm high,
    // turned into pixels.
    const QSizeF pagePx(units.px(190), units.px(277));
    const int barePages = int(paginateBare(html, pagePx, StatementFont()).size());
    // Different page counts would mean that the two sides lay out different text or sizes, so the
    // bench stops instead of timing them.
    if (barePages != statement.PageCount())
        die(u"bare pagination gives %1 pages, the program %2"_s.arg(barePages).arg(
            statement.PageCount()));
    std::printf("application text: %d pages of %lld characters of HTML\n", barePages,
                qint64(html.size()));
    // The HTML is prepared beforehand, so the raw side spends its time only on layout and on
    // drawing the pages.
    const auto rawPaginate = [&] { (void)paginateBare(html, pagePx, StatementFont()); };
    const auto [oursText, rawText] = medianMicros(
        15,
        [&] {
            TPrintPages pages;
            if (!pages.AppendStatementPages(*db, corId, skByCountry, paper, margins))
                die(pages.lastError());
        },
        rawPaginate);
    report("paginate application text", oursText, rawText, 1.5);
    // The raw side is still the text pages alone, so the ratio also holds the cost of the template
    // page and gets no target.
    const auto [oursWhole, rawWhole] = medianMicros(
        15,
        [&] {
            TPrintPages pages;
            if (!pages.ComposeStatementPages(*db, corId, skByCountry, paper, margins))
                die(pages.lastError());
        },
        rawPaginate);
    report("  with its template page first", oursWhole, rawWhole, 0);

    // The raw readers were closed at the end of their blocks; the program's connection is closed
    // here, before the temporary folder is removed.
    db.reset();
    return 0;
}

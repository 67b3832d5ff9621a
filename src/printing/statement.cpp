/*
 * Provides the steps that turn a statement text into printable pages: choosing the field that
 * holds it, filling in certificate values and laying out the HTML as pictures. The steps share no
 * state and do not call one another, so the caller passes the result of one to the next. Markers
 * have to be replaced before pagination, because the layout treats them as ordinary text.
 */
#include "statement.h"

#include "base/shortdate.h"
#include "pageunits.h"
#include "printrecord.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

using namespace Qt::Literals::StringLiterals;

namespace {

// Takes the text between the marker signs, such as "cert->remark", and splits it at the first
// arrow. Empty text is returned for whatever cannot be resolved, and that is what removes the
// marker.
QString markerValue(const QString& marker, const TPrintRow& cert)
{
    const qsizetype arrow = marker.indexOf(u"->"_s);
    if (arrow < 0)
        return {};
    const QString table = marker.left(arrow).trimmed();
    const QString field = marker.mid(arrow + 2).trimmed();
    if (table.compare(u"cert"_s, Qt::CaseInsensitive) != 0 || !cert.has(field))
        return {};
    const QVariant value = cert.value(field);
    if (value.isNull())
        return {};
    // Dates are caught before toString, which would write them in ISO form.
    if (value.typeId() == QMetaType::QDate)
        return ShortDateText(value.toDate());
    if (value.typeId() == QMetaType::QDateTime)
        return ShortDateText(value.toDateTime().date());
    // Values are the user's text, not markup: "<" in a remark stays a "<".
    QString text = value.toString().toHtmlEscaped();
    // Escaping has to come first, or these tags would be escaped too and show as text. The
    // two-character break goes before the single one, otherwise a carriage return would be left in
    // front of each tag.
    text.replace(u"\r\n"_s, u"<br>"_s);
    text.replace(u"\n"_s, u"<br>"_s);
    return text;
}

} // namespace

bool IsEftaDestination(const QString& destCode)
{
    static const QStringList efta = {u"EF"_s, u"IS"_s, u"NO"_s, u"CH"_s, u"LI"_s};
    return efta.contains(destCode.trimmed().toUpper());
}

QString ChooseStatementField(int kind, const QString& destCode, const QStringList& typeFields)
{
    static const QStringList fields = {u"statement_text"_s, u"statement_eu"_s, u"statement_pem"_s};
    const bool efta = IsEftaDestination(destCode);
    int k = qBound(0, kind, 3);
    // Kind 0 to "DE" becomes 2 and gives index 1, statement_eu. Kind 3 to "NO" becomes 1, and kind
    // 0 to "NO" stays 0; both give index 0, statement_text.
    if (k == skByCountry && !efta)
        k = skEu;
    else if (k > 0 && efta)
        k = skEfta;
    int index = k > 0 ? k - 1 : 0;
    const auto present = [&typeFields](const QString& name) {
        return typeFields.contains(name, Qt::CaseInsensitive);
    };
    while (index > 0 && !present(fields[index]))
        --index;
    return fields[index];
}

QString ReplaceStatementMarkers(const QString& html, const TPrintRow& cert)
{
    QString text = html;
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = text.indexOf(u"[="_s, from);
        if (start < 0)
            break;
        // The search starts past the opening sign, so the "=" in "[=]" is not also taken as the
        // start of a closing sign.
        const qsizetype end = text.indexOf(u"=]"_s, start + 2);
        if (end < 0)
            break;
        const QString value = markerValue(text.mid(start + 2, end - start - 2), cert);
        text.replace(start, end + 2 - start, value);
        // Continuing after the inserted value keeps a "[=" in the user's own text from being
        // expanded as a marker.
        from = start + value.size();
    }
    return text;
}

QFont StatementFont()
{
    QFont font(u"Times New Roman"_s);
    font.setPixelSize(TPageUnits().fontPixels(10));
    return font;
}

QList<QPicture> PaginateStatement(const QString& html, QSizeF pageMm, const QFont& font)
{
    const TPageUnits units;
    const QSizeF page(units.px(pageMm.width()), units.px(pageMm.height()));
    // Laid out for a 96-dpi device, so point sizes in the HTML come out as on the blank.
    QImage device(1, 1, QImage::Format_ARGB32);
    // At 96 dpi this is 3779.53, rounded to 3780. The image only supplies the resolution; nothing
    // is drawn on it.
    const int dotsPerMeter = int(std::lround(PageDpi / 0.0254));
    device.setDotsPerMeterX(dotsPerMeter);
    device.setDotsPerMeterY(dotsPerMeter);
    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(&device);
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    doc.setPageSize(page);
    doc.setHtml(html);
    QList<QPicture> pictures;
    for (int i = 0; i < doc.pageCount(); ++i) {
        QPicture picture;
        picture.setBoundingRect(QRect(QPoint(0, 0), page.toSize()));
        QPainter painter(&picture);
        // With pages 1000 pixels high, the second page covers 1000 to 2000 of the document. The
        // shift by -1000 brings it to the top, and the rectangle below, in document coordinates,
        // cuts off its neighbours.
        painter.translate(0, -i * page.height());
        doc.drawContents(&painter, QRectF(QPointF(0, i * page.height()), page));
        painter.end();
        pictures << picture;
    }
    return pictures;
}

/*
 * Turns rows of a sheet into an XML list of goods lines, following a scheme that says which rows,
 * columns and invoice cells to read. Scheme items are filled from stored lines or typed values and
 * count rows and columns from 0, while people see rows from 1 and columns as letters.
 * BuildGoodsImport() checks the scheme, reads the invoice cells once, then walks the rows and
 * writes straight into one byte buffer. A record is opened before its row is known to hold
 * anything and is cut off again if it stays empty.
 */
#include "loadscheme.h"

#include "base/shortdate.h"
#include "workbook.h"

#include <algorithm>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace {

// TLoadScheme::caption() takes entry number - 1, so the order must follow the Item enumeration.
// Each entry holds the Russian and the Ukrainian text joined by '|'.
const char16_t* const Captions[TLoadScheme::ItemCount] = {
    u"Начальная строка|Початковий рядок",
    u"Конечная строка|Кінцевий рядок",
    u"8.Маркировка, описание товаров|8.Маркування, опис товарів",
    u"9.Вес брутто|9.Вага брутто",
    u"9.Единица измерения (код)|9.Одиниця виміру (код)",
    u"9.Единица измерения (наименование)|9.Одиниця виміру (назва)",
    u"10.Номер инвойса|10.Номер інвойсу",
    u"10.Дата инвойса|10.Дата інвойсу",
};

// Invoice dates up to this day are not sent.
const QDate EarliestInvoiceDate(2001, 1, 1);

// A refusal leaves the document empty and lines at 0, so callers must look at the result first.
TGoodsImport refused(const QString& message)
{
    TGoodsImport result;
    result.result = TGoodsImport::Result::Refused;
    result.message = message;
    return result;
}

// A byte buffer written through a pointer: a load of thousands of lines makes megabytes of
// document, and QByteArray's appends cost more than the writing.
class TByteBuffer
{
public:
    // The size of the array is the room taken; FUsed tells how much of it holds text.
    explicit TByteBuffer(qsizetype capacity) { FBytes.resize(qMax<qsizetype>(capacity, 64)); }
    // Room for up to `size` bytes at the end; close() says how many were written.
    char* open(qsizetype size)
    {
        // Growing at least doubles the array, so many small writes cause few copies. The resize
        // may move the bytes, which makes a pointer from an earlier open() invalid.
        if (FUsed + size > FBytes.size())
            FBytes.resize(qMax(FBytes.size() * 2, FUsed + size));
        return FBytes.data() + FUsed;
    }
    // The end must lie in the room given by the last open(), with no other write in between, as
    // the length is counted from the start of the array.
    void close(const char* end) { FUsed = end - FBytes.constData(); }
    void put(const char* text, qsizetype size)
    {
        std::memcpy(open(size), text, std::size_t(size));
        FUsed += size;
    }
    // N counts the closing NUL of a literal, which must not get into the document.
    template <std::size_t N> void put(const char (&text)[N]) { put(text, qsizetype(N - 1)); }
    void put(const QByteArray& bytes) { put(bytes.constData(), bytes.size()); }
    qsizetype size() const { return FUsed; }
    // Moves the mark back; the bytes past it stay until the next write covers them.
    void truncate(qsizetype size) { FUsed = size; }
    QByteArray take()
    {
        // Cuts off the room not written to. FUsed is not reset, so the buffer is not for use after
        // this.
        FBytes.resize(FUsed);
        return std::move(FBytes);
    }

private:
    QByteArray FBytes;
    qsizetype FUsed = 0;
};

// Bytes an escaped character may take: "&amp;" or a reference "&#NN;".
constexpr qsizetype MaxEscaped = 5;

// One ASCII character of element text as pugixml writes it: "&", "<", ">" and control
// characters other than tab and line ends as references.
char* putAscii(char* out, char c)
{
    // Where char is signed, the cast keeps UTF-8 bytes from 0x80 up from counting as negative, so
    // putUtf8Text() can send them through here unchanged.
    const auto code = static_cast<unsigned char>(c);
    if (code >= 32 && c != '&' && c != '<' && c != '>') {
        *out++ = c;
        return out;
    }
    const auto copy = [&out](const char* text, std::size_t size) {
        std::memcpy(out, text, size);
        out += size;
    };
    if (c == '&')
        copy("&amp;", 5);
    else if (c == '<')
        copy("&lt;", 4);
    else if (c == '>')
        copy("&gt;", 4);
    else if (c == '\t' || c == '\n' || c == '\r')
        *out++ = c;
    else {
        // Codes here are below 32, so two digits are enough: 11 gives "&#11;" and 1 gives "&#01;".
        const char reference[] = {'&', '#', char('0' + code / 10), char('0' + code % 10), ';'};
        copy(reference, sizeof reference);
    }
    return out;
}

// Element text as pugixml writes it from UTF-8: up to the first NUL, escaped.
void putUtf8Text(TByteBuffer& buffer, const char* text, qsizetype size)
{
    char* out = buffer.open(size * MaxEscaped);
    for (qsizetype i = 0; i < size && text[i] != 0; ++i)
        out = putAscii(out, text[i]);
    buffer.close(out);
}

// A cell's text as element text, encoded straight into the buffer. Surrogates (and a lone
// one's replacement) are left to Qt's encoder.
void putText(TByteBuffer& buffer, QStringView text)
{
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); })) {
        const QByteArray utf8 = text.toUtf8();
        putUtf8Text(buffer, utf8.constData(), utf8.size());
        return;
    }
    // Five bytes per UTF-16 unit also cover the two or three bytes of a non-ASCII character, so
    // the loop needs no room checks. U+0416 takes the two-byte branch and becomes 0xD0 0x96.
    char* out = buffer.open(text.size() * MaxEscaped);
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        // Stops at NUL as putUtf8Text() does, so both ways cut a text at the same place.
        if (c == 0)
            break;
        if (c < 0x80) {
            out = putAscii(out, char(c));
        } else if (c < 0x800) {
            *out++ = char(0xc0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3f));
        } else {
            *out++ = char(0xe0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3f));
            *out++ = char(0x80 | (c & 0x3f));
        }
    }
    buffer.close(out);
}

// The result document, written as pugixml saved its tree before: raw, no declaration. Room
// for a line of some 500 bytes is taken at once; pages left unwritten cost nothing.
class TGoodsDocument
{
public:
    TGoodsDocument(bool clearEarlier, qsizetype rows) : FBytes(rows * 512)
    {
        FBytes.put("<xlsload><clear>");
        FBytes.put(clearEarlier ? "1" : "0", 1);
        FBytes.put("</clear>");
    }
    void beginRecord()
    {
        // Taken before the opening tag is written, so dropRecord() removes the tag along with any
        // columns.
        FRecord = FBytes.size();
        FBytes.put("<record>");
    }
    void dropRecord() { FBytes.truncate(FRecord); }
    void endRecord() { FBytes.put("</record>"); }
    // Index is a goods grid column, 0 to 5.
    void column(int index, QStringView value)
    {
        beginColumn(index);
        putText(FBytes, value);
        FBytes.put("</value></column>");
    }
    // A value already written as element text.
    void writtenColumn(int index, const QByteArray& text)
    {
        beginColumn(index);
        FBytes.put(text);
        FBytes.put("</value></column>");
    }
    QByteArray finish()
    {
        // Closes the root and gives the bytes away, so this must be the last call on the document.
        FBytes.put("</xlsload>");
        return FBytes.take();
    }

private:
    void beginColumn(int index)
    {
        char start[] = "<column><index>0</index><value>";
        // The digit follows "<column>" (8 characters) and "<index>" (7), so it stands at offset
        // 15. One character is replaced, hence an index must be a single digit.
        start[15] = char('0' + index);
        FBytes.put(start);
    }

    TByteBuffer FBytes;
    qsizetype FRecord = 0;
};

// Escapes a value once, so that the same invoice number and date can be copied into thousands of
// records without encoding them again.
QByteArray writtenText(const QString& value)
{
    TByteBuffer text(value.size() * MaxEscaped);
    putText(text, value);
    return text.take();
}

} // namespace

QString ColumnLetters(int column)
{
    // One letter names 26 columns and two letters 26 * 26 more, together 702.
    if (column < 0 || column >= 26 * 27)
        return {};
    if (column < 26)
        return QString(QChar(u'A' + column));
    // The first letter counts from 1, because "AA" follows "Z": for 701, 701 / 26 - 1 = 25 and 701
    // % 26 = 25 give "ZZ".
    return QString(QChar(u'A' + column / 26 - 1)) + QChar(u'A' + column % 26);
}

int ColumnFromLetters(QStringView letters)
{
    if (letters.isEmpty() || letters.size() > 2)
        return -1;
    int column = 0;
    for (const QChar c : letters) {
        const char16_t upper = c.toUpper().unicode();
        if (upper < u'A' || upper > u'Z')
            return -1;
        // Letters act as digits from 1 to 26: "AA" gives 1, then 1 * 26 + 1 = 27, and the final -
        // 1 makes it column 26. Lower case counts the same.
        column = column * 26 + (upper - u'A' + 1);
    }
    return column - 1;
}

QString FilterTypedValue(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // The range from 'A' to 'z' also holds six signs between 'Z' and 'a', such as '_';
        // ColumnFromLetters() answers these with -1.
        if (code < 32 || (code >= u'0' && code <= u'9') || (code >= u'A' && code <= u'z'))
            result.append(c);
    }
    return result;
}

namespace {

// The leading number of text, default when there is none, never below 1.
int typedNumber(QStringView text, int fallback)
{
    qsizetype digits = 0;
    while (digits < text.size() && text[digits].isDigit())
        ++digits;
    bool ok = false;
    // Nine digits fit an int, so a longer run is cut instead of overflowing. With no digits the
    // conversion fails and the fallback is returned; "0" becomes 1.
    const qint64 value = text.left(qMin<qsizetype>(digits, 9)).toLongLong(&ok);
    return ok ? int(qMax<qint64>(1, value)) : fallback;
}

} // namespace

void TLoadXlsItem::setTypedValue(const QString& typed, int lastRow)
{
    const QString text = FilterTypedValue(typed).trimmed();
    if (isRow) {
        // With lastRow 99, "250" is held to 100 and stored as row 99; "abc" has no number and
        // becomes row 0.
        setRow(qMin(typedNumber(text, 1), qMax(1, lastRow + 1)) - 1);
        return;
    }
    if (isCell) {
        if (text.isEmpty()) {
            row = -1;
            column = -1;
            used = false;
            return;
        }
        qsizetype letters = 0;
        // Codes above 63 are the letters and signs the filter let through, so the first digit ends
        // the column part: "B4" splits into "B" and "4", giving column 1 and row 3. A bare "B"
        // means its first row.
        while (letters < text.size() && text[letters].unicode() > 63)
            ++letters;
        setColumn(ColumnFromLetters(QStringView(text).left(letters)));
        const int number = typedNumber(QStringView(text).mid(letters), 1);
        row = number - 1;
        // setColumn() has already set used from the letters, so a cell with bad letters stays
        // unused whatever its row.
        used = used && row >= 0;
        return;
    }
    setColumn(ColumnFromLetters(text));
}

QString TLoadXlsItem::displayValue() const
{
    if (isRow)
        return row >= 0 ? QString::number(row + 1) : QString();
    if (isCell)
        return row >= 0 && column >= 0 ? ColumnLetters(column) + QString::number(row + 1)
                                       : QString();
    return ColumnLetters(column);
}

QString TLoadXlsItem::line() const
{
    // Flags are written as 0 or 1 because readLine() parses all seven fields as numbers. Item 3
    // set to column "F" gives "3;5;-1;1;0;0;0".
    return u"%1;%2;%3;%4;%5;%6;%7"_s.arg(number)
        .arg(column)
        .arg(row)
        .arg(int(used))
        .arg(int(isRow))
        .arg(int(isStart))
        .arg(int(isCell));
}

bool TLoadXlsItem::readLine(const QString& text)
{
    const QStringList parts = text.split(u';');
    if (parts.size() != 7)
        return false;
    // All fields are parsed before any is stored, so a bad line leaves the item as it was.
    int values[7];
    for (int i = 0; i < 7; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    if (values[0] != number)
        return false;
    // The three kind flags must parse but are not taken over, as the constructor sets them. Used
    // is taken as stored even when the column becomes -1, so BuildGoodsImport() checks both.
    column = values[1] >= 0 && values[1] < TWorkbook::MaxColumns ? values[1] : -1;
    row = values[2] >= 0 ? values[2] : -1;
    used = values[3] != 0;
    return true;
}

// The kind flags follow from the item number alone; places stay at -1 until a value is set or
// read.
TLoadScheme::TLoadScheme()
{
    for (int n = 1; n <= ItemCount; ++n) {
        TLoadXlsItem& it = item(n);
        it.number = n;
        it.isRow = n == StartRow || n == EndRow;
        it.isStart = n == StartRow;
        it.isCell = n == InvoiceNumber || n == InvoiceDate;
    }
}

QString TLoadScheme::caption(int number)
{
    return number >= 1 && number <= ItemCount ? QString::fromUtf16(Captions[number - 1])
                                              : QString();
}

QStringList TLoadScheme::lines() const
{
    QStringList result;
    for (const TLoadXlsItem& it : FItems)
        result << it.line();
    return result;
}

void TLoadScheme::readLines(const QStringList& lines)
{
    for (TLoadXlsItem& it : FItems) {
        // The ';' makes the number match whole. A matching line that fails to parse does not end
        // the search, so a later good one still counts.
        const QString prefix = QString::number(it.number) + u';';
        for (const QString& text : lines) {
            if (text.startsWith(prefix) && it.readLine(text))
                break;
        }
    }
}

// Used is left alone, so an item may be marked used and have no place.
void TLoadScheme::clearPlaces()
{
    for (TLoadXlsItem& it : FItems) {
        it.row = -1;
        it.column = -1;
    }
}

// setRow() also marks the bound as used. A start row past lastRow is kept; the end row then lies
// before it and BuildGoodsImport() refuses the range.
void TLoadScheme::fitRows(int firstRow, int lastRow)
{
    TLoadXlsItem& start = item(StartRow);
    if (start.row < firstRow)
        start.setRow(firstRow);
    TLoadXlsItem& end = item(EndRow);
    if (end.row < firstRow || end.row > lastRow)
        end.setRow(lastRow);
}

QString UndatedLinesText(const QString& cell, const QList<int>& rows)
{
    QStringList numbers;
    for (const int row : rows)
        numbers << QString::number(row);
    // replace() fills every occurrence of a placeholder, so both language halves get the cell and
    // the rows.
    return u"В ячейке %1 нет даты инвойса; строки листа %2 внесены без даты|"
           u"У комірці %1 немає дати інвойсу; рядки аркуша %2 внесено без дати"_s
               .replace(u"%1"_s, cell)
               .replace(u"%2"_s, numbers.join(u", "_s));
}

TGoodsImport BuildGoodsImport(const TWorkbook& book, int sheetIndex, const TLoadScheme& scheme,
                              bool clearEarlier)
{
    TGoodsImport result;
    const TSheet* sheet = book.sheet(sheetIndex);
    const int start = scheme.item(TLoadScheme::StartRow).row;
    const int end = scheme.item(TLoadScheme::EndRow).row;
    QList<const TLoadXlsItem*> columns;
    QList<const TLoadXlsItem*> cells;
    for (int n = TLoadScheme::Description; n <= TLoadScheme::InvoiceDate; ++n) {
        const TLoadXlsItem& it = scheme.item(n);
        if (!it.used || it.column < 0 || (it.isCell && it.row < 0))
            continue;
        (it.isCell ? cells : columns).append(&it);
    }
    // The result still says NothingChosen here, its starting value.
    if (!sheet || start < 0 || end < 0 || (columns.isEmpty() && cells.isEmpty()))
        return result;

    // A column past the used range holds nothing: its values are empty, as on the sheet.
    if (end < start)
        return refused(u"Конечная строка %1 стоит перед начальной строкой %2|"
                       u"Кінцевий рядок %1 стоїть перед початковим рядком %2"_s
                           .replace(u"%1"_s, QString::number(end + 1))
                           .replace(u"%2"_s, QString::number(start + 1)));
    // Counted in 64 bits so that a very large end row cannot overflow. Rows 0 to 9999 make 10000
    // lines and pass; one more is refused.
    if (qint64(end) - start + 1 > TLoadScheme::MaxLines)
        return refused(u"За один раз можно внести не более %1 строк товаров|"
                       u"За один раз можна внести не більше %1 рядків товарів"_s.replace(
                           u"%1"_s, QString::number(TLoadScheme::MaxLines)));

    QString invoiceNumber;
    QString invoiceDate;
    QString unreadDate; // the cell, when its text is no date
    for (const TLoadXlsItem* it : cells) {
        if (it->number == TLoadScheme::InvoiceNumber) {
            invoiceNumber = book.cellText(sheetIndex, it->row, it->column);
            continue;
        }
        QDate date;
        // A date that cannot be read leaves the lines without one; they are listed.
        if (book.readDate(sheetIndex, it->row, it->column, &date) == TWorkbook::TDateRead::NotDate)
            unreadDate = it->displayValue();
        // The comparison is strict, so the earliest day itself is left out. A date dropped here
        // does not set unreadDate, so it does not cause rows to be listed.
        if (date.isValid() && date > EarliestInvoiceDate)
            invoiceDate = ShortDateText(date);
    }

    const QByteArray numberText = writtenText(invoiceNumber);
    const QByteArray dateText = writtenText(invoiceDate);
    TGoodsDocument document(clearEarlier, qsizetype(end) - start + 1);
    for (int row = start; row <= end; ++row) {
        document.beginRecord();
        // Invoice values do not count as content. A scheme with invoice cells alone therefore
        // passes the first check, drops each row and ends as NoLines.
        bool any = false;
        for (const TLoadXlsItem* it : columns) {
            // Texts as the sheet shows them; the weight, a number, as its value.
            const QString text = it->number == TLoadScheme::GrossWeight
                                     ? book.cellValueText(sheetIndex, row, it->column)
                                     : book.cellText(sheetIndex, row, it->column);
            if (text.isEmpty())
                continue;
            // Grid columns count from the description item: GrossWeight (4) minus Description (3)
            // is column 1. By the same rule the invoice number and date are 4 and 5, the fixed
            // indexes used below.
            document.column(it->number - TLoadScheme::Description, text);
            any = true;
        }
        if (!any) {
            document.dropRecord();
            continue;
        }
        if (!invoiceNumber.isEmpty())
            document.writtenColumn(4, numberText);
        if (!invoiceDate.isEmpty())
            document.writtenColumn(5, dateText);
        else if (!unreadDate.isEmpty())
            result.undatedRows.append(row + 1);
        document.endRecord();
        ++result.lines;
    }
    if (result.lines == 0) {
        result.result = TGoodsImport::Result::NoLines;
        return result;
    }
    result.document = document.finish();
    result.result = TGoodsImport::Result::Loaded;
    if (!result.undatedRows.isEmpty())
        result.notice = UndatedLinesText(unreadDate, result.undatedRows);
    return result;
}

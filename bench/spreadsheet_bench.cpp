// Loading goods from an invoice workbook as the import does: a 5 000-row .xlsx, written here
// as Excel writes it (shared strings, relative part names, a date style), opened as a
// workbook, its rows turned into the goods document by a scheme and taken as the editor's
// goods lines from the window's message, against liborcus alone loading the same file into
// its spreadsheet model.

#include "benchpair.h"
#include "certpage/importedgoods.h"
#include "spreadsheet/loadscheme.h"
#include "spreadsheet/workbook.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/document.hpp>
#include <orcus/spreadsheet/factory.hpp>

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// The sheet writer, the scheme and the checks in loadGoods take the row count from here, so they
// change together. The report label in main spells out 5 000 as text and has to be changed by
// hand.
constexpr int GoodsRows = 5000;
constexpr int FirstGoodsRow = 5; // 1-based, under the header row

// Main is the default namespace of the workbook, sheet, style and string parts. Rels serves twice:
// bound to the r prefix, and as the stem of the relationship types that relationship() completes
// with "/" and a type name.
constexpr char Main[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr char Rels[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Each Override names a part by its absolute name with a leading slash, while writeWorkbook stores
// the same part without it. Renaming a part means changing it here, in the entry list and in the
// relationship that targets it.
QByteArray contentTypes()
{
    const QByteArray type = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" "
           "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" +
           type +
           "sheet.main+xml\"/>"
           "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" +
           type +
           "worksheet+xml\"/>"
           "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"" +
           type +
           "sharedStrings+xml\"/>"
           "<Override PartName=\"/xl/styles.xml\" ContentType=\"" +
           type + "styles+xml\"/></Types>";
}

QByteArray relationship(int id, const char* type, const char* target)
{
    // The chain starts from a QByteArray because two plain C strings cannot be joined with +. The
    // target goes in unchanged, so a relative one is resolved from the folder of the part that
    // owns the relationships: "worksheets/sheet1.xml" in the workbook's list means
    // xl/worksheets/sheet1.xml.
    return QByteArray("<Relationship Id=\"rId") + QByteArray::number(id) + "\" Type=\"" + Rels +
           "/" + type + "\" Target=\"" + target + "\"/>";
}

QByteArray relationships(const QByteArray& items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           items + "</Relationships>";
}

QByteArray workbook()
{
    // The sheet is found through r:id, not by its name: rId1 has to be the id that writeWorkbook
    // gives the worksheet relationship in xl/_rels/workbook.xml.rels.
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<workbook xmlns=\"") +
           Main + "\" xmlns:r=\"" + Rels +
           "\"><sheets><sheet name=\"Invoice\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
}

QByteArray styles()
{
    // Cells refer to cellXfs by position. Entry 0 is the plain style and entry 1 points to number
    // format 164, the dd.mm.yyyy declared above it; B2 uses entry 1, which is what marks its
    // number as a date. Adding an entry before it would shift that index.
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<styleSheet xmlns=\"") +
           Main +
           "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"dd.mm.yyyy\"/>"
           "</numFmts><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
           "</fonts><fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill>"
           "<patternFill patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border>"
           "<left/><right/><top/><bottom/><diagonal/></border></borders><cellStyleXfs "
           "count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
           "</cellStyleXfs><cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
           "borderId=\"0\" xfId=\"0\"/><xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" "
           "borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>";
}

// The sheet and its shared strings: the invoice number in B1, its date in B2, a header on
// row 4, then the goods: line number, description, gross weight, unit code and name.
struct TSheetParts
{
    // Text cells here hold only positions in the strings part, so the two are valid only as a pair
    // from the same invoiceSheet call.
    QByteArray sheet;
    QByteArray strings;
};

// Builds the cells and the string table in one pass: writing a text cell also appends its string,
// and the table is turned into XML only after the last row, when it is complete.
TSheetParts invoiceSheet()
{
    QList<QByteArray> strings;
    // Appends the value and writes its position as the cell's content, so the first string gets 0.
    // Equal values are not merged; a string shared by many cells is added once by hand, as the
    // unit code and name are.
    const auto text = [&strings](const QByteArray& ref, const QByteArray& value) {
        strings << value;
        return "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(strings.size() - 1) +
               "</v></c>";
    };
    // Style 0 is left out, as it is the default. Fifteen significant digits keep the weights exact
    // in the text, such as 5999.25 on the last row.
    const auto number = [](const QByteArray& ref, double value, int style = 0) {
        return "<c r=\"" + ref + "\"" + (style ? " s=\"" + QByteArray::number(style) + "\"" : "") +
               "><v>" + QByteArray::number(value, 'g', 15) + "</v></c>";
    };
    // Last 1-based row: 5 + 5000 - 1 = 5004, giving the dimension A1:E5004.
    const int lastRow = FirstGoodsRow + GoodsRows - 1;
    QByteArray sheet = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                  "<worksheet xmlns=\"") +
                       Main + "\" xmlns:r=\"" + Rels + "\"><dimension ref=\"A1:E" +
                       QByteArray::number(lastRow) + "\"/><sheetData>";
    sheet += "<row r=\"1\">" + text("A1", "Invoice No") + text("B1", "INV-2026/17") + "</row>";
    // 15.03.2026 counted from 30.12.1899.
    sheet += "<row r=\"2\">" + text("A2", "Date") + number("B2", 46096, 1) + "</row>";
    sheet += "<row r=\"4\">" + text("A4", "No") + text("B4", "Description of goods") +
             text("C4", "Gross weight") + text("D4", "Unit") + text("E4", "Unit name") + "</row>";
    // Position of the unit code; the unit name follows at kg + 1. Eight strings are in the table
    // by now, two from row 1, one from row 2 and five from the header, so these are 8 and 9. Both
    // must be appended right after this line, before any goods row adds its description.
    const int kg = int(strings.size());
    strings << "166"
            << "кг";
    // The first pass writes row 5 with line number 1, weight 1000.25 and the description at string
    // 10; the last writes row 5004 with 5000 and 5999.25. The D and E cells are written out
    // directly instead of through text(), so all rows point to the same two strings.
    for (int i = 0; i < GoodsRows; ++i) {
        const QByteArray r = QByteArray::number(FirstGoodsRow + i);
        sheet += "<row r=\"" + r + "\">" + number("A" + r, i + 1) +
                 text("B" + r, "Соняшникова олія рафінована, партія " + QByteArray::number(i + 1)) +
                 number("C" + r, 1000.25 + i) + "<c r=\"D" + r + "\" t=\"s\"><v>" +
                 QByteArray::number(kg) + "</v></c><c r=\"E" + r + "\" t=\"s\"><v>" +
                 QByteArray::number(kg + 1) + "</v></c></row>";
    }
    sheet += "</sheetData></worksheet>";
    QByteArray shared = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" "
                                   "standalone=\"yes\"?>\n<sst xmlns=\"") +
                        Main + "\" count=\"" + QByteArray::number(strings.size()) +
                        "\" uniqueCount=\"" + QByteArray::number(strings.size()) + "\">";
    // Strings go in without XML escaping, so a value added above must not contain an ampersand or
    // a less-than sign. The order must stay that of the list, since cells count positions in it.
    for (const QByteArray& s : strings)
        shared += "<si><t>" + s + "</t></si>";
    shared += "</sst>";
    return {sheet, shared};
}

void writeWorkbook(const QString& fileName)
{
    const TSheetParts parts = invoiceSheet();
    // This list owns the bytes until the archive is closed. libzip is given pointers into them and
    // reads them only in zip_close, so the list must not be changed or destroyed before that.
    const QList<QPair<const char*, QByteArray>> entries = {
        {"[Content_Types].xml", contentTypes()},
        {"_rels/.rels", relationships(relationship(1, "officeDocument", "xl/workbook.xml"))},
        {"xl/workbook.xml", workbook()},
        {"xl/_rels/workbook.xml.rels",
         relationships(relationship(1, "worksheet", "worksheets/sheet1.xml") +
                       relationship(2, "sharedStrings", "sharedStrings.xml") +
                       relationship(3, "styles", "styles.xml"))},
        {"xl/worksheets/sheet1.xml", parts.sheet},
        {"xl/sharedStrings.xml", parts.strings},
        {"xl/styles.xml", styles()},
    };
    int code = 0;
    zip_t* zip =
        zip_open(QFile::encodeName(fileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip)
        die(fileName + u": cannot be created"_s);
    for (const auto& [name, bytes] : entries) {
        // The final 0 leaves the buffer with its owner: libzip neither copies nor frees it.
        zip_source_t* source =
            zip_source_buffer(zip, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        const zip_int64_t index = zip_file_add(zip, name, source, ZIP_FL_ENC_UTF_8);
        // After a successful add the archive owns the source. The 0 after the method asks for the
        // default compression level.
        if (index < 0 || zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 0))
            die(u"cannot add %1"_s.arg(QString::fromUtf8(name)));
    }
    // Compression and writing to disk happen here, so a full disk or an unwritable folder shows up
    // at this call and not at the adds above.
    if (zip_close(zip) != 0)
        die(fileName + u": cannot be written"_s);
}

// Tells the import where invoiceSheet put each value. Rows and columns count from 0 here, from 1
// in the sheet: column 1 is B. The line number in column A is not mapped.
TLoadScheme invoiceScheme()
{
    TLoadScheme scheme;
    scheme.item(TLoadScheme::StartRow).setRow(FirstGoodsRow - 1);
    // The last goods row itself, not the one after it: 5 + 5000 - 2 = 5003, which is sheet row
    // 5004.
    scheme.item(TLoadScheme::EndRow).setRow(FirstGoodsRow + GoodsRows - 2);
    scheme.item(TLoadScheme::Description).setColumn(1);
    scheme.item(TLoadScheme::GrossWeight).setColumn(2);
    scheme.item(TLoadScheme::UnitCode).setColumn(3);
    scheme.item(TLoadScheme::UnitName).setColumn(4);
    // Header values are single cells, so they need a row as well as a column: B1 is column 1, row
    // 0, and B2 is column 1, row 1.
    for (const auto& [number, row] :
         {std::pair{TLoadScheme::InvoiceNumber, 0}, std::pair{TLoadScheme::InvoiceDate, 1}}) {
        scheme.item(number).setColumn(1);
        scheme.item(number).setRow(row);
    }
    return scheme;
}

// The goods lines the editor takes from the file; dies when the load does not give them all.
QList<QVariantList> loadGoods(const QString& fileName, const TLoadScheme& scheme)
{
    QString error;
    const auto book = TWorkbook::open(fileName, &error);
    if (!book)
        die(error);
    // Reads the first sheet, the only one in the file.
    const TGoodsImport goods = BuildGoodsImport(*book, 0, scheme, true);
    if (goods.result != TGoodsImport::Result::Loaded || goods.lines != GoodsRows)
        die(u"the scheme gives %1 lines: %2"_s.arg(goods.lines).arg(goods.message));
    // The window sends the document to the editor as a window message's text.
    const QString message = QString::fromUtf8(goods.document);
    QList<QVariantList> lines;
    // The count is checked again after the editor's side, so lines lost between the document and
    // the editor stop the run instead of making it look faster.
    if (!AppendImportedGoods(message, lines) || lines.size() != GoodsRows)
        die(u"the editor takes %1 lines"_s.arg(lines.size()));
    return lines;
}

// The reference side of each comparison. It starts from the file on disk, as loadGoods does, so
// reading the file is part of both times.
void loadOrcus(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        die(fileName + u": cannot be read"_s);
    const QByteArray bytes = file.readAll();
    namespace ss = orcus::spreadsheet;
    // The sheet size the program gives its documents.
    ss::document doc({TWorkbook::MaxRows, 16384});
    // The filter passes cells to the factory, which fills the document, so both have to outlive
    // the read. Declaring them in this order also destroys them in reverse, the document last.
    ss::import_factory factory(doc);
    orcus::orcus_xlsx filter(&factory);
    filter.read_stream(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    // A cheap check that the file was understood at all; cells are not compared.
    if (doc.get_sheet_count() != 1)
        die(u"liborcus finds %1 sheets"_s.arg(doc.get_sheet_count()));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString fileName = dir.filePath(u"invoice.xlsx"_s);
    writeWorkbook(fileName);
    const TLoadScheme scheme = invoiceScheme();
    const QList<QVariantList> lines = loadGoods(fileName, scheme);
    std::printf("invoice.xlsx: %lld bytes, %d goods rows; line 1: %s | %s | %s | %s | %s\n",
                qint64(QFileInfo(fileName).size()), GoodsRows, qPrintable(lines[0][0].toString()),
                qPrintable(lines[0][1].toString()), qPrintable(lines[0][2].toString()),
                qPrintable(lines[0][4].toString()), qPrintable(lines[0][5].toString()));

    const auto raw = [&] { loadOrcus(fileName); };
    const auto [ours, orcus] = medianMicros(
        11, [&] { (void)loadGoods(fileName, scheme); }, raw);
    report("open 5 000 rows, load goods lines", ours, orcus, 2);
    // Where the time goes, each part against liborcus in its own turns.
    QString error;
    // The three parts below follow the steps of loadGoods, and raw is passed again each time so
    // that each part is measured beside its own liborcus runs.
    const auto [open, orcusOpen] = medianMicros(
        11,
        [&] {
            if (!TWorkbook::open(fileName, &error))
                die(error);
        },
        raw);
    report("  opening the workbook", open, orcusOpen, 0);
    const auto book = TWorkbook::open(fileName, &error);
    TGoodsImport goods;
    // The result is kept outside the lambda because the last one built is the input of the next
    // measurement; these two blocks cannot be swapped.
    const auto [build, orcusBuild] = medianMicros(
        11, [&] { goods = BuildGoodsImport(*book, 0, scheme, true); }, raw);
    report("  the scheme writing the document", build, orcusBuild, 0);
    const auto [take, orcusTake] = medianMicros(
        11,
        [&] {
            // A new list for each run, since the call appends and a shared one would keep growing.
            // The conversion from UTF-8 is timed here too, as part of handing over the message.
            QList<QVariantList> taken;
            AppendImportedGoods(QString::fromUtf8(goods.document), taken);
        },
        raw);
    report("  the message, the editor taking it", take, orcusTake, 0);
    return 0;
}

// .xlsx and .ods through liborcus into its spreadsheet model; formula cells give the
// results cached in the file (nothing is recalculated).
#include "numberformat.h"
#include "workbookreaders.h"

#include <orcus/format_detection.hpp>
#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/document.hpp>
#include <orcus/spreadsheet/factory.hpp>
#include <orcus/spreadsheet/sheet.hpp>
#include <orcus/spreadsheet/styles.hpp>
#include <orcus/types.hpp>

#include <ixion/cell_access.hpp>
#include <ixion/formula_result.hpp>
#include <ixion/model_context.hpp>

#include <QHash>

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

namespace ss = orcus::spreadsheet;

namespace {

// A string_view need not end in a zero byte, so the length is passed along.
QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Copies the sheets of one loaded document into the program's own. Formats and pooled texts are
// cached on first use and shared by all sheets, so one copier should serve the whole document. It
// keeps only a reference to the document, which must outlive it.
class TOrcusCopier
{
public:
    TOrcusCopier(const ss::document& doc, bool formatsByIndex) : FDoc(doc), FByIndex(formatsByIndex)
    {}

    // Returns false, with `error` set, only for a sheet whose area is over the limit. A sheet
    // without a model or without data succeeds with just its name.
    bool copySheet(ss::sheet_t index, TSheet& target, TDateSystem system, QString* error)
    {
        const ss::sheet* source = FDoc.get_sheet(index);
        target.name = fromUtf8(FDoc.get_sheet_name(index));
        if (!source)
            return true;
        const ixion::abs_range_t range = source->get_data_range();
        if (!range.valid())
            return true;
        // Columns past MaxColumns are dropped. If the data starts beyond them the inner loop does
        // not run, and the lower bound of 1 keeps the area positive.
        const int lastColumn = std::min(range.last.column, TWorkbook::MaxColumns - 1);
        // The area counts empty cells too, as the loops visit them: rows 0 to 9 and columns 2 to 4
        // make 30. It is checked before the walk, and multiplied in 64 bits so that it cannot
        // overflow.
        const qint64 area = qint64(range.last.row - range.first.row + 1) *
                            std::max(1, lastColumn - range.first.column + 1);
        if (area > TWorkbook::MaxSheetArea) {
            *error = SheetTooLargeText(target.name);
            return false;
        }
        const ixion::model_context& model = FDoc.get_model_context();
        for (ixion::row_t row = range.first.row; row <= range.last.row; ++row) {
            for (ixion::col_t column = range.first.column; column <= lastColumn; ++column) {
                TCellValue value = read(model, *source, {index, row, column}, system);
                if (value.kind == TCellValue::Kind::Empty)
                    continue;
                // Merges are noted from the cells copied, so a merge reaches the target only when
                // its top-left cell holds a value.
                noteMerge(*source, row, column, target);
                target.append(row, column, std::move(value));
            }
        }
        return true;
    }

private:
    // Turns one cell into a value, with formula cells giving their cached result. The kind stays
    // Empty for an empty cell, an unhandled value type or a result that throws, and copySheet then
    // skips the cell.
    TCellValue read(const ixion::model_context& model, const ss::sheet& sheet,
                    const ixion::abs_address_t& at, TDateSystem system)
    {
        TCellValue value;
        const ixion::cell_access cell = model.get_cell_access(at);
        if (cell.get_type() == ixion::celltype_t::empty)
            return value;
        try {
            switch (cell.get_value_type()) {
            case ixion::cell_value_t::string:
                value.kind = TCellValue::Kind::Text;
                // Plain text cells have a pool identifier and share one string; a formula's text
                // result has none and is converted by itself.
                value.text = cell.get_type() == ixion::celltype_t::string
                                 ? pooledText(model, cell.get_string_identifier())
                                 : fromUtf8(cell.get_string_value());
                break;
            case ixion::cell_value_t::numeric: {
                value.kind = TCellValue::Kind::Number;
                value.number = cell.get_numeric_value();
                // The reference may point into the FFormats hash, so it must not be kept across
                // another formatOf call, which can insert.
                const TFormat& format = formatOf(sheet, at.row, at.column);
                std::optional<QString> shown;
                if (format.isDate) {
                    // A serial that has no date leaves the cell a plain number without a shown
                    // text.
                    if (const auto julian = SerialToJulian(value.number, system)) {
                        value.kind = TCellValue::Kind::Date;
                        value.number = *julian;
                        shown = FormatDate(value.number, format.code);
                    }
                } else {
                    shown = FormatNumber(value.number, format.code);
                }
                // Only what differs from the plain value is kept.
                if (shown && *shown != CellValueText(value))
                    value.setShown(*shown);
                break;
            }
            case ixion::cell_value_t::boolean:
                value.kind = TCellValue::Kind::Bool;
                value.number = cell.get_boolean_value() ? 1 : 0;
                break;
            case ixion::cell_value_t::error:
                value.kind = TCellValue::Kind::Error;
                value.text = fromUtf8(ixion::get_formula_error_name(cell.get_error_value()));
                break;
            default:
                break;
            }
        } catch (const std::exception&) {
            // A formula saved without its result: nothing to show.
            value = {};
        }
        return value;
    }

    // A text cell's text, made once per text of the workbook's pool: a text on every row (a
    // unit, a country) is then one shared string.
    const QString& pooledText(const ixion::model_context& model, ixion::string_id_t id)
    {
        // Sized once from the pool's count, so identifiers index it directly.
        if (FTexts.empty())
            FTexts.resize(model.get_string_count());
        if (id >= FTexts.size()) {
            const std::string* text = model.get_string(id);
            // The next identifier outside the table overwrites this string, so the caller has to
            // copy the result at once, as read() does.
            FUnpooled = text ? fromUtf8(*text) : QString();
            return FUnpooled;
        }
        // An unset entry means "not converted yet", which keeps an empty text from being converted
        // again.
        std::optional<QString>& text = FTexts[id];
        if (!text) {
            const std::string* pooled = model.get_string(id);
            text = pooled ? fromUtf8(*pooled) : QString();
        }
        return *text;
    }

    // The flag is kept beside the code because some built-in identifiers count as dates whatever
    // their code says.
    struct TFormat
    {
        QString code;
        bool isDate = false;
    };

    // Cell formats name number formats by their identifier in the file; identifiers
    // without a code of their own are the built-in formats.
    const TFormat& formatOf(const ss::sheet& sheet, ixion::row_t row, ixion::col_t column)
    {
        static const TFormat general;
        const ss::cell_format_t* format =
            FDoc.get_styles().get_cell_format(sheet.get_cell_format(row, column));
        if (!format)
            return general;
        // The table is filled on the first formatted cell, not in the constructor.
        if (FFormats.isEmpty()) {
            const ss::styles& styles = FDoc.get_styles();
            // This entry keeps the hash from staying empty in a document without number formats,
            // which would repeat the fill for each cell. Its key equals ~0, so in .ods files place
            // 0 finds it and has an empty code.
            FFormats.insert(std::size_t(-1), {});
            for (std::size_t i = 0; i < styles.get_number_format_count(); ++i) {
                if (const ss::number_format_t* number = styles.get_number_format(i)) {
                    const QString code = fromUtf8(number->format_string);
                    FFormats.insert(number->identifier, {code, IsDateFormatCode(code)});
                }
            }
        }
        // liborcus names an .ods cell's number format by its place in the store.
        if (FByIndex) {
            // Places are stored under their complement, so that they do not mix with the
            // identifiers in the same hash: place 3 has the key ~3, close to the largest
            // std::size_t.
            auto known = FFormats.find(~format->number_format);
            if (known == FFormats.end()) {
                const ss::number_format_t* number =
                    FDoc.get_styles().get_number_format(format->number_format);
                const QString code = number ? fromUtf8(number->format_string) : QString();
                known = FFormats.insert(~format->number_format, {code, IsDateFormatCode(code)});
            }
            return *known;
        }
        auto known = FFormats.find(format->number_format);
        // An identifier that is listed with an empty code is looked up among the built-in formats
        // too, and insert() then replaces the listed entry.
        if (known == FFormats.end() || known->code.isEmpty()) {
            const int id = int(format->number_format);
            const QString code = BuiltinFormatCode(id);
            // Identifiers 14 to 22 and 45 to 47 count as dates even if their code is empty or not
            // recognised. Such a cell still becomes a Date, and shows its plain value when
            // FormatDate gives nothing.
            known = FFormats.insert(
                format->number_format,
                {code, IsDateFormatCode(code) || (id >= 14 && id <= 22) || (id >= 45 && id <= 47)});
        }
        return *known;
    }

    // Called for each copied cell, but records a merge only from its top-left one. For B2:C3 the
    // cell at row 1, column 1 adds the range, and the one at row 1, column 2 returns early.
    void noteMerge(const ss::sheet& sheet, ixion::row_t row, ixion::col_t column, TSheet& target)
    {
        const ss::range_t merge = sheet.get_merge_cell_range(row, column);
        if (merge.first.row != row || merge.first.column != column)
            return;
        // A range of a single cell is not a merge.
        if (merge.last.row <= row && merge.last.column <= column)
            return;
        // The last column is cut to the same limit as the copied cells.
        target.merged.push_back({merge.first.row, merge.first.column, merge.last.row,
                                 std::min(merge.last.column, TWorkbook::MaxColumns - 1)});
    }

    const ss::document& FDoc;
    bool FByIndex;
    QHash<std::size_t, TFormat> FFormats;
    std::vector<std::optional<QString>> FTexts; // by pool identifier
    QString FUnpooled;
};

} // namespace

// Gives null with `error` set on failure. The package is checked and, where needed, rewritten
// first; liborcus then reads it into a document, whose sheets are copied into the book. Exceptions
// from any of the liborcus steps or the copying end here.
std::unique_ptr<TWorkbook> ReadZippedWorkbook(const QByteArray& data, QString* error)
{
    TWorkbookPackage read;
    if (!ReadWorkbookPackage(data, &read, error))
        return nullptr;
    // The two views below point into these bytes, so `read` must stay unchanged while liborcus
    // uses them.
    const QByteArray& package = read.bytes;
    const auto* bytes = reinterpret_cast<const unsigned char*>(package.constData());
    const std::string_view stream(package.constData(), std::size_t(package.size()));
    try {
        // liborcus reserves every column of every sheet: the width shrinks as the sheets
        // grow in number, so that all of them together hold what 16 full sheets would.
        const int sheets = std::max(1, read.declaredSheets);
        // Up to 16 sheets get the full 16384 columns; 32 sheets get 8192 each. The width does not
        // go below MaxColumns, so the columns copySheet reads are there.
        const int width = std::clamp(16384 * 16 / sheets, TWorkbook::MaxColumns, 16384);
        ss::document doc({TWorkbook::MaxRows, width});
        ss::import_factory factory(doc);
        std::unique_ptr<orcus::iface::import_filter> filter;
        const orcus::format_t format = orcus::detect(bytes, std::size_t(package.size()));
        // The type is detected from the contents, not from a file name. Other formats that
        // liborcus can recognise are refused here.
        switch (format) {
        case orcus::format_t::xlsx:
            filter = std::make_unique<orcus::orcus_xlsx>(&factory);
            break;
        case orcus::format_t::ods:
            filter = std::make_unique<orcus::orcus_ods>(&factory);
            break;
        default:
            *error = WorkbookCorruptText();
            return nullptr;
        }
        filter->read_stream(stream);
        auto book = std::make_unique<TWorkbook>();
        // Either source is enough to choose the 1904 system. This has to come before the copying,
        // which turns serials into days with it.
        if (doc.get_origin_date().year == 1904 || read.date1904)
            book->dateSystem = TDateSystem::Days1904;
        TOrcusCopier copier(doc, format == orcus::format_t::ods);
        const std::size_t count = doc.get_sheet_count();
        // One sheet per document sheet, in the same order; ApplyOdsDisplayTexts relies on that
        // order.
        book->sheets.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            if (!copier.copySheet(ss::sheet_t(i), book->sheets[i], book->dateSystem, error))
                return nullptr;
        }
        if (format == orcus::format_t::ods && !read.odsContent.isEmpty()) {
            // The sheets have to be finished before the call below, which finds cells by row and
            // column.
            for (TSheet& sheet : book->sheets)
                sheet.finish();
            ApplyOdsDisplayTexts(read.odsContent, *book);
        }
        return book;
    } catch (const std::bad_alloc&) {
        *error = WorkbookTooLargeText();
    } catch (const std::exception&) {
        *error = WorkbookCorruptText();
    }
    // Reached only after an exception, with `error` already set.
    return nullptr;
}

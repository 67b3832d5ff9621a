/*
 * Keeps printer offsets as a list of text lines under one settings key and finds a printer's line
 * by its exact name. Reading and writing share one parser, so a line the reader would skip is also
 * dropped at the next write. Writing rebuilds the whole list instead of changing a line in place.
 */
#include "printeroffsets.h"

#include "base/xmlinifile.h"

#include <QStringList>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString Section = u"PrinterCalibration"_s;
const QString Key = u"Offsets"_s;
constexpr double Limit = 50; // millimetres; anything beyond is not a calibration

// One line a printer: "x;y;name" with the name last, as printer names may hold anything.
struct TOffsetLine
{
    QString name;
    QPointF offset;
};

std::optional<TOffsetLine> parseLine(const QString& line)
{
    const QStringList parts = line.split(u';');
    if (parts.size() < 3)
        return std::nullopt;
    bool xOk = false;
    bool yOk = false;
    const double x = parts[0].toDouble(&xOk);
    const double y = parts[1].toDouble(&yOk);
    if (!xOk || !yOk || qAbs(x) > Limit || qAbs(y) > Limit)
        return std::nullopt;
    // A semicolon inside the name was split too, so the rest is joined again: "1.5;-2;Office;2"
    // gives the name "Office;2".
    return TOffsetLine{parts.mid(2).join(u';'), QPointF(x, y)};
}

} // namespace

QPointF ReadPrinterOffset(const TXmlIniFile& ini, const QString& printerName)
{
    for (const QString& line : ini.ReadSectionEx(Section, Key)) {
        const auto parsed = parseLine(line);
        if (parsed && parsed->name == printerName)
            return parsed->offset;
    }
    return {};
}

void WritePrinterOffset(TXmlIniFile& ini, const QString& printerName, QPointF offsetMm)
{
    QStringList lines;
    for (const QString& line : ini.ReadSectionEx(Section, Key)) {
        const auto parsed = parseLine(line);
        if (parsed && parsed->name != printerName)
            lines << line;
    }
    // Offsets are clamped because the parser rejects larger ones: 70 is stored as 50. The name
    // goes in last, as a "%1" inside it would otherwise be taken for a place marker by the next
    // arg().
    if (!printerName.isEmpty() && !offsetMm.isNull())
        lines << u"%1;%2;%3"_s.arg(qBound(-Limit, offsetMm.x(), Limit))
                     .arg(qBound(-Limit, offsetMm.y(), Limit))
                     .arg(printerName);
    ini.WriteStrings(Section, Key, lines);
}

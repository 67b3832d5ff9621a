/*
 * Writes offsets for several printers through one settings object, lets it go out of scope, then
 * reads them back through a second one, so the values compared come from the file itself.
 */
#include "base/xmlinifile.h"
#include "settings/printeroffsets.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(PrinterOffsets, KeptPerPrinterAcrossWrites)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"plemo.ini"_s);
    {
        TXmlIniFile ini(file);
        WritePrinterOffset(ini, u"HP LaserJet 1020 (USB)"_s, QPointF(1.5, -2));
        WritePrinterOffset(ini, u"Office;Epson=A4"_s, QPointF(-0.5, 3));
        WritePrinterOffset(ini, u"Gone"_s, QPointF(1, 1));
        WritePrinterOffset(ini, u"Gone"_s, QPointF());         // zero removes the entry
        WritePrinterOffset(ini, u"Far"_s, QPointF(500, -500)); // held to 50 mm
    }
    const TXmlIniFile ini(file);
    // One name holds ; and =, which an ini file gives meaning to. The far offset comes back as
    // (50, -50), both axes held with their signs kept; a removed printer and one never written
    // both read as zero.
    const struct
    {
        QString printer;
        QPointF offset;
    } cases[] = {
        {u"HP LaserJet 1020 (USB)"_s, QPointF(1.5, -2)},
        {u"Office;Epson=A4"_s, QPointF(-0.5, 3)},
        {u"Gone"_s, QPointF()},
        {u"Far"_s, QPointF(50, -50)},
        {u"Never calibrated"_s, QPointF()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadPrinterOffset(ini, c.printer), c.offset) << qPrintable(c.printer);
}

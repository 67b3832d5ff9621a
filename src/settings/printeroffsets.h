#pragma once

#include <QPointF>
#include <QString>

class TXmlIniFile;

// Each printer pulls the paper a little differently: the calibration offset (x, y in
// millimetres) added to the data it prints, kept in the settings file by printer name.
QPointF ReadPrinterOffset(const TXmlIniFile& ini, const QString& printerName);
// A zero offset removes the printer's entry.
void WritePrinterOffset(TXmlIniFile& ini, const QString& printerName, QPointF offsetMm);

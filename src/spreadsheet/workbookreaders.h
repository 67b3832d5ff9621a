#pragma once

// The format readers behind TWorkbook; each gives a whole workbook or an error text.
#include "workbook.h"

std::unique_ptr<TWorkbook> ReadZippedWorkbook(const QByteArray& data, QString* error);
std::unique_ptr<TWorkbook> ReadXlsWorkbook(const QByteArray& data, QString* error);

// An .xlsx or .ods archive made ready for liborcus (through libzip and pugixml): every
// entry unpacks to the size it declares, the entries and their total stay within the
// workbook's bounds, the sheets it declares within MaxSheets; absolute relationship targets
// are made relative and inline cell texts moved to the shared strings. False with the
// reason (naming the limit) otherwise.
struct TWorkbookPackage
{
    QByteArray bytes;
    bool date1904 = false; // liborcus does not tell
    int declaredSheets = 0;
    QByteArray odsContent; // an .ods file's content.xml, for the texts its cells show
};
bool ReadWorkbookPackage(const QByteArray& data, TWorkbookPackage* package, QString* error);

// The texts an .ods writer shows in number and date cells become those cells' shown text.
void ApplyOdsDisplayTexts(const QByteArray& content, TWorkbook& book);

QString WorkbookTooLargeText();
QString WorkbookCorruptText();
QString SheetTooLargeText(const QString& sheetName);
// The sheets up to sheetName declare more cells than limit.
QString TooManySheetsText(qint64 declared, qint64 limit);
QString TooManyCellsText(qint64 declared, qint64 limit, const QString& sheetName);

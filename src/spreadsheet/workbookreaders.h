#pragma once

// The format readers behind TWorkbook; each gives a whole workbook or an error text.
#include "workbook.h"

std::unique_ptr<TWorkbook> ReadZippedWorkbook(const QByteArray& data, QString* error);
std::unique_ptr<TWorkbook> ReadXlsWorkbook(const QByteArray& data, QString* error);

// Checks a ZIP archive's directory before anything is unpacked: the declared sizes must
// stay within limit. False with the reason otherwise.
bool CheckZipDirectory(const QByteArray& data, qint64 limit, QString* error);

// The archive with absolute relationship targets made relative and inline cell texts moved
// to shared strings; the same bytes when there is nothing to change or the archive cannot
// be read that far (the reader then reports it).
QByteArray NormalisePackage(const QByteArray& data);

// Whether an .xlsx counts its days from 1904 (liborcus does not tell).
bool PackageUsesDate1904(const QByteArray& data);

QString WorkbookTooLargeText();
QString WorkbookCorruptText();
QString SheetTooLargeText(const QString& sheetName);
// The sheets up to sheetName declare more cells than limit.
QString TooManyCellsText(qint64 declared, qint64 limit, const QString& sheetName);

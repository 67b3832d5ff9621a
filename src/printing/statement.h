#pragma once

#include <QFont>
#include <QList>
#include <QPicture>
#include <QSizeF>
#include <QString>
#include <QStringList>

class TPrintRow;

// Statement kinds: by the destination country, EFTA, European Union, PEM convention.
enum TStatementKind
{
    skByCountry = 0,
    skEfta = 1,
    skEu = 2,
    skPem = 3
};

// True for the EFTA destinations (and the EFTA group code "EF").
bool IsEftaDestination(const QString& destCode);

// The cert_types field holding the statement text for a kind and destination: EFTA
// destinations always take statement_text; a field the table lacks falls back to the one
// before it.
QString ChooseStatementField(int kind, const QString& destCode, const QStringList& typeFields);

// The statement HTML with each "[=cert->field=]" marker replaced by the certificate's value
// (dates dd.MM.yyyy, line breaks as <br>); markers of other tables or unknown fields are
// removed. An unclosed marker leaves the rest of the text as it is.
QString ReplaceStatementMarkers(const QString& html, const TPrintRow& cert);

// The default font of statement pages.
QFont StatementFont();

// The HTML laid out on pages of the given size (millimetres), one picture per page in
// 96-dpi pixels.
QList<QPicture> PaginateStatement(const QString& html, QSizeF pageMm, const QFont& font);

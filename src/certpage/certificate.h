#pragma once

#include "certfields.h"

#include <QDateTime>
#include <QHash>
#include <QVariant>

// Field name (lower case) → value. An absent or null value, or blank text, is an empty field.
using TFieldValues = QHash<QString, QVariant>;

// The goods line fields in grid column order.
const QStringList& GoodsLineFields();
constexpr int GoodsLineColumns = 6;

// One certificate as the editor page shows it: the certificate row, its two clients (box 1
// and box 3) and its goods lines (GoodsLineColumns values each). order_date is one value in
// `cert`; the page splits it into its date and time editors.
struct TCertificate
{
    qint64 corId = 0;
    TFieldValues cert;
    TFieldValues exporter;
    TFieldValues consignee;
    QList<QVariantList> goods;

    // The value an editor of the page shows.
    QVariant value(const TCertEditorDef& editor) const;
    void setValue(const TCertEditorDef& editor, const QVariant& value);
    QVariant value(QStringView editorName) const;
    void setValue(QStringView editorName, const QVariant& value);
};

// True for null values and for text that is empty after trimming.
bool IsBlankValue(const QVariant& value);

// A new certificate: language, origin "UA"/"UKRAINE", application date 45 minutes from now
// (to the minute), declaration date the same day.
TCertificate NewCertificateValues(const QDateTime& now, const QString& certLanguage);

// "New as current": the copy becomes a new certificate declared today.
void MakeNewAsCurrent(TCertificate& certificate, const QDate& today);

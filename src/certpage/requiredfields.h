#pragma once

#include "certificate.h"

#include <QStringList>

class TDbDatabase;

// One failed required-field rule: the name of the page control it concerns (an editor,
// "col_cor_g_name" with the goods line, "GoodsGrid" or "UA") and its message in the
// interface language.
struct TRuleFailure
{
    QString name;
    QString text;
    int line = 0; // goods line from 1, for "col_cor_g_name"
};

// The rules "name=Russian|Ukrainian" of the program's resource.
QStringList RequiredFieldRules();

// The rules applied to the certificate on the page, in page order.
QList<TRuleFailure> CheckCertificateValues(const TCertificate& certificate,
                                           const QStringList& rules = RequiredFieldRules());

// The rules applied to a stored certificate; `error` is set when it cannot be read.
QList<TRuleFailure> CheckStoredCertificate(TDbDatabase& db, qint64 corId,
                                           const QStringList& rules = RequiredFieldRules(),
                                           QString* error = nullptr);

// The questions of the missing-fields dialog.
inline const QString SaveQuestion =
    QStringLiteral("Сохранять данные сертификата?|Зберігати дані сертифіката?");
inline const QString ExportQuestion =
    QStringLiteral("Сформировать электронную копию ?|Сформувати електронну копію ?");

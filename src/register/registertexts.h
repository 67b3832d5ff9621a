#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

// The texts of the register's cells that join two fields.
QString CertNumberText(const QString& number, const QDate& fillDate);
QString FillPlaceText(const QString& place, const QString& signatory);
QString InvoiceText(const QString& number, const QVariant& date);
QString UnitText(const QVariant& code, const QString& name);

#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The exchange envelope ("envelope.xml") that tells the customs gateway who sent a package,
// to which office, and where its signed document list is.
struct TEnvelope
{
    QDateTime exportTime; // the stamp the package export wrote into the package
    qint64 corId = 0;
    QString sender;   // the sender's e-mail address
    QString receiver; // the additional customs code
};

// "20240131140509-000015": the export time and the certificate key in at least six digits.
QString EnvelopeMessageId(const QDateTime& exportTime, qint64 corId);

// The envelope document, UTF-8 with its declaration; empty values are left out.
QByteArray BuildEnvelope(const TEnvelope& envelope);

// Adds (or replaces) "envelope.xml" in a package file, compressed with Deflate. The file is
// rewritten only when the whole archive could be written; false with the reason otherwise.
bool AddEnvelopeToPackage(const QString& packagePath, const QByteArray& envelope, QString* error);

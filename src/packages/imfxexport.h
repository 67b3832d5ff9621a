#pragma once

#include "imfxzip.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class TDbDatabase;
class TImfxImageDocuments;

// Signs each listed file into a file of the same name with the given extension; false with
// the reason at the first failure.
using TSignFiles =
    std::function<bool(const QStringList& files, const QString& extension, QString* error)>;

struct TExportResult
{
    bool ok = false;
    QDateTime stamp; // the time written into the package
    QString error;
};

// Writes certificate corId as a package file (an existing file is replaced), signed by the
// signer when one is given. The attached documents come from the list, which is switched to
// the certificate first. A package the import would refuse (an entry or a zipped page
// inflating past the limits, too much markup, too large a file) is not written: the error
// names the entry and the limit. On any failure no package file is left at the path and an
// earlier file there is kept as it was.
TExportResult ExportPackage(TDbDatabase& db, qint64 corId, const QString& packagePath,
                            TImfxImageDocuments& documents, const TSignFiles& signer = {},
                            const QDateTime& now = QDateTime::currentDateTime(),
                            const TZipLimits& limits = {},
                            qint64 maxPackageBytes = MaxPackageBytes);

// "yyyymmdd_<cor_id>.imfx" for today.
QString ProposedPackageName(qint64 corId, QDate today = QDate::currentDate());

// The certificate entry; empty with the reason when the certificate cannot be read.
QByteArray CertificateEntry(TDbDatabase& db, qint64 corId, QString* error);

// The program's version as the document list gives it: without its last group.
QString SenderProgramVersion();

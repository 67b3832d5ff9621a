#pragma once

#include "imfxzip.h"

#include <QList>
#include <QString>
#include <QStringList>

class TDbDatabase;
class TImfxImageDocuments;

struct TImportOptions
{
    QString imagesFolder; // where attached pages are written; empty: ImportImagesFolder()
    TZipLimits limits;
    qint64 maxPackageBytes = 512LL << 20;
};

struct TImportResult
{
    qint64 lastCorId = 0; // 0 when nothing was added
    QList<qint64> corIds; // every certificate added, in package order
    int newClients = 0;
    int message = -1;    // the warning to show: 0 no certificates, 1 no write access, 2 write error
    QString error;       // what went wrong, for the log
    QStringList ignored; // entries the import does not read (signatures, the envelope)
    QStringList writtenFiles;
};

// Adds every certificate of a package as new certificates with their clients (an identical
// stored client is reused), goods lines and attached documents, in one transaction. Bad input
// changes nothing: the database is rolled back and the page files this import wrote are
// removed again.
TImportResult ImportPackage(TDbDatabase& db, const QString& packagePath,
                            TImfxImageDocuments& documents, const TImportOptions& options = {});
TImportResult ImportPackageBytes(TDbDatabase& db, const QByteArray& package,
                                 TImfxImageDocuments& documents, const TImportOptions& options);

// The folder for pages read from packages: the documents window's last folder when it can be
// written to, else the user's pictures folder, else "images" in the program folder.
QString ImportImagesFolder();

// The bilingual warning text of a message number with the package path.
QString ImportMessageText(int message, const QString& packagePath);

// One certificate of a package's document list: its entry and its attachments.
struct TPackageCert
{
    QString key;
    QString certFile;
    QStringList attachments;
};
// Reads the document list: certificates in the order their keys first appear, those without a
// certificate entry left out. False with the reason when the list cannot be read.
bool ReadDocList(const QByteArray& bytes, QList<TPackageCert>& certs, QString* error);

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
    qint64 maxPackageBytes = MaxPackageBytes;
    // For tests: the import returns after its commit and leaves its pages aside, as a kill
    // there would.
    bool stopAfterCommit = false;
};

struct TImportResult
{
    qint64 lastCorId = 0; // 0 when nothing was added
    QList<qint64> corIds; // every certificate added, in package order
    int newClients = 0;
    // The warning to show: 0 no certificates, 1 no write access, 2 write error, 3 the package
    // was refused for what it holds (a limit passed, an entry or page that cannot be read).
    int message = -1;
    QString error;       // what went wrong, for the log; the reason shown with message 3
    QStringList ignored; // entries the import does not read (signatures, the envelope)
    QStringList writtenFiles;
    // Page files that could not be moved in under their names after the commit (another
    // program took the name meanwhile): "path: reason".
    QStringList unmovedFiles;
};

// Adds every certificate of a package as new certificates with their clients (an identical
// stored client is reused), goods lines and attached documents, in one transaction. Bad input
// changes nothing: the database is rolled back and no page file is left. Page files are
// written into a hidden folder beside the images folder's files and moved in after the
// commit; the folder of an import that was killed is settled by the next import.
TImportResult ImportPackage(TDbDatabase& db, const QString& packagePath,
                            TImfxImageDocuments& documents, const TImportOptions& options = {});
TImportResult ImportPackageBytes(TDbDatabase& db, const QByteArray& package,
                                 TImfxImageDocuments& documents, const TImportOptions& options);

// The folder for pages read from packages: the documents window's last folder when it can be
// written to, else the user's pictures folder, else "images" in the program folder.
QString ImportImagesFolder();

// The bilingual warning text of a message number with the package path.
QString ImportMessageText(int message, const QString& packagePath);
// The warning for a failed import in the interface language: the message's text and, for a
// refused package, the reason (the limit it passed, the entry or page that cannot be read).
QString ImportFailureText(const TImportResult& result, const QString& packagePath);

// Settles the hidden page folders that imports killed before their end left in folder: a page
// that a row of db names goes to that name (kept beside it when the name is taken), any other
// page is deleted, and the folder is removed. A folder is kept while db cannot tell.
void RemoveAbandonedImportFiles(TDbDatabase& db, const QString& folder);

// One certificate of a package's document list: its entry and its attachments.
struct TPackageCert
{
    QString key;
    QString certFile;
    QStringList attachments;
};
// Reads the document list: certificates in the order their keys first appear, those without a
// certificate entry left out. An ID that is not a number is a key of its own text. False with
// the reason when the list cannot be read or names two certificate entries under one key.
// refused is set when the list is XML but passes the markup limits or holds such a conflict.
bool ReadDocList(const QByteArray& bytes, QList<TPackageCert>& certs, QString* error,
                 bool* refused = nullptr);

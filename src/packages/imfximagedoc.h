#pragma once

#include "imfxzip.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <functional>

// One image of an attached document: a file on disk (full path), or a bare name with its
// content while it only exists in memory after a package was read.
struct TDocObject
{
    QString fileName;
    qint64 FImageID = 0; // > 0 stored img_id; 0 not stored; < 0 stored row to delete
    bool FModified = false;
    QByteArray FStream;
    bool hasStream = false;
    // The size of a page written aside that is not yet under fileName (an import before its
    // commit); -1: the file at fileName tells.
    qint64 pendingSize = -1;
};

// How a package entry's pages are read: what is inflated counts against the budget, and each
// page is handed to take as soon as it is read (take may move its content out), so that one
// page's content at a time is held however many pages there are.
struct TPageReading
{
    TZipBudget* budget = nullptr;
    std::function<bool(TDocObject& page, QString* error)> take;
};

// One attached document with its images, and its package entry.
class TImfxImageDoc
{
public:
    TImfxImageDoc() = default;
    TImfxImageDoc(const QString& docCode, const QString& docNum, QDate docDate)
        : FDocCode(docCode), FDocNum(docNum), FDocDate(docDate)
    {}

    QString FDocCode;
    QString FDocNum;
    QDate FDocDate;
    qint64 FDocID = 0; // > 0 stored doc_id; 0 not stored; < 0 stored row to delete
    int FTempID = 0;
    bool FExists = false;
    bool FModified = false;
    QString FUserCode; // client code that came with the document from a package
    QList<TDocObject> images;

    // The document's package entry (windows-1251 XML with the pages inside); empty when no
    // page could be written. A page file larger than maxPageBytes is not read into memory:
    // the entry is then empty and error names the file and the limit.
    QByteArray Stream(QString* error = nullptr,
                      qint64 maxPageBytes = TZipLimits{}.entryBytes) const;
    // Fills the document from a package entry. False with the reason (interface language)
    // when the entry or one of its pages cannot be read or passes the limits; the document
    // is then left without pages.
    bool LoadFromBuffer(const QByteArray& bytes, const TPageReading& reading = {},
                        QString* error = nullptr);
};

#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

// One image of an attached document: a file on disk (full path), or a bare name with its
// content while it only exists in memory after a package was read.
struct TDocObject
{
    QString fileName;
    qint64 FImageID = 0; // > 0 stored img_id; 0 not stored; < 0 stored row to delete
    bool FModified = false;
    QByteArray FStream;
    bool hasStream = false;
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
    // page could be written.
    QByteArray Stream() const;
    // Fills the document from a package entry; any failure leaves it without pages.
    void LoadFromBuffer(const QByteArray& bytes);
};

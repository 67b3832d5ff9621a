#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class TDbDatabase;
class TLoadScheme;
class TWorkbook;

// What loading goods from a workbook into a stored certificate did.
struct TGoodsLoad
{
    bool ok = false;
    QString error;             // bilingual, when not ok (nothing was changed then)
    int firstLine = 0;         // goods line number (from 1) of the first line added
    QList<QVariantList> added; // the lines added, as the goods grid holds them
    QList<int> undatedRows;    // sheet rows (from 1) loaded without an unreadable date
    QString notice;            // bilingual, names those rows
};

// The window's load, without the window: the scheme's rows of the sheet become goods lines
// appended to the certificate's lines (or replacing them all), written in one transaction
// while the certificate's edit lock is held; a certificate open in an editor is refused.
TGoodsLoad LoadGoodsIntoCertificate(TDbDatabase& db, qint64 corId, const TWorkbook& book, int sheet,
                                    const TLoadScheme& scheme, bool replace);

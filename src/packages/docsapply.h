#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class TImfxImageDocuments;

// One document row of the documents window with the paths of its image rows.
struct TDocsRow
{
    qint64 docKey = -1; // >= 1 stored document; 0 added in an earlier visit; -1 added now
    int tempId = 0;     // identity of a document added earlier and not stored yet
    QString code;
    QString number;
    QDate date;
    QStringList images;
};

// The rows the window shows for the list: documents and images not marked for deletion.
QList<TDocsRow> DocsRowsOf(const TImfxImageDocuments& list);

// Takes the window's rows into the list at closing; new documents get a temporary identity,
// written into their rows too, and blank new rows are dropped. True when anything changed.
bool ApplyDocsRows(TImfxImageDocuments& list, QList<TDocsRow>& rows);

// The text for the certificate's documents field: "1. number від date р." per row.
QString DocsDescriptionText(const QList<TDocsRow>& rows);

// The size column of an image row: megabytes with up to three decimals.
QString ImageSizeText(qint64 bytes);

/*
 * Converts between the list of documents and the plain rows the window edits, and builds two
 * display texts. DocsRowsOf hands the rows out, and ApplyDocsRows merges them back by the keys
 * they carried. The sign of an id holds the state of documents and images alike: positive is
 * stored, zero is not stored yet, negative is stored but marked for deletion. Stored entries are
 * therefore negated, while unsaved ones are dropped.
 */
#include "docsapply.h"

#include "base/shortdate.h"
#include "imfximagedocuments.h"

#include <QLocale>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

int maxTempId(const TImfxImageDocuments& list)
{
    int result = 0;
    for (const TImfxImageDoc& doc : list.docs())
        result = std::max(result, doc.FTempID);
    return result;
}

// A stored document is matched by its id, an unsaved one by its temporary id. A row with docKey -1
// matches nothing and so is added as new.
TImfxImageDoc* findDocument(TImfxImageDocuments& list, const TDocsRow& row)
{
    for (TImfxImageDoc& doc : list.docs()) {
        if (row.docKey >= 1 && doc.FDocID == row.docKey)
            return &doc;
        if (row.docKey == 0 && row.tempId > 0 && doc.FDocID == 0 && doc.FTempID == row.tempId)
            return &doc;
    }
    return nullptr;
}

// The document's image lines follow the row's paths; false when nothing changed.
bool applyImages(TImfxImageDoc& doc, QStringList paths)
{
    // paths is a copy that is used up as images claim their entries, so two images with the same
    // path need two rows.
    bool changed = false;
    QList<TDocObject> kept;
    for (TDocObject& image : doc.images) {
        if (image.FImageID >= 0 && paths.removeOne(image.fileName)) {
            kept << image;
        } else if (image.FImageID > 0) {
            image.FImageID = -image.FImageID;
            kept << image;
            changed = true;
        } else if (image.FImageID < 0) {
            kept << image;
        } else {
            changed = true; // an unsaved line the user removed
        }
    }
    // Leftover paths take over records marked for deletion before new ones are made: replacing
    // a.jpg of image 7 by b.jpg turns 7 into -7, then back into 7 with b.jpg and FModified set.
    for (TDocObject& image : kept) {
        if (paths.isEmpty())
            break;
        if (image.FImageID < 0) {
            image.FImageID = -image.FImageID;
            image.FModified = true;
            image.fileName = paths.takeFirst();
            changed = true;
        }
    }
    for (const QString& path : paths) {
        TDocObject image;
        image.fileName = path;
        kept << image;
        changed = true;
    }
    doc.images = kept;
    return changed;
}

} // namespace

QList<TDocsRow> DocsRowsOf(const TImfxImageDocuments& list)
{
    QList<TDocsRow> rows;
    for (const TImfxImageDoc& doc : list.docs()) {
        if (doc.FDocID < 0)
            continue;
        TDocsRow row{doc.FDocID, doc.FTempID, doc.FDocCode, doc.FDocNum, doc.FDocDate, {}};
        for (const TDocObject& image : doc.images)
            if (image.FImageID >= 0)
                row.images << image.fileName;
        rows << row;
    }
    return rows;
}

bool ApplyDocsRows(TImfxImageDocuments& list, QList<TDocsRow>& rows)
{
    // A row added and left blank is a cancelled insert, not a document.
    rows.removeIf([](const TDocsRow& row) {
        return row.docKey < 0 && row.code.isEmpty() && row.number.isEmpty() &&
               !row.date.isValid() && row.images.isEmpty();
    });
    bool changed = false;
    const bool wasEmpty = list.docs().isEmpty();
    for (TImfxImageDoc& doc : list.docs())
        doc.FExists = false;
    const bool cleared = list.corId() <= 0;
    if (cleared) {
        changed = !list.docs().isEmpty() || changed;
        list.clear();
    }
    for (TDocsRow& row : rows) {
        // No search after a clear: with unsaved rows of temporary ids 2 and 1, the first is added
        // again as 1, and the second would then find that entry and overwrite it.
        TImfxImageDoc* doc = (wasEmpty || cleared) ? nullptr : findDocument(list, row);
        if (doc) {
            // Compared before the fields are copied below, since afterwards no difference would be
            // left.
            if (doc->FDocID > 0 && !doc->FModified &&
                (doc->FDocCode != row.code || doc->FDocNum != row.number ||
                 doc->FDocDate != row.date)) {
                doc->FModified = true;
                changed = true;
            }
            doc->FDocCode = row.code;
            doc->FDocNum = row.number;
            doc->FDocDate = row.date;
            doc->FExists = true;
            // applyImages stands first so that it runs even when changed is already true.
            changed = applyImages(*doc, row.images) || changed;
            continue;
        }
        TImfxImageDoc added(row.code, row.number, row.date);
        added.FExists = true;
        added.FTempID = maxTempId(list) + 1;
        row.tempId = added.FTempID;
        row.docKey = 0;
        for (const QString& path : row.images) {
            TDocObject image;
            image.fileName = path;
            added.images << image;
        }
        list.docs() << added;
        changed = true;
    }
    QList<TImfxImageDoc>& docs = list.docs();
    // Backwards, so that removing an entry does not shift those still to be visited.
    for (qsizetype i = docs.size() - 1; i >= 0; --i) {
        TImfxImageDoc& doc = docs[i];
        if (doc.FExists || doc.FDocID < 0)
            continue;
        changed = true;
        if (doc.FDocID == 0) {
            docs.removeAt(i);
            continue;
        }
        doc.FDocID = -doc.FDocID;
        QList<TDocObject> stored;
        for (TDocObject& image : doc.images) {
            if (image.FImageID == 0)
                continue;
            // qAbs keeps an image already marked for deletion negative; plain negation would
            // restore it.
            image.FImageID = -qAbs(image.FImageID);
            stored << image;
        }
        doc.images = stored;
    }
    return changed;
}

QString DocsDescriptionText(const QList<TDocsRow>& rows)
{
    QStringList lines;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QString line = u"%1. %2"_s.arg(i + 1).arg(rows[i].number);
        if (rows[i].date.isValid())
            line += u" від %1 р."_s.arg(ShortDateText(rows[i].date));
        lines << line;
    }
    return lines.join(u"\r\n"_s).trimmed();
}

QString ImageSizeText(qint64 bytes)
{
    // 1572864 bytes give 1.500 and then 1.5. The test for the point ends the loop once it is gone,
    // so 10.000 becomes 10, not 1.
    QString text = QString::number(double(bytes) / 1048576.0, 'f', 3);
    while (text.contains(u'.') && (text.endsWith(u'0') || text.endsWith(u'.')))
        text.chop(1);
    return text;
}

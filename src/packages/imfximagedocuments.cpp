/*
 * Keeps a certificate's attached documents in memory and moves them between the list and the
 * tables cert_docs and cert_img. The sign of a row's id decides what Save does: 0 appends, a
 * negative id deletes the stored row, and a positive one updates it if it was modified. FCorID
 * ties the list to one certificate and supplies the cor_id for reading and writing, so it must be
 * set, through SetCorID or UpdateCorID, before rows are loaded or saved.
 */
#include "imfximagedocuments.h"

#include "storage/dbtable.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

// The index begins with cor_id so that Load can take one certificate's documents as a range; Load
// and Save open the table by these same fields.
TTableDef certDocsDef()
{
    return {u"cert_docs"_s,
            {{u"doc_id"_s, TFieldType::AutoInc},
             {u"cor_id"_s, TFieldType::Int32},
             {u"doc_num"_s, TFieldType::WideString, 100},
             {u"doc_code"_s, TFieldType::ShortString, 5},
             {u"doc_date"_s, TFieldType::Date}},
            {{u"cor_doc"_s, {u"cor_id"_s, u"doc_id"_s}, TIndexDups::idNone, {}}},
            0};
}

TTableDef certImgDef()
{
    return {u"cert_img"_s,
            {{u"img_id"_s, TFieldType::AutoInc},
             {u"cor_id"_s, TFieldType::Int32},
             {u"doc_id"_s, TFieldType::Int32},
             {u"filename"_s, TFieldType::WideString, 200},
             {u"filesize"_s, TFieldType::Int32}},
            {{u"cor_doc_img"_s, {u"cor_id"_s, u"doc_id"_s, u"img_id"_s}, TIndexDups::idNone, {}}},
            0};
}

// Returns false so that a caller can set the reason and leave in one statement.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

bool saveImage(TDbTable& img, qint64 corId, qint64 docId, TDocObject& image, QString* error)
{
    // pendingSize serves for one save only: once it is reset, later saves ask the file. QFileInfo
    // gives 0 for a file that does not exist.
    const qint64 size =
        image.pendingSize >= 0 ? image.pendingSize : QFileInfo(image.fileName).size();
    image.pendingSize = -1;
    if (image.FImageID == 0) {
        if (!img.append() || !img.setField(u"cor_id", corId) || !img.setField(u"doc_id", docId) ||
            !img.setField(u"filename", image.fileName) || !img.setField(u"filesize", size) ||
            !img.post()) {
            img.cancel();
            return fail(error, u"cert_img, %1: "_s.arg(image.fileName) + img.lastError());
        }
        // The table assigns the id when the row is posted; keeping it makes the next Save treat
        // the image as stored instead of appending it again.
        image.FImageID = img.field(u"img_id").toLongLong();
    } else if (image.FImageID < 0) {
        // A stored image 12 marked for deletion carries -12. The sign is turned for the lookup and
        // turned back after it, so the image stays marked. A row that is already gone is no error,
        // so saving again does no harm.
        image.FImageID = -image.FImageID;
        if (img.locate({corId, docId, image.FImageID}) && !img.remove())
            return fail(error, u"cert_img, %1: "_s.arg(image.fileName) + img.lastError());
        image.FImageID = -image.FImageID;
    } else if (image.FModified) {
        // Unlike a deletion, an update fails when the row is not found.
        if (!img.locate({corId, docId, image.FImageID}) || !img.edit() ||
            !img.setField(u"filename", image.fileName) || !img.setField(u"filesize", size) ||
            !img.post()) {
            img.cancel();
            return fail(error, u"cert_img, %1: "_s.arg(image.fileName) + img.lastError());
        }
        image.FModified = false;
    }
    return true;
}

bool saveDoc(TDbTable& docs, qint64 corId, TImfxImageDoc& doc, QString* error)
{
    // An invalid date becomes a null value: an update writes it and so clears the stored date,
    // while a new row just leaves the field unset.
    const QVariant date = doc.FDocDate.isValid() ? QVariant(doc.FDocDate) : QVariant();
    if (doc.FDocID < 0) {
        if (docs.locate({corId, -doc.FDocID}) && !docs.remove())
            return fail(error, u"cert_docs, document %1: "_s.arg(doc.FDocNum) + docs.lastError());
        return true;
    }
    if (doc.FDocID > 0 && doc.FModified) {
        if (!docs.locate({corId, doc.FDocID}) || !docs.edit() ||
            !docs.setField(u"doc_num", doc.FDocNum) || !docs.setField(u"doc_code", doc.FDocCode) ||
            !docs.setField(u"doc_date", date) || !docs.post()) {
            docs.cancel();
            return fail(error, u"cert_docs, document %1: "_s.arg(doc.FDocNum) + docs.lastError());
        }
        doc.FModified = false;
    } else if (doc.FDocID == 0) {
        if (!docs.append() || !docs.setField(u"cor_id", corId) ||
            !docs.setField(u"doc_num", doc.FDocNum) || !docs.setField(u"doc_code", doc.FDocCode) ||
            (date.isValid() && !docs.setField(u"doc_date", date)) || !docs.post()) {
            docs.cancel();
            return fail(error, u"cert_docs, document %1: "_s.arg(doc.FDocNum) + docs.lastError());
        }
        // Save needs this id at once as the doc_id of the document's images.
        doc.FDocID = docs.field(u"doc_id").toLongLong();
    }
    return true;
}

} // namespace

bool EnsureDocumentTables(TDbDatabase& db, QString* error)
{
    // Only missing tables are created; one that exists is accepted without comparing its fields.
    for (const TTableDef& def : {certDocsDef(), certImgDef()})
        if (!db.tableExists(def.name) && !db.createTable(def))
            return fail(error, def.name + u": "_s + db.lastError());
    return true;
}

void TImfxImageDocuments::SetCorID(TDbDatabase& db, qint64 corId)
{
    // Asking for the current certificate again keeps the rows, unsaved changes included. Any other
    // id replaces them, and 0 empties the list.
    if (corId == FCorID)
        return;
    FCorID = corId;
    if (corId == 0)
        FDocs.clear();
    else
        Load(db);
}

// Turns the loaded rows into ones not yet stored, so that UpdateCorID can append them under
// another certificate. With FCorID at -1, a SetCorID for a real certificate loads its rows and
// drops these.
void TImfxImageDocuments::MarkAsNew()
{
    FCorID = -1;
    for (TImfxImageDoc& doc : FDocs) {
        doc.FDocID = 0;
        for (TDocObject& image : doc.images) {
            image.FImageID = 0;
            image.FModified = false;
            // With the content dropped, the images are read from the files under fileName from now
            // on.
            image.FStream.clear();
            image.hasStream = false;
        }
    }
}

bool TImfxImageDocuments::Load(TDbDatabase& db)
{
    // Cleared before anything can fail, so the rows of the previous certificate never remain under
    // the new id.
    FDocs.clear();
    TDbTable docs(&db);
    if (!db.tableExists(u"cert_docs"_s) || !docs.open(u"cert_docs"_s, u"cor_id;doc_id"_s, true))
        return false;
    TDbTable img(&db);
    // Without the image table the documents still load, only with no images.
    const bool withImages =
        db.tableExists(u"cert_img"_s) && img.open(u"cert_img"_s, u"cor_id;doc_id;img_id"_s, true);
    docs.setRange({FCorID});
    for (docs.first(); !docs.eof(); docs.next()) {
        TImfxImageDoc doc(docs.field(u"doc_code").toString(), docs.field(u"doc_num").toString(),
                          docs.field(u"doc_date").toDate());
        doc.FDocID = docs.field(u"doc_id").toLongLong();
        if (withImages) {
            // The first two index fields narrow the range to one document's images, which then
            // come in img_id order.
            img.setRange({FCorID, doc.FDocID});
            for (img.first(); !img.eof(); img.next()) {
                TDocObject image;
                image.fileName = img.field(u"filename").toString();
                image.FImageID = img.field(u"img_id").toLongLong();
                doc.images << image;
            }
        }
        FDocs << doc;
    }
    return true;
}

bool TImfxImageDocuments::Save(TDbDatabase& db, QString* error)
{
    if (!EnsureDocumentTables(db, error))
        return false;
    TDbTable docs(&db);
    TDbTable img(&db);
    if (!docs.open(u"cert_docs"_s, u"cor_id;doc_id"_s))
        return fail(error, u"cert_docs: "_s + docs.lastError());
    if (!img.open(u"cert_img"_s, u"cor_id;doc_id;img_id"_s))
        return fail(error, u"cert_img: "_s + img.lastError());
    for (TImfxImageDoc& doc : FDocs) {
        // The document goes first because a new one gets its id here. The first failure ends the
        // save; rows appended before it already have their ids in memory.
        if (!saveDoc(docs, FCorID, doc, error))
            return false;
        // A document marked for deletion as -7 still has its images looked up under doc_id 7.
        // Whether an image row is removed depends on the image's own id.
        const qint64 docId = qAbs(doc.FDocID);
        for (TDocObject& image : doc.images)
            if (!saveImage(img, FCorID, docId, image, error))
                return false;
    }
    return true;
}

bool TImfxImageDocuments::UpdateCorID(TDbDatabase& db, qint64 corId, bool reload, QString* error)
{
    // Set before Save, which writes this value as the cor_id of new rows and looks stored ones up
    // by it.
    FCorID = corId;
    if (!Save(db, error))
        return false;
    // Save leaves deleted rows in the list with their negative ids; reading the tables again drops
    // them.
    if (reload)
        Load(db);
    return true;
}

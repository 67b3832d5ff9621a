/*
 * Builds the "envelope.xml" document for one export and puts it into an existing zip package.
 * BuildEnvelope() only makes the bytes, with the message id from EnvelopeMessageId();
 * AddEnvelopeToPackage() takes them as an argument, so the caller joins the two steps. Errors come
 * back as text with the package path in front.
 */
#include "envelope.h"

#include "packages/imfxvalues.h"

#include <QFile>

#include <zip.h>

using namespace Qt::Literals::StringLiterals;

QString EnvelopeMessageId(const QDateTime& exportTime, qint64 corId)
{
    // "%.6lld" pads with zeros but never cuts: 15 gives "-000015", 1234567 gives "-1234567".
    return exportTime.toString(u"yyyyMMddHHmmss"_s) +
           QString::asprintf("-%.6lld", static_cast<long long>(corId));
}

QByteArray BuildEnvelope(const TEnvelope& envelope)
{
    pugi::xml_document doc;
    AddDeclaration(doc, "UTF-8");
    pugi::xml_node root = doc.append_child("Envelope");
    root.append_attribute("version") = "3";
    AppendValue(root, "MessageId", EnvelopeMessageId(envelope.exportTime, envelope.corId));
    AppendValue(root, "Sender", envelope.sender);
    AppendValue(root, "Receiver", envelope.receiver);
    // The quotes keep the T as a letter: "20240131T140509".
    AppendValue(root, "CreationDate", envelope.exportTime.toString(u"yyyyMMdd'T'HHmmss"_s));
    AppendValue(root, "Direction", u"1"_s);
    AppendValue(root, "MsgType", u"1"_s);
    pugi::xml_node docList = root.append_child("DocListFile");
    AppendValue(docList, "FileName", u"doclist.xml"_s);
    pugi::xml_node protection = docList.append_child("Protection");
    AppendValue(protection, "MethodID", u"1"_s);
    AppendValue(protection, "SelfSigned", u"0"_s);
    AppendValue(protection, "SignFileName", u"doclist.p7s"_s);
    return SaveXml(doc);
}

namespace {

QString zipErrorText(zip_error_t* error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

} // namespace

bool AddEnvelopeToPackage(const QString& packagePath, const QByteArray& envelope, QString* error)
{
    auto fail = [&](const QString& reason) {
        if (error)
            *error = packagePath + u": "_s + reason;
        return false;
    };
    int code = 0;
    // Without ZIP_CREATE a missing package is an error, not a new archive.
    zip_t* archive = zip_open(QFile::encodeName(packagePath).constData(), 0, &code);
    if (!archive) {
        zip_error_t zipError;
        // No archive object exists here, so the text is made from the bare code; zip_error_fini()
        // frees what that allocates.
        zip_error_init_with_code(&zipError, code);
        const QString reason = zipErrorText(&zipError);
        zip_error_fini(&zipError);
        return fail(reason);
    }
    // libzip reads the buffer only at zip_close(); the envelope outlives it.
    zip_source_t* source =
        zip_source_buffer(archive, envelope.constData(), zip_uint64_t(envelope.size()), 0);
    const zip_int64_t index =
        source ? zip_file_add(archive, "envelope.xml", source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8)
               : -1;
    if (index < 0) {
        // The archive takes over the source only when the add succeeds; after a failure it must be
        // freed here.
        if (source)
            zip_source_free(source);
        const QString reason = zipErrorText(zip_get_error(archive));
        zip_discard(archive);
        return fail(reason);
    }
    if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0 ||
        zip_close(archive) != 0) {
        // A failed zip_close() leaves the archive open, so it still has to be discarded. The
        // reason is read first because the error belongs to the archive that zip_discard() frees.
        const QString reason = zipErrorText(zip_get_error(archive));
        zip_discard(archive);
        return fail(reason);
    }
    return true;
}

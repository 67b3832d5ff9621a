/*
 * Builds a mail message in memory with GMime and returns its bytes. BuildSmtpMessage sets the
 * headers and then chooses a shape: a single text part when there are no files, else a
 * multipart/mixed with the text, if any, ahead of the attachments. Address and subject headers are
 * encoded here and stored raw, which keeps them in windows-1251. GMime objects are reference
 * counted: a container takes its own reference, and GRef releases the one received at creation.
 */
#include "smtpmessage.h"

#include "base/codepage1251.h"
#include "base/langtext.h"

#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QMimeDatabase>

#include <gmime/gmime.h>

using namespace Qt::Literals::StringLiterals;

namespace {

void initGMime()
{
    // A function-local static is initialised once, even with several threads, so each build may
    // call this freely.
    static const bool done = [] {
        g_mime_init();
        return true;
    }();
    Q_UNUSED(done);
}

// Owns one reference of a GObject.
template <class T> class GRef
{
public:
    // Takes over the caller's reference without adding one; null is allowed.
    explicit GRef(T* object) : FObject(object) {}
    ~GRef()
    {
        if (FObject)
            g_object_unref(FObject);
    }
    // A copy would release the same reference twice.
    GRef(const GRef&) = delete;
    GRef& operator=(const GRef&) = delete;
    T* get() const { return FObject; }

private:
    T* FObject;
};

// True for printable ASCII, 0x20 to 0x7e, and for an empty text. Line breaks fail the test, so
// such a name goes out encoded.
bool isPlainPhrase(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

// A display name: quoted when it is plain ASCII, encoded words otherwise.
QByteArray phrase(const QString& name)
{
    if (!isPlainPhrase(name))
        return EncodedWords(name);
    QByteArray quoted = name.toLatin1();
    // Backslashes are doubled first; in the other order those added before quotes would be doubled
    // too. A name a"b becomes "a\"b".
    quoted.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + quoted + '"';
}

void setRawHeader(GMimeObject* object, const char* name, const QByteArray& value)
{
    // Creates the header with an empty value so that there is an entry to give the raw value to.
    // The raw value is written as it stands after the colon, hence the space and newline; value
    // may hold no line break except the folds of EncodedWords.
    g_mime_object_set_header(object, name, "", nullptr);
    GMimeHeader* header =
        g_mime_header_list_get_header(g_mime_object_get_header_list(object), name);
    g_mime_header_set_raw_value(header, (' ' + value + '\n').constData());
}

void setContent(GMimePart* part, const QByteArray& bytes)
{
    // The stream copies the buffer, so bytes need not outlive this call.
    GRef<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size())));
    // DEFAULT marks the stream's content as not yet encoded; the BASE64 set on the part below is
    // how it is written out.
    GRef<GMimeDataWrapper> wrapper(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, wrapper.get());
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
}

// The charset parameter must name the code page ToCp1251 converts to. The caller owns the returned
// reference.
GMimeObject* textPart(const QString& text)
{
    GMimeTextPart* part = g_mime_text_part_new_with_subtype("plain");
    setContent(GMIME_PART(part), ToCp1251(text));
    g_mime_object_set_content_type_parameter(GMIME_OBJECT(part), "charset", "windows-1251");
    return GMIME_OBJECT(part);
}

QByteArray contentType(const QString& fileName)
{
    // Signatures must reach customs untouched, never as a type a gateway might rewrite.
    if (fileName.contains(u".p7s"_s, Qt::CaseInsensitive))
        return "application/octet-stream";
    return QMimeDatabase()
        .mimeTypeForFile(fileName, QMimeDatabase::MatchExtension)
        .name()
        .toLatin1();
}

// Returns null when the file cannot be opened, with the reason in *error if given; otherwise the
// caller owns the part.
GMimeObject* attachmentPart(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error =
                PickLangText(u"Не удалось прочитать файл %1: %2|Не вдалося прочитати файл %1: %2")
                    .arg(path, file.errorString());
        return nullptr;
    }
    const QString name = QFileInfo(path).fileName();
    GMimeContentType* type = g_mime_content_type_parse(nullptr, contentType(name).constData());
    GMimePart* part = g_mime_part_new_with_type(g_mime_content_type_get_media_type(type),
                                                g_mime_content_type_get_media_subtype(type));
    g_object_unref(type);
    setContent(part, file.readAll());
    g_mime_part_set_filename(part, name.toUtf8().constData());
    return GMIME_OBJECT(part);
}

QByteArray serialise(GMimeObject* object)
{
    GMimeFormatOptions* options = g_mime_format_options_new();
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    GRef<GMimeStream> stream(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(object, options, stream.get());
    g_mime_format_options_free(options);
    // The array belongs to the stream, so it is copied before the stream is released.
    const GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
    return QByteArray(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
}

} // namespace

QByteArray EncodedWords(const QString& text)
{
    // 39 bytes make 52 base64 characters: with the charset the word stays within 75.
    const QByteArray bytes = ToCp1251(text);
    QByteArrayList words;
    // The marks around the text take 19 characters, so a full word has 71. 100 bytes give pieces
    // of 39, 39 and 22. One byte is one character in this code page, so no character is cut in
    // two.
    for (qsizetype at = 0; at < bytes.size(); at += 39)
        words << "=?windows-1251?B?" + bytes.mid(at, 39).toBase64() + "?=";
    if (words.isEmpty())
        return {};
    // Newline plus space folds the header; mail readers drop the gap between neighbouring encoded
    // words, so the text gains no blanks.
    return words.join("\n ");
}

std::optional<QByteArray> BuildSmtpMessage(const TSmtpMessage& message, QString* error)
{
    initGMime();
    GRef<GMimeMessage> mail(g_mime_message_new(TRUE));
    GMimeObject* object = GMIME_OBJECT(mail.get());
    const QByteArray address = message.fromAddress.toUtf8();
    setRawHeader(object, "From",
                 message.fromName.isEmpty() ? address
                                            : phrase(message.fromName) + " <" + address + '>');
    setRawHeader(object, "To", message.to.toUtf8());
    if (!message.subject.isEmpty())
        setRawHeader(object, "Subject", EncodedWords(message.subject));
    GDateTime* now = g_date_time_new_now_local();
    g_mime_message_set_date(mail.get(), now);
    g_date_time_unref(now);
    // The string is allocated by GMime and copied by the setter, so it is freed here.
    char* id = g_mime_utils_generate_message_id(QHostInfo::localHostName().toUtf8().constData());
    g_mime_message_set_message_id(mail.get(), id);
    g_free(id);

    // Without files the text part is added even when the body is empty, so that the message has
    // content.
    if (message.files.isEmpty()) {
        GRef<GMimeObject> text(textPart(message.body));
        g_mime_message_set_mime_part(mail.get(), text.get());
        return serialise(object);
    }
    GRef<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
    if (!message.body.isEmpty()) {
        GRef<GMimeObject> text(textPart(message.body));
        g_mime_multipart_add(mixed.get(), text.get());
    }
    for (const QString& path : message.files) {
        GRef<GMimeObject> part(attachmentPart(path, error));
        // One unreadable file abandons the whole message; the GRefs release what was built so far.
        if (!part.get())
            return std::nullopt;
        g_mime_multipart_add(mixed.get(), part.get());
    }
    g_mime_message_set_mime_part(mail.get(), GMIME_OBJECT(mixed.get()));
    return serialise(object);
}

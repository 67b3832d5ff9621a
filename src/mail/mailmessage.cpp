#include "mailmessage.h"

#include "mailboxsync.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSet>

#include <gmime/gmime.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

void InitGMime()
{
    static const bool done = [] {
        g_mime_init();
        return true;
    }();
    (void)done;
}

struct GObjectUnref
{
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <typename T> using GPtr = std::unique_ptr<T, GObjectUnref>;

struct ParserOptionsFree
{
    void operator()(GMimeParserOptions* options) const { g_mime_parser_options_free(options); }
};

QString FromUtf8(const char* text)
{
    return text ? QString::fromUtf8(text).trimmed() : QString();
}

// Raw 8-bit headers without encoded words are most often UTF-8, else Windows' Cyrillic.
GMimeParserOptions* ParserOptions()
{
    static const std::unique_ptr<GMimeParserOptions, ParserOptionsFree> options = [] {
        std::unique_ptr<GMimeParserOptions, ParserOptionsFree> made(g_mime_parser_options_new());
        const char* charsets[] = {"utf-8", "windows-1251", nullptr};
        g_mime_parser_options_set_fallback_charsets(made.get(), charsets);
        g_mime_parser_options_set_rfc2047_compliance_mode(made.get(), GMIME_RFC_COMPLIANCE_LOOSE);
        return made;
    }();
    return options.get();
}

GPtr<GMimeMessage> ParseMessage(const QByteArray& raw, QString* error)
{
    InitGMime();
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return GPtr<GMimeMessage>();
    };
    if (raw.trimmed().isEmpty())
        return fail(u"The message is empty."_s);
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(raw.constData(), raw.size()));
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    GPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), ParserOptions()));
    if (!message)
        return fail(u"The text is not a mail message."_s);
    // GMime takes any text for a message; one without a single header is not one.
    GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message.get()));
    if (!headers || g_mime_header_list_get_count(headers) == 0)
        return fail(u"The text is not a mail message: it has no headers."_s);
    return message;
}

void CollectAddresses(InternetAddressList* list, QStringList* out)
{
    if (!list)
        return;
    for (int i = 0; i < internet_address_list_length(list); ++i) {
        InternetAddress* address = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(address))
            out->append(
                FromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address))));
        else if (INTERNET_ADDRESS_IS_GROUP(address))
            CollectAddresses(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)),
                             out);
    }
}

QByteArray PartBytes(GMimePart* part)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return {};
    GPtr<GMimeStream> stream(g_mime_stream_mem_new());
    if (g_mime_data_wrapper_write_to_stream(content, stream.get()) < 0)
        return {};
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
    return QByteArray(reinterpret_cast<const char*>(bytes->data), int(bytes->len));
}

QString RightTrimmed(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}

struct SaveWalk
{
    QDir folder;
    TAttachmentBatch* batch = nullptr;
    GMimeObject* body = nullptr;
    QString bodyText;
    QStringList texts;
    QStringList files;
    QSet<QString> usedNames;
    int index = 0;
};

QString UniqueName(SaveWalk* walk, const QString& name)
{
    QString candidate = name;
    const int dot = name.lastIndexOf(u'.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2; walk->usedNames.contains(candidate.toLower()); ++n)
        candidate = stem + u" (%1)"_s.arg(n) + suffix;
    walk->usedNames.insert(candidate.toLower());
    return candidate;
}

void SavePart(GMimeObject*, GMimeObject* object, gpointer data)
{
    auto* walk = static_cast<SaveWalk*>(data);
    if (!GMIME_IS_PART(object))
        return;
    GMimePart* part = GMIME_PART(object);
    ++walk->index;
    const char* fileName = g_mime_part_get_filename(part);
    if (fileName || g_mime_part_is_attachment(part)) {
        const QString name = UniqueName(walk, BareAttachmentName(FromUtf8(fileName), walk->index));
        // Not QDir::filePath: it takes a name starting with ":" for a resource path and
        // returns it alone, which would write the file into the working folder.
        const QString path = walk->folder.absolutePath() + u'/' + name;
        // A part that cannot be saved is left out; the others still are.
        if (walk->batch) {
            if (walk->batch->add(path, PartBytes(part)))
                walk->files.append(path);
            return;
        }
        QFile::remove(path);
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(PartBytes(part)) >= 0 && file.commit())
            walk->files.append(path);
        return;
    }
    if (!GMIME_IS_TEXT_PART(object))
        return;
    char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(object));
    QString value = RightTrimmed(QString::fromUtf8(text ? text : ""));
    g_free(text);
    if (object == walk->body)
        walk->bodyText = value;
    else if (!value.isEmpty())
        walk->texts.append(value);
}

} // namespace

QString MailDateText(const QDateTime& date)
{
    return date.isValid() ? date.toLocalTime().toString(u"yyyy.MM.dd hh:mm"_s) : QString();
}

QString BareAttachmentName(const QString& name, int index)
{
    QString bare = name;
    bare.replace(u'\\', u'/');
    bare = bare.section(u'/', -1);
    bare.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    bare = bare.trimmed();
    // Trailing dots and spaces are dropped by some file systems and hide an extension.
    while (bare.endsWith(u'.') || bare.endsWith(u' '))
        bare.chop(1);
    if (bare.isEmpty())
        bare = u"attachment-%1.bin"_s.arg(index);
    return bare;
}

std::optional<TMailHeaders> ReadMailHeaders(const QByteArray& raw, QString* error)
{
    GPtr<GMimeMessage> message = ParseMessage(raw, error);
    if (!message)
        return std::nullopt;
    TMailHeaders headers;
    InternetAddressList* from = g_mime_message_get_from(message.get());
    if (from && internet_address_list_length(from) > 0) {
        InternetAddress* address = internet_address_list_get_address(from, 0);
        headers.fromName = FromUtf8(internet_address_get_name(address));
        if (INTERNET_ADDRESS_IS_MAILBOX(address))
            headers.fromAddr =
                FromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
    }
    QStringList to;
    CollectAddresses(g_mime_message_get_addresses(message.get(), GMIME_ADDRESS_TYPE_TO), &to);
    headers.to = to.join(u',');
    headers.subject = FromUtf8(g_mime_message_get_subject(message.get()));
    if (GDateTime* date = g_mime_message_get_date(message.get()))
        headers.date = QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(date));
    headers.messageId = FromUtf8(g_mime_message_get_message_id(message.get()));
    return headers;
}

std::optional<TMailContent> SaveMailContent(const QByteArray& raw, const QString& folder,
                                            QString* error, TAttachmentBatch* batch)
{
    GPtr<GMimeMessage> message = ParseMessage(raw, error);
    if (!message)
        return std::nullopt;
    if (!QDir(folder).exists()) {
        if (error)
            *error = u"The folder %1 does not exist."_s.arg(QDir::toNativeSeparators(folder));
        return std::nullopt;
    }
    SaveWalk walk;
    walk.folder = QDir(folder);
    walk.batch = batch;
    walk.body = g_mime_message_get_body(message.get());
    g_mime_message_foreach(message.get(), &SavePart, &walk);
    TMailContent content;
    content.files = walk.files;
    QStringList texts = walk.texts;
    if (!walk.bodyText.isEmpty())
        texts.prepend(walk.bodyText);
    content.bodyText = RightTrimmed(texts.join(u"\r\n"_s));
    return content;
}

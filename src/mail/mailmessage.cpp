#include "mailmessage.h"

#include "base/diskpath.h"
#include "base/langtext.h"
#include "mailboxsync.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QSet>

#include <gmime/gmime.h>

#include <memory>

#include <unistd.h>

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

// Releases one reference on destruction. GPtr therefore fits only an object whose reference
// belongs to the caller; wrapping a borrowed one, such as the list from g_mime_message_get_from,
// would release it twice.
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
        // The order matters: windows-1251 accepts nearly any byte, while Cyrillic text written in
        // it is rarely valid UTF-8, so the stricter charset comes first. The null ends the list.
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
    if (raw.size() > MaxMailMessageBytes)
        return fail(MailTooLargeText());
    if (QByteArrayView(raw).count("\n--") > MaxMailParts)
        return fail(PickLangText(u"в сообщении больше %1 частей|у повідомленні більше %1 частин")
                        .arg(MaxMailParts));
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
    // Groups are flattened: the recursive call adds a group's members in its place, without the
    // group's own name.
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

// Decodes a part straight into the file: a large attachment is never held in memory.
// Decodes the part straight into the open file, however large it is.
bool WritePartTo(GMimePart* part, int handle)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return true;
    const int fd = ::dup(handle);
    if (fd < 0)
        return false;
    // A pipe stream, not an fs one: GMime's fs stream fsyncs the file on every flush, which
    // made a batch pay one sync per attachment. The caller syncs. The buffer gathers the
    // decoder's small writes into blocks.
    GPtr<GMimeStream> file(g_mime_stream_pipe_new(fd));
    GPtr<GMimeStream> stream(g_mime_stream_buffer_new(file.get(), GMIME_STREAM_BUFFER_BLOCK_WRITE));
    return g_mime_data_wrapper_write_to_stream(content, stream.get()) >= 0 &&
           g_mime_stream_flush(stream.get()) == 0;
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
    QStringList unsaved;
    QSet<QString> usedNames;
    QHash<QString, int> nextNumber; // per name: the number its next copy tries first
    int index = 0;
};

QString UniqueName(SaveWalk* walk, const QString& name)
{
    QString candidate = name;
    const int dot = name.lastIndexOf(u'.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    // Counting on from the last number given keeps many parts of one name from trying every
    // earlier number again.
    int& n = walk->nextNumber[name.toLower()];
    if (n < 2)
        n = 2;
    while (walk->usedNames.contains(candidate.toLower()))
        candidate = stem + u" (%1)"_s.arg(n++) + suffix;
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
        const QString path = DiskPathIn(walk->folder.absolutePath(), name);
        if (walk->batch) {
            if (walk->batch->add(path, [part](int fd) { return WritePartTo(part, fd); }))
                walk->files.append(path);
            else
                walk->unsaved.append(
                    u"%1: %2"_s.arg(name, PickLangText(u"не записано|не записано")));
            return;
        }
        QFile::remove(path);
        QSaveFile file(path);
        // A part that cannot be saved is left out and named; the others still are saved.
        const bool opened = file.open(QIODevice::WriteOnly);
        const bool written = opened && WritePartTo(part, file.handle());
        if (written && file.commit())
            walk->files.append(path);
        else
            walk->unsaved.append(
                u"%1: %2"_s.arg(name, opened && !written ? PickLangText(u"не записано|не записано")
                                                         : file.errorString()));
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
    return FileNameWithin(bare, 255 - 16);
}

QString MailTooLargeText()
{
    return PickLangText(u"сообщение больше %1 МБ|повідомлення більше %1 МБ")
        .arg(MaxMailMessageBytes >> 20);
}

std::optional<TMailHeaders> ReadMailHeaders(const QByteArray& raw, QString* error)
{
    GPtr<GMimeMessage> message = ParseMessage(raw, error);
    if (!message)
        return std::nullopt;
    TMailHeaders headers;
    InternetAddressList* from = g_mime_message_get_from(message.get());
    if (from && internet_address_list_length(from) > 0) {
        // Only the first sender is used. If it is a group, fromName can still be filled but
        // fromAddr stays empty.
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
    // Going through Unix seconds keeps the moment whatever time zone the header names; without a
    // date, headers.date stays invalid.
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
    content.unsaved = walk.unsaved;
    QStringList texts = walk.texts;
    if (!walk.bodyText.isEmpty())
        texts.prepend(walk.bodyText);
    content.bodyText = RightTrimmed(texts.join(u"\r\n"_s));
    return content;
}

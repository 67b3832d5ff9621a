/*
 * Feeds raw message bytes to ReadMailHeaders and SaveMailContent and checks the decoded headers,
 * the body text and the files written to a temporary folder. Tables of cases drive the header,
 * file name and broken input tests, while separate tests cover repeated names, long names, unsaved
 * parts and the part limit. Small builders assemble the multipart messages, so that a case gives
 * only what it varies. The conversion of a message's date text to a file time is checked on its
 * own through TEDSMailMessage.
 */
#include "mail/mailbox.h"
#include "mail/mailmessage.h"
#include "mailservers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The header cases carry this phrase in different charsets and encodings and must all decode to
// it. The text part of MessageWithAttachment holds it too, in windows-1251.
const QString CustomsReply = u"Ответ таможни на сертификат"_s;

// Turns a UTC time into the local text that MailDateText should give, so the cases hold whatever
// the time zone of the machine. For 10:30 +0200 a case passes 8, 30, which reads 10:30 again on a
// machine two hours ahead of UTC.
QString LocalText(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC)
        .toLocalTime()
        .toString(u"yyyy.MM.dd hh:mm"_s);
}

// One raw message and what its headers must decode to. A default QString stands for a header the
// message does not have, and compares equal to an empty one.
struct HeaderCase
{
    // Becomes the last part of the test's name, so it must be unique within the table and made of
    // letters and digits only.
    const char* name;
    QByteArray raw;
    QString fromName;
    QString fromAddr;
    QString to;
    QString subject;
    QString date; // as the mailbox shows it
    QString messageId;
};

class MailHeaders : public testing::TestWithParam<HeaderCase>
{
};

TEST_P(MailHeaders, AreDecoded)
{
    const HeaderCase& c = GetParam();
    QString error;
    const auto headers = ReadMailHeaders(c.raw, &error);
    // The checks below dereference the optional, so a refused message has to end the test here.
    ASSERT_TRUE(headers) << error.toStdString();
    EXPECT_EQ(headers->fromName, c.fromName);
    EXPECT_EQ(headers->fromAddr, c.fromAddr);
    EXPECT_EQ(headers->to, c.to);
    EXPECT_EQ(headers->subject, c.subject);
    EXPECT_EQ(MailDateText(headers->date), c.date);
    EXPECT_EQ(headers->messageId, c.messageId);
}

// Besides the charsets, the cases fix how values are normalised: recipients are joined by a comma
// without the space, Message-ID loses its angle brackets, and a quoted display name loses its
// quotes. In the Q encoding an underscore stands for a space. A date without a weekday is still
// read, and a missing one gives an empty text.
INSTANTIATE_TEST_SUITE_P(
    Subjects, MailHeaders,
    testing::Values(
        HeaderCase{"windows1251",
                   "From: =?utf-8?B?0JzQuNGC0L3QuNGG0Y8=?= <reply@customs.gov.ua>\r\n"
                   "To: a@plemo.test, b@plemo.test\r\n"
                   "Subject: =?windows-1251?B?zvLi5fIg8uDs7ubt6CDt4CDx5fDy6PTo6uDy?=\r\n"
                   "Date: Tue, 15 Dec 2026 10:30:00 +0200\r\n"
                   "Message-ID: <one@customs.gov.ua>\r\n\r\nbody\r\n",
                   u"Митниця"_s, u"reply@customs.gov.ua"_s, u"a@plemo.test,b@plemo.test"_s,
                   CustomsReply, LocalText(2026, 12, 15, 8, 30), u"one@customs.gov.ua"_s},
        HeaderCase{
            "utf8QuotedPrintable",
            "From: reply@customs.gov.ua\r\n"
            "Subject: =?UTF-8?Q?=D0=9E=D1=82=D0=B2=D0=B5=D1=82_=D1=82=D0=B0=D0=BC=D0=BE=D0="
            "B6=D0=BD=D0=B8_=D0=BD=D0=B0_=D1=81=D0=B5=D1=80=D1=82=D0=B8=D1=84=D0=B8=D0=BA=D0="
            "B0=D1=82?=\r\n\r\n",
            QString(), u"reply@customs.gov.ua"_s, QString(), CustomsReply, QString(), QString()},
        HeaderCase{"koi8r",
                   "From: \"Customs\" <reply@customs.gov.ua>\r\n"
                   "Subject: =?koi8-r?B?79TXxdQg1MHNz9bOySDOwSDTxdLUycbJy8HU?=\r\n"
                   "Date: 1 Mar 2026 23:59:59 -0000\r\n\r\n",
                   u"Customs"_s, u"reply@customs.gov.ua"_s, QString(), CustomsReply,
                   LocalText(2026, 3, 1, 23, 59), QString()},
        // Raw 8-bit text in the header, as careless mailers send it.
        HeaderCase{"rawUtf8", "From: x@y.test\r\nSubject: " + CustomsReply.toUtf8() + "\r\n\r\n",
                   QString(), u"x@y.test"_s, QString(), CustomsReply, QString(), QString()}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return info.param.name; });

// All 256 values show up a change that plain text would hide, such as a converted line end or a
// cut at the zero byte. The counter is an int because an unsigned char would wrap at 255 and never
// reach 256.
QByteArray EveryByte()
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    return all;
}

// A message with a text and an attachment with that part header, holding every byte value.
QByteArray MessageWithAttachment(const QByteArray& partHeaders)
{
    return "From: reply@customs.gov.ua\r\n"
           "Subject: reply\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
           "--b1\r\n"
           "Content-Type: text/plain; charset=windows-1251\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n"
           "zvLi5fIg8uDs7ubt6CDt4CDx5fDy6PTo6uDy\r\n"
           "--b1\r\n" +
           partHeaders + "Content-Transfer-Encoding: base64\r\n\r\n" + EveryByte().toBase64() +
           "\r\n--b1--\r\n";
}

// Part headers that propose a file name, and the name the attachment must get in the target
// folder. The headers end with a line break, since MessageWithAttachment appends the transfer
// encoding line straight after them.
struct NameCase
{
    const char* name;
    QByteArray partHeaders;
    QString savedAs;
};

class AttachmentNames : public testing::TestWithParam<NameCase>
{
};

TEST_P(AttachmentNames, StayInsideTheFolder)
{
    const NameCase& c = GetParam();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Two levels deep, so that a name climbing two folders would still land inside the temporary
    // root: from in/deeper, ../../evil.zip leads to the root itself, where the last check would
    // find it.
    ASSERT_TRUE(QDir(root.path()).mkpath(u"in/deeper"_s));
    const QString folder = root.filePath(u"in/deeper"_s);
    QString error;
    const auto content = SaveMailContent(MessageWithAttachment(c.partHeaders), folder, &error);
    ASSERT_TRUE(content) << error.toStdString();
    // The whole list is compared, so the text part must not be saved as a file of its own.
    ASSERT_EQ(content->files, QStringList{folder + u'/' + c.savedAs});
    QFile saved(content->files.first());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), EveryByte());
    // The text part is declared as windows-1251 in base64, so both layers must be undone to get
    // this phrase.
    EXPECT_EQ(content->bodyText, CustomsReply);
    // Nothing landed beside the folder or above it.
    EXPECT_EQ(QDir(root.filePath(u"in"_s)).entryList(QDir::Files), QStringList());
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files), QStringList());
}

// Only the last component of a path is kept, with either kind of slash. For windowsFolder the C++
// literal yields doubled backslashes in the header, and unquoting them there leaves
// C:\Users\x\win.p7s, hence win.p7s. A leading colon may stay, because after the folder path it no
// longer marks a Qt resource. Where no usable name remains, the attachment, which is the second
// part of the message, becomes attachment-2.bin.
INSTANTIATE_TEST_SUITE_P(
    Names, AttachmentNames,
    testing::Values(
        NameCase{"plain",
                 "Content-Type: application/octet-stream; name=\"reply.p7s\"\r\n"
                 "Content-Disposition: attachment; filename=\"reply.p7s\"\r\n",
                 u"reply.p7s"_s},
        NameCase{"parentFolders",
                 "Content-Type: application/octet-stream\r\n"
                 "Content-Disposition: attachment; filename=\"../../evil.zip\"\r\n",
                 u"evil.zip"_s},
        NameCase{"absoluteUnix",
                 "Content-Type: application/octet-stream\r\n"
                 "Content-Disposition: attachment; filename=\"/tmp/abs.xml\"\r\n",
                 u"abs.xml"_s},
        NameCase{"windowsFolder",
                 "Content-Type: application/octet-stream\r\n"
                 "Content-Disposition: attachment; filename=\"C:\\\\Users\\\\x\\\\win.p7s\"\r\n",
                 u"win.p7s"_s},
        NameCase{"controlCharacters",
                 "Content-Type: application/octet-stream\r\n"
                 "Content-Disposition: attachment; filename=\"=?utf-8?B?YQdiCS56aXA=?=\"\r\n",
                 u"ab.zip"_s},
        NameCase{"resourcePrefix",
                 "Content-Type: application/octet-stream\r\n"
                 "Content-Disposition: attachment; filename=\":escape.xml\"\r\n",
                 u":escape.xml"_s},
        NameCase{"onlyDots",
                 "Content-Type: application/octet-stream\r\n"
                 "Content-Disposition: attachment; filename=\"..\"\r\n",
                 u"attachment-2.bin"_s},
        NameCase{"noName",
                 "Content-Type: application/octet-stream\r\n"
                 "Content-Disposition: attachment\r\n",
                 u"attachment-2.bin"_s},
        NameCase{"cyrillicRfc2231",
                 "Content-Type: application/xml\r\n"
                 "Content-Disposition: attachment; filename*=utf-8''%D0%B2%D1%96%D0%B4%D0%BF%D0%BE"
                 "%D0%B2%D1%96%D0%B4%D1%8C%2E%78%6D%6C\r\n",
                 u"відповідь.xml"_s}),
    [](const testing::TestParamInfo<NameCase>& info) { return info.param.name; });

// A file left from before gives way to the new one under the same name; numbering is only for
// names repeated within one message, as the next test shows. The name here comes from the
// Content-Type parameter alone, with no Content-Disposition.
TEST(MailContent, AFileOfTheSameNameIsReplaced)
{
    QTemporaryDir folder;
    QFile old(folder.filePath(u"reply.p7s"_s));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older reply that is much longer than the new one ........................");
    old.close();
    const auto content = SaveMailContent(
        MessageWithAttachment("Content-Type: application/octet-stream; name=reply.p7s\r\n"),
        folder.path(), nullptr);
    ASSERT_TRUE(content);
    QFile saved(folder.filePath(u"reply.p7s"_s));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), EveryByte());
}

// The number goes before the extension, so the second r.xml becomes r (2).xml and keeps its file
// type.
TEST(MailContent, TwoAttachmentsOfOneNameAreBothKept)
{
    QTemporaryDir folder;
    const QByteArray raw = "From: a@b.test\r\nMIME-Version: 1.0\r\n"
                           "Content-Type: multipart/mixed; boundary=x\r\n\r\n"
                           "--x\r\nContent-Disposition: attachment; filename=r.xml\r\n\r\none\r\n"
                           "--x\r\nContent-Disposition: attachment; filename=r.xml\r\n\r\ntwo\r\n"
                           "--x--\r\n";
    const auto content = SaveMailContent(raw, folder.path(), nullptr);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->files,
              QStringList({folder.filePath(u"r.xml"_s), folder.filePath(u"r (2).xml"_s)}));
}

// Broken input is either refused with a reason or read as far as it goes; never more files
// than it names, never a crash.
struct BrokenCase
{
    const char* name;
    QByteArray raw;
    // Holds for both readers: ReadMailHeaders and SaveMailContent must agree on whether the
    // message can be read.
    bool readable;
    // The exact names left in the folder afterwards, empty when nothing may be written.
    QStringList files;
};

class BrokenMessages : public testing::TestWithParam<BrokenCase>
{
};

TEST_P(BrokenMessages, GiveAnErrorNotACrash)
{
    QTemporaryDir folder;
    const BrokenCase& c = GetParam();
    QString error;
    const auto headers = ReadMailHeaders(c.raw, &error);
    EXPECT_EQ(bool(headers), c.readable);
    const auto content = SaveMailContent(c.raw, folder.path(), &error);
    EXPECT_EQ(bool(content), c.readable);
    if (!c.readable) {
        EXPECT_FALSE(error.isEmpty());
    }
    // Hidden files are listed too, so a temporary file left behind by a failed save would also
    // break the comparison.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), c.files);
}

// The table cases run as Cases/BrokenMessages, so this plain test can share the suite name without
// a clash.
TEST(BrokenMessages, WithoutHeadersAreRefused)
{
    // The last input gives its length because it starts with a zero byte; without the length it
    // would be an empty array, the same as the first.
    for (const QByteArray& raw :
         {QByteArray(), QByteArray("\r\n\r\n"), QByteArray("\0\1\2\3", 4)}) {
        QString error;
        EXPECT_FALSE(ReadMailHeaders(raw, &error)) << raw.toHex().constData();
        EXPECT_FALSE(error.isEmpty());
    }
}

// The binary case also needs its length, 16, as it has zero bytes inside. In unclosedMultipart the
// closing boundary is missing and the content is not base64, yet x.bin must still appear. An
// unknown charset, an impossible date or a multipart without a boundary does not make a message
// unreadable.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenMessages,
    testing::Values(
        BrokenCase{"binary", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), false, {}},
        BrokenCase{"unclosedMultipart",
                   "From: a@b.test\r\nContent-Type: multipart/mixed; boundary=q\r\n\r\n--q\r\n"
                   "Content-Disposition: attachment; filename=x.bin\r\n"
                   "Content-Transfer-Encoding: base64\r\n\r\n!!!not base64",
                   true,
                   {u"x.bin"_s}},
        BrokenCase{"badEncodedWord",
                   "From: =?koi8-r?B?@@@?= <a@b.test>\r\nSubject: =?x-nonsense?Q?"
                   "=FF=FE?=\r\nDate: 99 Foo 2026\r\n\r\n",
                   true,
                   {}},
        BrokenCase{"boundaryMissing",
                   "From: a@b.test\r\nContent-Type: multipart/mixed\r\n\r\n--\r\n--\r\n",
                   true,
                   {}}),
    [](const testing::TestParamInfo<BrokenCase>& info) { return info.param.name; });

struct FileTimeCase
{
    QString text;
    QDateTime expected; // invalid: none
};

TEST(EDSMailMessage, FileTimeFollowsTheDateText)
{
    const FileTimeCase cases[] = {
        {QString(), QDateTime()},
        {u"2026.12.15 10:31"_s, QDateTime(QDate(2026, 12, 15), QTime(10, 31))},
        {u"1999.01.02 00:00"_s, QDateTime(QDate(1999, 1, 2), QTime(0, 0))},
    };
    for (const FileTimeCase& c : cases) {
        TEDSMailMessage message;
        message.FDateTimeStr = c.text;
        // For an empty text both sides are invalid, and Qt treats invalid date-times as equal. The
        // other texts are taken as local time, like the expected values.
        EXPECT_EQ(message.fileTime(), c.expected) << c.text.toStdString();
    }
    // A date text nobody can read stands for the time the message is handled.
    TEDSMailMessage unreadable;
    unreadable.FDateTimeStr = u"someday"_s;
    // Two seconds on each side leave room for a time cut to whole seconds and for the clock moving
    // on between the calls.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    EXPECT_GE(unreadable.fileTime(), before);
    EXPECT_LE(unreadable.fileTime(), QDateTime::currentDateTime().addSecs(2));
}

} // namespace

namespace {

// A message of attachments given as (file name, content).
QByteArray MessageOfAttachments(const QList<QPair<QByteArray, QByteArray>>& parts)
{
    // Names go out percent-encoded in the filename* form and contents as base64, so neither can
    // break the header or the boundary lines, whatever bytes they hold.
    QByteArray raw = "From: reply@customs.gov.ua\r\nMIME-Version: 1.0\r\n"
                     "Content-Type: multipart/mixed; boundary=x\r\n\r\n";
    for (const auto& [name, content] : parts)
        raw += "--x\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; "
               "filename*=utf-8''" +
               name.toPercentEncoding() + "\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
               content.toBase64() + "\r\n";
    return raw + "--x--\r\n";
}

} // namespace

// Ten thousand parts of one name are all kept, numbered on in one pass.
TEST(MailContent, ManyAttachmentsOfOneName)
{
    QTemporaryDir folder;
    QList<QPair<QByteArray, QByteArray>> parts;
    // The content is the index from 0 while the numbering of names starts at 2 with the second
    // part, so index 9999 is saved as r (10000).xml and holds 9999.
    for (int i = 0; i < 10000; ++i)
        parts.append({"r.xml", QByteArray::number(i)});
    const auto content = SaveMailContent(MessageOfAttachments(parts), folder.path(), nullptr);
    ASSERT_TRUE(content);
    ASSERT_EQ(content->files.size(), 10000);
    EXPECT_EQ(content->files[0], folder.filePath(u"r.xml"_s));
    EXPECT_EQ(content->files[9999], folder.filePath(u"r (10000).xml"_s));
    QFile last(content->files[9999]);
    ASSERT_TRUE(last.open(QIODevice::ReadOnly));
    EXPECT_EQ(last.readAll(), "9999");
}

// A name longer than a file system takes is cut to fit, its extension kept, and the reply
// is saved; an attachment that cannot be saved is named, not dropped without a word.
TEST(MailContent, LongNamesAreCutAndUnsavedPartsNamed)
{
    QTemporaryDir folder;
    // The letter takes two bytes in UTF-8, so the name has 205 characters but 2 * 200 + 5 = 405
    // bytes. A limit counted in characters would let it through; the cut has to count bytes.
    const QByteArray longName = QString(200, QChar(u'ї')).toUtf8() + ".imfx";
    ASSERT_GT(longName.size(), 255);
    // A directory in the place of taken.xml makes that one attachment impossible to save.
    ASSERT_TRUE(QDir(folder.path()).mkdir(u"taken.xml"_s));
    const auto content = SaveMailContent(
        MessageOfAttachments({{longName, "package"}, {"taken.xml", "lost?"}, {"b.xml", "b"}}),
        folder.path(), nullptr);
    ASSERT_TRUE(content);
    // The save as a whole still succeeds. The list keeps the order of the parts and skips the
    // failed one, so b.xml, the third part, is at index 1.
    ASSERT_EQ(content->files.size(), 2);
    const QString saved = QFileInfo(content->files[0]).fileName();
    EXPECT_LE(saved.toUtf8().size(), 255);
    EXPECT_TRUE(saved.endsWith(u".imfx"_s)) << qPrintable(saved);
    EXPECT_TRUE(saved.startsWith(u"їїї"_s));
    QFile file(content->files[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "package");
    EXPECT_EQ(content->files[1], folder.filePath(u"b.xml"_s));
    ASSERT_EQ(content->unsaved.size(), 1);
    // An entry starts with the file name and a colon, and the rest is left open here.
    EXPECT_TRUE(content->unsaved[0].startsWith(u"taken.xml: "_s))
        << qPrintable(content->unsaved[0]);
}

// More parts than the reader takes are refused before parsing, naming the limit.
TEST(MailContent, TooManyPartsAreRefused)
{
    QByteArray raw = "From: reply@customs.gov.ua\r\nMIME-Version: 1.0\r\n"
                     "Content-Type: multipart/mixed; boundary=x\r\n\r\n";
    // This writes MaxMailParts parts, which with the closing line makes MaxMailParts + 1 boundary
    // lines, and that must already be refused. The limit also has to stay above the 10000 parts
    // that ManyAttachmentsOfOneName expects to pass.
    for (qsizetype i = 0; i < MaxMailParts; ++i)
        raw += "--x\r\nContent-Type: text/plain\r\n\r\nx\r\n";
    raw += "--x--\r\n";
    QTemporaryDir folder;
    QString error;
    EXPECT_FALSE(SaveMailContent(raw, folder.path(), &error));
    EXPECT_TRUE(error.contains(QString::number(MaxMailParts))) << qPrintable(error);
    // Reading just the headers is bound by the same limit, and the refused save must leave the
    // folder empty.
    EXPECT_FALSE(ReadMailHeaders(raw, &error));
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

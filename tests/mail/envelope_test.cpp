/*
 * Checks the XML envelope that goes with a package, first as text and then as an entry of the zip
 * file. BuildEnvelope turns time, number, sender and receiver into bytes that are compared in
 * full, so indentation, node order and line ends count as well. AddEnvelopeToPackage puts such
 * bytes into a package made with TZipWriter, and TZipReader reads the result back. A package that
 * cannot be opened must give an error and stay as it was.
 */
#include "mail/envelope.h"
#include "packages/imfxzip.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Single-digit month, minutes and seconds make missing zero padding visible: the expected text is
// 20240131140509.
const QDateTime Key15Time(QDate(2024, 1, 31), QTime(14, 5, 9));

// A file that cannot be opened gives empty bytes, so the failure appears in the caller's
// comparison.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(Envelope, NodesInOrderWithEmptyValuesLeftOut)
{
    struct Case
    {
        TEnvelope envelope;
        QByteArray expected;
    };
    // The closing part does not depend on the envelope's values, so both cases share it.
    const QByteArray docList = "  <DocListFile>\n"
                               "    <FileName>doclist.xml</FileName>\n"
                               "    <Protection>\n"
                               "      <MethodID>1</MethodID>\n"
                               "      <SelfSigned>0</SelfSigned>\n"
                               "      <SignFileName>doclist.p7s</SignFileName>\n"
                               "    </Protection>\n"
                               "  </DocListFile>\n"
                               "</Envelope>\n";
    // MessageId is the time, a hyphen and the number padded to six digits: 15 becomes 000015,
    // while 1234567 is longer and is kept whole. CreationDate writes the same time with a T
    // between date and time. An empty sender drops its whole node, not just the text.
    const Case cases[] = {
        {{Key15Time, 15, u"broker@firm.ua"_s, u"UA100020"_s},
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<Envelope version=\"3\">\n"
         "  <MessageId>20240131140509-000015</MessageId>\n"
         "  <Sender>broker@firm.ua</Sender>\n"
         "  <Receiver>UA100020</Receiver>\n"
         "  <CreationDate>20240131T140509</CreationDate>\n"
         "  <Direction>1</Direction>\n"
         "  <MsgType>1</MsgType>\n" +
             docList},
        // The web service needs no sender address.
        {{QDateTime(QDate(2025, 12, 1), QTime(9, 0, 0)), 1234567, u""_s, u"UA209"_s},
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<Envelope version=\"3\">\n"
         "  <MessageId>20251201090000-1234567</MessageId>\n"
         "  <Receiver>UA209</Receiver>\n"
         "  <CreationDate>20251201T090000</CreationDate>\n"
         "  <Direction>1</Direction>\n"
         "  <MsgType>1</MsgType>\n" +
             docList},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildEnvelope(c.envelope), c.expected);
}

TEST(Envelope, AddedToAPackageBesideItsEntries)
{
    QTemporaryDir dir;
    const QString package = dir.filePath(u"20240131_15.imfx"_s);
    TZipWriter writer;
    ASSERT_TRUE(writer.create(package) && writer.add(u"cert15.xml"_s, "<cor/>") &&
                writer.add(u"doclist.xml"_s, "<cor version=\"3\"/>") && writer.close())
        << qPrintable(writer.error());
    const QByteArray envelope = BuildEnvelope({Key15Time, 15, u"a@b.cd"_s, u"UA100"_s});
    // A second envelope replaces the first: the package holds one.
    for (int round = 0; round < 2; ++round) {
        QString error;
        ASSERT_TRUE(AddEnvelopeToPackage(package, envelope, &error)) << qPrintable(error);
    }
    TZipReader reader;
    ASSERT_TRUE(reader.open(readFile(package))) << qPrintable(reader.error());
    // The envelope comes after the existing entries, which keep their order. Three names after two
    // rounds show that the second call did not add another envelope.
    EXPECT_EQ(reader.names(), (QStringList{u"cert15.xml"_s, u"doclist.xml"_s, u"envelope.xml"_s}));
    EXPECT_EQ(reader.read(2).value_or(QByteArray()), envelope);
    EXPECT_EQ(reader.read(0).value_or(QByteArray()), QByteArray("<cor/>"));
}

TEST(Envelope, ABrokenPackageIsReportedAndLeftAlone)
{
    QTemporaryDir dir;
    const QString broken = dir.filePath(u"broken.imfx"_s);
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Begins with the signature of a zip entry, so a look at the first four bytes is not enough to
    // reject it.
    file.write("PK\x03\x04 not really a zip archive");
    file.close();
    const QByteArray before = readFile(broken);
    // Covers both a damaged and an absent package; either error must begin with the path, so that
    // the user can tell which file is meant.
    for (const QString& path : {broken, dir.filePath(u"missing.imfx"_s)}) {
        QString error;
        EXPECT_FALSE(AddEnvelopeToPackage(path, "<Envelope/>", &error)) << qPrintable(path);
        EXPECT_TRUE(error.startsWith(path)) << qPrintable(error);
    }
    EXPECT_EQ(readFile(broken), before);
    // The failed call must not leave a new package under the missing name.
    EXPECT_FALSE(QFile::exists(dir.filePath(u"missing.imfx"_s)));
}

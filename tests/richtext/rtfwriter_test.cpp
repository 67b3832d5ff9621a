/*
 * Turns a sample letter into a QTextDocument with ReadRvxml and checks what WriteRtf makes of it.
 * The first test looks for single RTF codes in the bytes, and the second has LibreOffice convert
 * the file to text and compares the lines. The last test builds its document by hand to check
 * borders on one table cell and around a frame.
 */
#include "richtext/rtfwriter.h"
#include "richtext/rvxmlreader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A letter with formats, Cyrillic, a table with a merged cell and a formula field.
const QByteArray letter =
    QStringLiteral(
        u"<rvxml><textstyles><textstyle no=\"0\" fontname=\"Liberation Serif\" size=\"12\"/>"
        u"<textstyle no=\"1\" fontname=\"Liberation Sans\" size=\"16\" bold=\"1\"/>"
        u"<textstyle no=\"2\" fontname=\"Liberation Serif\" size=\"12\" italic=\"1\" "
        u"underline=\"1\"/></textstyles>"
        u"<parastyles><parastyle no=\"1\" align=\"center\"/></parastyles>"
        u"<utext textstyleno=\"1\" parastyleno=\"1\">Супровідний лист</utext>"
        u"<utext br=\"1\">Сертифікат № </utext><utext tag=\"auto\">[cor_number]</utext>"
        u"<utext textstyleno=\"2\">{braces} \\ back</utext>"
        u"<table><tr><td><utext>Товар</utext></td><td><utext>Вага, кг</utext></td></tr>"
        u"<tr><td><utext>Ячмінь</utext></td><td><utext>800</utext></td></tr>"
        u"<tr><td colspan=\"2\"><utext>Разом: 800</utext></td></tr></table>"
        u"<utext>Директор</utext></rvxml>")
        .toUtf8();

// ASSERT cannot be used in a function that returns a value, so a failed read is noted and the
// document is written as it stands.
QByteArray letterRtf()
{
    QTextDocument document;
    QString error;
    EXPECT_TRUE(ReadRvxml(letter, document, &error)) << qPrintable(error);
    return WriteRtf(document);
}

} // namespace

// RTF measures paper in twips, 1440 to the inch: a margin of 2 cm is 2 / 2.54 * 1440, rounded to
// 1134, and 1 cm is 567. Font sizes are in half points, so the 16 point title appears as fs32.
TEST(RtfWriter, EscapesAndFormats)
{
    const QByteArray rtf = letterRtf();
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi"));
    EXPECT_TRUE(rtf.endsWith("}\n"));
    // Only ASCII in the file: Cyrillic as signed 16-bit \u numbers.
    for (const char c : rtf)
        ASSERT_LT(uchar(c), 0x80);
    EXPECT_TRUE(rtf.contains("\\u1057?\\u1091?")) << rtf.constData(); // "Су"
    // Braces and the backslash are RTF syntax; left bare in the text they would open groups or
    // start control words.
    EXPECT_TRUE(rtf.contains("\\{braces\\} \\\\ back"));
    EXPECT_TRUE(rtf.contains("\\fs32\\b "));
    EXPECT_TRUE(rtf.contains("\\i\\ul "));
    EXPECT_TRUE(rtf.contains("\\qc"));
    EXPECT_TRUE(rtf.contains("Liberation Sans;"));
    // Three rows, but five cells and not six: the merged cell of the last row is written once.
    EXPECT_EQ(rtf.count("\\row"), 3);
    EXPECT_EQ(rtf.count("\\cell\n"), 5);
    // A4 with margins left 2 cm, others 1 cm.
    EXPECT_TRUE(rtf.contains("\\paperw11906\\paperh16838\\margl1134\\margr567\\margt567"));
    // The field is tagged as a formula, and the reader empties it, so its text must not get as far
    // as the RTF.
    EXPECT_FALSE(rtf.contains("cor_number"));

    // A character above U+FFFF is written as its two UTF-16 halves, each as a signed number.
    // U+1F600 is D83D DE00: 55357 - 65536 = -10179 and 56832 - 65536 = -8704. The no-break space
    // and the tab have RTF codes of their own.
    QTextDocument wide;
    wide.setPlainText(QString::fromUtf16(u"\U0001F600\u00A0\t"));
    EXPECT_TRUE(WriteRtf(wide).contains("\\u-10179?\\u-8704?\\~\\tab "));
}

// The written file opens in LibreOffice, which reads back the same text.
TEST(RtfWriter, LibreOfficeReadsTheText)
{
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    ASSERT_FALSE(soffice.isEmpty())
        << "soffice is missing (Debian package libreoffice-writer-nogui)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile rtf(dir.filePath(u"letter.rtf"_s));
    ASSERT_TRUE(rtf.open(QIODevice::WriteOnly));
    rtf.write(letterRtf());
    // Closing writes out what is still buffered; the other process must find the whole file.
    rtf.close();

    QProcess process;
    process.setWorkingDirectory(dir.path());
    // The profile is put in the temporary folder, so the run neither touches the user's settings
    // nor meets an office that is already open. The output takes the base name of the input,
    // letter.txt.
    process.start(soffice, {u"-env:UserInstallation=file://%1/profile"_s.arg(dir.path()),
                            u"--headless"_s, u"--convert-to"_s, u"txt:Text (encoded):UTF8"_s,
                            u"--outdir"_s, dir.path(), rtf.fileName()});
    ASSERT_TRUE(process.waitForFinished(240000)) << "soffice did not finish";
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    QFile txt(dir.filePath(u"letter.txt"_s));
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly)) << process.readAllStandardOutput().constData();
    QString text = QString::fromUtf8(txt.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Blank lines and spaces at the ends depend on how the converter lays out the text, so they
    // are removed before comparing. The words and their order remain.
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        line = line.trimmed();
    lines.removeAll(QString());
    // The second line joins two items with the emptied field between them, as neither of the later
    // ones starts a paragraph. Table cells come out as lines of their own, row by row.
    const QStringList expected = {u"Супровідний лист"_s,
                                  u"Сертифікат № {braces} \\ back"_s,
                                  u"Товар"_s,
                                  u"Вага, кг"_s,
                                  u"Ячмінь"_s,
                                  u"800"_s,
                                  u"Разом: 800"_s,
                                  u"Директор"_s};
    EXPECT_EQ(lines, expected) << qPrintable(text);
}

TEST(RtfWriter, CellAndParagraphBorders)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextTableFormat plain;
    // The table's own border is turned off, so a line found in the output can come only from the
    // cell format set below.
    plain.setBorder(0);
    QTextTable* table = cursor.insertTable(1, 2, plain);
    QTextTableCell left = table->cellAt(0, 0);
    QTextTableCellFormat format = left.format().toTableCellFormat();
    format.setBottomBorder(1);
    format.setBottomBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    // format() returned a copy; without this call the change would not reach the table.
    left.setFormat(format);
    // After insertTable the cursor stands in the first cell. It has to leave the table, or the
    // frame would be placed inside that cell.
    cursor.movePosition(QTextCursor::End);
    QTextFrameFormat box;
    box.setBorder(1);
    box.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    cursor.insertFrame(box)->firstCursorPosition().insertText(u"boxed"_s);

    const QByteArray rtf = WriteRtf(document);
    // Only the left cell has a line, only at its foot.
    EXPECT_EQ(rtf.count("\\clbrdr"), 1) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\clbrdrb\\brdrs\\brdrw15\\cellx")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\box\\brdrs\\brdrw10\\brsp40  {\\f0\\fs18 boxed}"))
        << rtf.constData();
}

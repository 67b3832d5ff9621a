// .xls (BIFF) through FreeXL, which runs in plemo-xlsread, a confined process of its own:
// FreeXL has memory faults on hostile files, and a fault there must never reach the
// program. The bytes go to a private temporary file, the reader writes the cells back.
#include "workbookreaders.h"
#include "xlscellstream.h"
#include "xlsreaderpaths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

#include <csignal>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace {

// The reader's own processor limit plus the time to start it and hand the cells over.
constexpr int ReaderWaitMs = (int(XlsStream::CpuSeconds) + 5) * 1000;
// Caps what is held in memory from the reader's output at 268435456 bytes.
constexpr qsizetype MaxStreamBytes = 256 * 1024 * 1024;

QString crashedText()
{
    return u"Файл .xls не удалось прочитать: он поврежден или составлен так, чтобы навредить "
           u"программе|Файл .xls не вдалося прочитати: його пошкоджено або складено так, щоб "
           u"зашкодити програмі"_s;
}

// The wait is shown in whole seconds, and replace() fills the mark in both language halves at
// once.
QString timeoutText()
{
    return u"Чтение книги прервано: оно заняло больше %1 секунд|"
           u"Читання книги перервано: воно тривало понад %1 секунд"_s.replace(
               u"%1"_s, QString::number(ReaderWaitMs / 1000));
}

// The first executable wins: beside the program, then the install path, then the build path. An
// empty result means that none was found.
QString readerProgram()
{
    const QStringList places = {
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() + u"/plemo-xlsread"_s
                                     : QString(),
        QString::fromUtf8(XlsReaderInstallPath), QString::fromUtf8(XlsReaderBuildPath)};
    for (const QString& place : places) {
        if (!place.isEmpty() && QFileInfo(place).isExecutable())
            return place;
    }
    return {};
}

// Reads the stream of plemo-xlsread; every length is checked against what is left.
class TXlsStreamReader
{
public:
    explicit TXlsStreamReader(const QByteArray& data) : FData(data) {}

    bool atEnd() const { return FAt >= FData.size(); }
    // Has to be called before any other read, as it compares from the start of the data and moves
    // past the mark only on a match.
    bool magic()
    {
        if (FData.size() < qsizetype(sizeof XlsStream::Magic) ||
            std::memcmp(FData.constData(), XlsStream::Magic, sizeof XlsStream::Magic) != 0)
            return false;
        FAt = sizeof XlsStream::Magic;
        return true;
    }
    // Copies the bytes in the machine's own order; memcpy is used because a value may start at any
    // offset. When too few bytes are left, neither the value nor the position changes.
    template <typename T> bool get(T* value)
    {
        if (FData.size() - FAt < qsizetype(sizeof(T)))
            return false;
        std::memcpy(value, FData.constData() + FAt, sizeof(T));
        FAt += qsizetype(sizeof(T));
        return true;
    }
    // A 32-bit byte count followed by that many bytes of UTF-8. The count is compared with what
    // remains after it, so a false length cannot lead past the end.
    bool text(QString* value)
    {
        quint32 length = 0;
        if (!get(&length) || FData.size() - FAt < qsizetype(length))
            return false;
        *value = QString::fromUtf8(FData.constData() + FAt, qsizetype(length));
        FAt += qsizetype(length);
        return true;
    }

private:
    const QByteArray& FData;
    qsizetype FAt = 0;
};

// A date becomes its Julian day plus the fraction of the day: "2000-01-01 12:00:00" gives 2451545
// + 43200000 / 86400000 = 2451545.5. A stamp that does not parse is kept as text, so the cell is
// not lost.
TCellValue dateValue(const QString& stamp, bool withTime)
{
    TCellValue value;
    // A date without a time gets an empty QTime, which QDateTime turns into midnight, so the
    // fraction is zero.
    const QDateTime moment = withTime ? QDateTime::fromString(stamp, u"yyyy-MM-dd HH:mm:ss")
                                      : QDateTime(QDate::fromString(stamp, u"yyyy-MM-dd"), {});
    if (!moment.isValid()) {
        value.kind = TCellValue::Kind::Text;
        value.text = stamp;
        return value;
    }
    value.kind = TCellValue::Kind::Date;
    value.number =
        double(moment.date().toJulianDay()) + moment.time().msecsSinceStartOfDay() / 86400000.0;
    return value;
}

// The order is row, column, kind, then a double for a number or a counted text for everything
// else. Positions are zero-based and must lie below the workbook's limits. The sheet is changed
// only once the whole cell has been read.
bool readCell(TXlsStreamReader& in, TSheet& sheet)
{
    quint32 row = 0;
    quint32 column = 0;
    quint8 kind = 0;
    if (!in.get(&row) || !in.get(&column) || !in.get(&kind) || row >= quint32(TWorkbook::MaxRows) ||
        column >= quint32(TWorkbook::MaxColumns))
        return false;
    TCellValue value;
    if (kind == XlsStream::Number) {
        value.kind = TCellValue::Kind::Number;
        if (!in.get(&value.number))
            return false;
    } else {
        QString text;
        if (!in.text(&text))
            return false;
        if (kind == XlsStream::Date || kind == XlsStream::DateTime) {
            value = dateValue(text, kind == XlsStream::DateTime);
        } else {
            // Any kind other than a number or a date ends up here as text.
            value.kind = TCellValue::Kind::Text;
            value.text = text;
        }
    }
    sheet.append(int(row), int(column), std::move(value));
    return true;
}

// All four fields are read whatever the reason, so the sheet name is expected even where the
// message does not use it. A refusal cut short gives the damaged-file text.
QString refusalText(TXlsStreamReader& in)
{
    quint8 why = 0;
    quint64 declared = 0;
    quint64 limit = 0;
    QString sheet;
    if (!in.get(&why) || !in.get(&declared) || !in.get(&limit) || !in.text(&sheet))
        return crashedText();
    switch (why) {
    case XlsStream::TooManySheets:
        return u"В книге %1 листов, допускается не более %2|"
               u"У книзі %1 аркушів, допускається не більше %2"_s
                   .replace(u"%1"_s, QString::number(declared))
                   .replace(u"%2"_s, QString::number(limit));
    case XlsStream::TooManyCells:
        return TooManyCellsText(qint64(declared), qint64(limit), sheet);
    case XlsStream::TooManyStrings:
        return u"Книга объявляет %1 строк текста, допускается не более %2|"
               u"Книга оголошує %1 рядків тексту, допускається не більше %2"_s
                   .replace(u"%1"_s, QString::number(declared))
                   .replace(u"%2"_s, QString::number(limit));
    // Whole mebibytes: a limit of 67108864 bytes shows as 64.
    case XlsStream::FileTooLarge:
        return u"Файл .xls больше %1 МБ|Файл .xls більший за %1 МБ"_s.replace(
            u"%1"_s, QString::number(limit / (1024 * 1024)));
    case XlsStream::OutOfMemory:
        return u"Для чтения книги нужно больше %1 МБ памяти|"
               u"Для читання книги потрібно понад %1 МБ пам'яті"_s.replace(
                   u"%1"_s, QString::number(limit / (1024 * 1024)));
    default:
        return WorkbookCorruptText();
    }
}

// The workbook the stream describes, or none with the reason.
std::unique_ptr<TWorkbook> readStream(const QByteArray& data, QString* error)
{
    TXlsStreamReader in(data);
    if (!in.magic()) {
        *error = crashedText();
        return nullptr;
    }
    auto book = std::make_unique<TWorkbook>();
    TSheet* sheet = nullptr;
    // Only the end tag yields the workbook. Running out of data or meeting an unknown tag leads to
    // the error below the loop, so a stream cut off between two cells is not taken for a complete
    // book.
    while (!in.atEnd()) {
        char tag = 0;
        in.get(&tag);
        bool ok = true;
        switch (tag) {
        case XlsStream::TagWorkbook: {
            quint8 uses1904 = 0;
            quint32 count = 0;
            ok = in.get(&uses1904) && in.get(&count) && count <= XlsStream::MaxSheets;
            book->dateSystem = uses1904 ? TDateSystem::Days1904 : TDateSystem::Days1900;
            book->sheets.reserve(count);
            break;
        }
        case XlsStream::TagSheet:
            // Counts the sheets actually sent, whatever number the workbook record declared.
            ok = book->sheets.size() < XlsStream::MaxSheets;
            if (ok) {
                // Adding a sheet may move the earlier ones in memory, so the pointer is taken anew
                // and refers only to the latest sheet, the one that the following cells belong to.
                sheet = &book->sheets.emplace_back();
                ok = in.text(&sheet->name);
            }
            break;
        case XlsStream::TagCell:
            // A cell that comes before the first sheet makes the stream invalid.
            ok = sheet && readCell(in, *sheet);
            break;
        case XlsStream::TagEnd:
            return book;
        case XlsStream::TagRefusal:
            *error = refusalText(in);
            return nullptr;
        default:
            ok = false;
        }
        if (!ok)
            break;
    }
    *error = crashedText();
    return nullptr;
}

} // namespace

QString TooManyCellsText(qint64 declared, qint64 limit, const QString& sheetName)
{
    // The sheet name goes in last, so a "%1" or "%2" inside it is not replaced by a number.
    return u"Листы книги объявляют %1 ячеек (больше всех лист %3), допускается не более %2|"
           u"Аркуші книги оголошують %1 комірок (найбільше аркуш %3), допускається не більше %2"_s
               .replace(u"%1"_s, QString::number(declared))
               .replace(u"%2"_s, QString::number(limit))
               .replace(u"%3"_s, sheetName);
}

// Each failure writes its reason through error without a null test, so callers must pass a valid
// pointer.
std::unique_ptr<TWorkbook> ReadXlsWorkbook(const QByteArray& data, QString* error)
{
    const QString program = readerProgram();
    if (program.isEmpty()) {
        *error = u"Не найдена программа чтения книг .xls (plemo-xlsread)|"
                 u"Не знайдено програму читання книг .xls (plemo-xlsread)"_s;
        return nullptr;
    }
    // The object removes the file when it goes out of scope, so it has to outlive the reader. The
    // flush puts the bytes in the file before the other process opens it.
    QTemporaryFile file;
    if (!file.open() || file.write(data) != data.size() || !file.flush()) {
        *error = WorkbookCorruptText();
        return nullptr;
    }
    QProcess reader;
    reader.setProgram(program);
    reader.setArguments({file.fileName()});
    // A sanitizer's report of a fault in FreeXL is the reader's business, not the program's.
    reader.setStandardErrorFile(QProcess::nullDevice());
    reader.start(QIODevice::ReadOnly);
    QByteArray output;
    const QDeadlineTimer deadline(ReaderWaitMs);
    bool overrun = false;
    // Output is drained while the reader runs, since a full pipe would block it. A reader that
    // fails to start also ends the loop, with no output, and readStream() then rejects the missing
    // mark.
    while (reader.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        // Waits for at most the time left, and at least 1 ms when the deadline passes between the
        // two checks.
        reader.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        output += reader.readAllStandardOutput();
        if (output.size() > MaxStreamBytes) {
            overrun = true;
            break;
        }
    }
    // A reader still running without an overrun can only have outlasted the deadline. This is
    // noted before the kill below, which changes the state.
    const bool expired = reader.state() != QProcess::NotRunning && !overrun;
    if (reader.state() != QProcess::NotRunning) {
        reader.kill();
        reader.waitForFinished(2000);
    }
    // Collects what arrived between the last read in the loop and the reader's end.
    output += reader.readAllStandardOutput();
    if (overrun) {
        *error = WorkbookTooLargeText();
        return nullptr;
    }
    if (expired) {
        *error = timeoutText();
        return nullptr;
    }
    auto book = readStream(output, error);
    // A reader that ended abnormally gives no workbook, whatever it wrote before; the
    // processor limit ends it with SIGXCPU (Qt gives the signal as the exit code).
    if (reader.exitStatus() == QProcess::CrashExit && reader.exitCode() == SIGXCPU) {
        *error = timeoutText();
        return nullptr;
    }
    // Tests the exit only when there is a book, so a refusal already explained by readStream()
    // keeps its own message even if the reader ended with a non-zero code.
    if (book && (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0)) {
        *error = crashedText();
        return nullptr;
    }
    return book;
}

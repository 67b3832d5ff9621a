// The mail archive: one record per file and moment, and no file of the same moment dropped.
#include "mail/mailarchive.h"
#include "replyfixture.h"
#include "storage/dbdatabase.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Rows run in order against one archive, so a row's outcome depends on the records the earlier
// rows left behind; moving or removing a row changes what the later ones should get.
struct Case
{
    const char* what;
    int dir;
    QTime time;
    QString fileName;
    QByteArray bytes;
    TMailArchiveResult result;
    QTime storedAt; // where the record went; null when none was added
};

} // namespace

TEST(MailArchive, KeepsEveryFileOnceWhateverItsMoment)
{
    ReplyHome home;
    ASSERT_TRUE(home.ok());
    const QDate day(2026, 12, 15);
    using R = TMailArchiveResult;
    // The rows with dir 1 fill 10:30:00, :02, :04 and :06 in turn, each taking the next free
    // two-second step. The dir 0 row still gets 10:30:00, so a moment is taken only within its own
    // direction.
    const Case cases[] = {
        {"a reply at an odd second goes to the even one", 1, QTime(10, 30, 1), u"r1.zip"_s, "one",
         R::Stored, QTime(10, 30, 0)},
        {"the same file again is not stored twice",
         1,
         QTime(10, 30, 0),
         u"r1.zip"_s,
         "one",
         R::AlreadyStored,
         {}},
        {"another reply of the same minute takes the next step", 1, QTime(10, 30, 0), u"r2.zip"_s,
         "two", R::Stored, QTime(10, 30, 2)},
        {"and the one after that", 1, QTime(10, 30, 0), u"r3.zip"_s, "three", R::Stored,
         QTime(10, 30, 4)},
        {"a file of the same name with other bytes is another file", 1, QTime(10, 30, 0),
         u"r1.zip"_s, "one, sent again", R::Stored, QTime(10, 30, 6)},
        {"a sent file of the same moment is its own record", 0, QTime(10, 30, 0), u"s.imfx"_s,
         "sent", R::Stored, QTime(10, 30, 0)},
        {"an empty file is not archived",
         1,
         QTime(11, 0, 0),
         u"empty.zip"_s,
         "",
         R::NothingToStore,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMailFileRecord record;
        record.dir = c.dir;
        record.corId = 15;
        record.fileTime = QDateTime(day, c.time);
        record.fileName = c.fileName;
        record.description = u"eur1@customs.gov.ua"_s;
        record.attach = c.bytes;
        // Counted afresh for each row, since the records pile up over the loop.
        const int before = home.archiveCount();
        QString error;
        EXPECT_EQ(StoreMailFile(home.db(), record, &error), c.result) << qPrintable(error);
        // A null QTime covers both outcomes that add no record, AlreadyStored and NothingToStore.
        // Midnight would be a valid QTime, not a null one.
        if (c.storedAt.isNull()) {
            EXPECT_EQ(home.archiveCount(), before);
            continue;
        }
        EXPECT_EQ(home.archiveCount(), before + 1);
        // The moment is compared as text, so it must be written just as the table holds it,
        // milliseconds included. The direction is needed too: at 10:30:00 there is one record for
        // each.
        const std::optional<QVariant> bytes =
            home.db().selectValue(u"SELECT attach FROM mail_files WHERE dir = ? AND filetime = ?"_s,
                                  {c.dir, QDateTime(day, c.storedAt).toString(Qt::ISODateWithMs)});
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(bytes->toByteArray(), c.bytes);
    }
}

// The mail archive: one record per file and moment, and no file of the same moment dropped.
#include "mail/mailarchive.h"
#include "mail/mailarchivelist.h"
#include "mail/replysignature.h"
#include "replyfixture.h"
#include "storage/datamodel.h"
#include "storage/dbdatabase.h"
#include "support/testdatabase.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// One file offered to the archive and what must come of it. The rows run in order against the same
// database, so the moment expected of a row depends on what the rows above it left there.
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
    // Records of one direction stand two seconds apart. 10:30:01 goes down to 10:30:00; r2.zip
    // then finds 10:30:00 taken and moves to 10:30:02, r3.zip to 10:30:04 and the changed r1.zip
    // to 10:30:06. The sent file has dir 0, where 10:30:00 is still free.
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
        const int before = home.archiveCount();
        QString error;
        EXPECT_EQ(StoreMailFile(home.db(), record, &error), c.result) << qPrintable(error);
        if (c.storedAt.isNull()) {
            EXPECT_EQ(home.archiveCount(), before);
            continue;
        }
        EXPECT_EQ(home.archiveCount(), before + 1);
        // Direction and moment together find the record. The moment is passed as text, so it has
        // to be written with its milliseconds: 2026-12-15T10:30:02.000 for r2.zip.
        const std::optional<QVariant> bytes =
            home.db().selectValue(u"SELECT attach FROM mail_files WHERE dir = ? AND filetime = ?"_s,
                                  {c.dir, QDateTime(day, c.storedAt).toString(Qt::ISODateWithMs)});
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(bytes->toByteArray(), c.bytes);
    }
}

// A received file keeps the signature state it was filed with, and a table made before the
// state was kept gains its fields without losing a record.
class MailArchiveSignatures : public ::testing::TestWithParam<TEngine>
{
protected:
    TestDatabase test{GetParam()};
};

TEST_P(MailArchiveSignatures, ReceivedFilesKeepTheirStateAndOldTablesGainIt)
{
    TDbDatabase* db = test.db();
    ASSERT_TRUE(db) << qPrintable(test.error());
    // The table as an earlier version made it.
    std::optional<TTableDef> old = CertDataTable(u"mail_files"_s);
    ASSERT_TRUE(old);
    // The current definition less the fields whose names start with "sign" stands for the older
    // table, so the other fields here follow later changes by themselves.
    old->fields.removeIf([](const TFieldDef& field) { return field.name.startsWith(u"sign"); });
    ASSERT_TRUE(db->createTable(*old)) << qPrintable(db->lastError());

    const QDate day(2026, 12, 15);
    // The minute sets both the time and the name, so the records of minutes 0 to 3 cannot collide
    // and are listed in that order. The signature fields keep their defaults unless the caller
    // sets them.
    auto record = [&](int minute, const QByteArray& bytes) {
        TMailFileRecord r;
        r.dir = TMailFileRecord::Received;
        r.corId = 15;
        r.fileTime = QDateTime(day, QTime(10, minute));
        r.fileName = u"r%1.zip"_s.arg(minute);
        r.description = u"eur1@customs.gov.ua"_s;
        r.attach = bytes;
        return r;
    };
    QString error;
    ASSERT_EQ(StoreMailFile(*db, record(0, "filed before"), &error), TMailArchiveResult::Stored)
        << qPrintable(error);
    // A record without a signature state goes into the old table as it is; the fields are not
    // there yet.
    EXPECT_FALSE(db->tableDef(u"mail_files"_s)->field(u"signstate"_s));

    using S = TReplySignature::State;
    const TReplySignature states[] = {
        {S::Valid, {u"CN=Customs Signer"_s, u"CN=Second"_s}, {}},
        {S::Invalid, {}, u"doclist.xml: signature check failed"_s},
        {S::Unsigned, {}, u"r.xml"_s},
    };
    // Minutes 1 to 3 follow the old record at minute 0. The table still lacks the signature fields
    // when the first of these is stored, so they have to be added on the way.
    for (int i = 0; i < 3; ++i) {
        TMailFileRecord r = record(i + 1, "reply " + QByteArray::number(i));
        r.signState = states[i].archiveState();
        r.signInfo = states[i].archiveInfo();
        ASSERT_EQ(StoreMailFile(*db, r, &error), TMailArchiveResult::Stored) << qPrintable(error);
    }
    const std::optional<QList<TMailArchiveRow>> rows =
        ListMailFiles(*db, TMailFileRecord::Received);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 4);
    // The old record had no state to keep. It reads as NotRecorded, which is not the same as
    // Unsigned, so FromArchive gives no signature for it. Its bytes must have outlived the change
    // of the table.
    EXPECT_EQ(rows->at(0).signState, TMailFileRecord::NotRecorded);
    EXPECT_FALSE(TReplySignature::FromArchive(rows->at(0).signState, rows->at(0).signInfo));
    EXPECT_EQ(MailFileBytes(*db, TMailFileRecord::Received, rows->at(0).fileTime),
              QByteArray("filed before"));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TMailArchiveRow& row = rows->at(i + 1);
        const std::optional<TReplySignature> back =
            TReplySignature::FromArchive(row.signState, row.signInfo);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->state, states[i].state);
        // The archive is given only what archiveState and archiveInfo return, so the round trip is
        // judged by the text of the signature and not by its separate parts.
        EXPECT_EQ(back->text(), states[i].text());
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, MailArchiveSignatures,
                         ::testing::Values(TEngine::SQLite, TEngine::PostgreSQL),
                         [](const auto& info) { return std::string(EngineName(info.param)); });

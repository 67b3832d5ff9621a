/*
 * Checks which fields are reported as missing or wrong before a certificate is accepted. The
 * starting point is a certificate that breaks no rule; a test then removes or spoils a few values
 * and compares the names, texts and line numbers of the failures. The same idea is applied twice:
 * to values in memory, checked against the program's rule list, and to a certificate saved in a
 * database and checked by its id. The failure texts follow the current language, so the language
 * is set before the check runs.
 */
#include "base/langtext.h"
#include "certpage/certificatestore.h"
#include "certpage/requiredfields.h"
#include "storage/datamodel.h"
#include "support/testdatabase.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every editor the rules name filled in, origin UA, two described goods lines.
TCertificate completeCertificate()
{
    TCertificate c = NewCertificateValues(QDateTime(QDate(2024, 5, 6), QTime(9, 0)), u"EN"_s);
    // Goes through the editor definitions instead of naming fields, so a new editor is filled here
    // without a change. Values that NewCertificateValues already set are kept, and time editors
    // are left as they are.
    for (const TCertEditorDef& editor : CertEditors()) {
        if (editor.kind == TEditorKind::Date)
            c.setValue(editor, QDate(2024, 5, 6));
        else if (editor.kind != TEditorKind::Time && c.value(editor).isNull())
            c.setValue(editor, u"x"_s);
    }
    // These two need real values: the loop's "x" is neither the origin country UA nor a company
    // code with a correct check digit.
    c.cert.insert(u"cor_orig_code"_s, u"UA"_s);
    c.exporter.insert(u"cor_cli_code"_s, u"14360570"_s);
    c.goods = {{u"one"_s}, {u"two"_s}};
    return c;
}

// Keeps the order of the failures, so comparing the lists also checks the order, and an index
// found in the names fits the failures too.
QStringList names(const QList<TRuleFailure>& failures)
{
    QStringList list;
    for (const TRuleFailure& failure : failures)
        list << failure.name;
    return list;
}

} // namespace

class RequiredFieldsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set again before each test, because one of them switches to Russian and the language is
        // shared by the program.
        SetCurrentLanguage(LangUkrainian);
        ASSERT_FALSE(rules.isEmpty()) << "the program's rule list";
    }
    QStringList rules = RequiredFieldRules();
};

TEST_F(RequiredFieldsTest, CompleteCertificatePasses)
{
    EXPECT_EQ(names(CheckCertificateValues(completeCertificate(), rules)), QStringList());
}

TEST_F(RequiredFieldsTest, MissingFieldsInPageOrder)
{
    TCertificate c = completeCertificate();
    c.exporter.remove(u"cor_cli_adr"_s);
    // Blanks alone count as a missing value, just like a removed key.
    c.cert.insert(u"cor_fill_place"_s, u"  "_s);
    c.cert.remove(u"order_date"_s);
    c.goods = {{u"one"_s}, {QString()}, {u"three"_s}};
    const QList<TRuleFailure> failures = CheckCertificateValues(c, rules);
    EXPECT_EQ(names(failures), (QStringList{u"col1_cor_cli_adr"_s, u"col_cor_g_name"_s,
                                            u"ed_cor_fill_place"_s, u"col_date"_s}));
    // An assertion that stops the test, since the lines below index the list.
    ASSERT_EQ(failures.size(), 4);
    EXPECT_EQ(failures[0].text, u"Графа 1: Адреса"_s);
    EXPECT_EQ(failures[1].text, u"Графа 8, товар 2: Назва товару"_s);
    EXPECT_EQ(failures[1].line, 2);
    EXPECT_EQ(failures[3].text, u"Дата заявки"_s);
}

TEST_F(RequiredFieldsTest, NoGoodsAndForeignOrigin)
{
    TCertificate c = completeCertificate();
    c.goods.clear();
    c.cert.insert(u"cor_orig_code"_s, u"PL"_s);
    SetCurrentLanguage(LangRussian);
    const QList<TRuleFailure> failures = CheckCertificateValues(c, rules);
    // An empty goods list gives one failure for the grid itself and none for the name column.
    ASSERT_EQ(names(failures), (QStringList{u"GoodsGrid"_s, u"ed_cor_orig_code"_s}));
    EXPECT_EQ(failures[0].text, u"Информация о товаре"_s);
    EXPECT_EQ(failures[1].text, u"Графа 4: В поле Код страны следует указать \"UA\""_s);
}

class StoredCheckTest : public ::testing::TestWithParam<TEngine>
{
protected:
    TestDatabase test{GetParam()};
};

TEST_P(StoredCheckTest, ListsMissingClientFieldsAndGoodsLines)
{
    // The database is opened by the fixture's member; a failed opening shows up here as a null
    // pointer.
    ASSERT_TRUE(test.db()) << qPrintable(test.error());
    ASSERT_TRUE(CreateCertDataTables(*test.db()));
    SetCurrentLanguage(LangUkrainian);
    TCertificate c = completeCertificate();
    const TSaveResult complete = SaveCertificate(*test.db(), c);
    ASSERT_TRUE(complete.ok) << qPrintable(complete.error);
    EXPECT_EQ(names(CheckStoredCertificate(*test.db(), complete.corId)), QStringList());

    c.consignee.clear();
    c.cert.remove(u"cor_iss_name"_s);
    c.cert.insert(u"cor_orig_code"_s, u"PL"_s);
    c.goods = {{u"one"_s}, {u"two"_s}, {QVariant()}};
    const TSaveResult partial = SaveCertificate(*test.db(), c);
    ASSERT_TRUE(partial.ok) << qPrintable(partial.error);
    const QList<TRuleFailure> failures = CheckStoredCertificate(*test.db(), partial.corId);
    const QStringList found = names(failures);
    // From here the test looks for single names and not for the whole list, so the order of the
    // stored check is left open.
    EXPECT_TRUE(found.contains(u"col3_cor_cli_name"_s)) << qPrintable(found.join(u' '));
    EXPECT_TRUE(found.contains(u"col3_cor_cli_adr"_s));
    EXPECT_TRUE(found.contains(u"ed_cor_iss_name"_s));
    EXPECT_FALSE(found.contains(u"col1_cor_cli_name"_s));
    // If the name is not found, indexOf gives -1 and value() returns a default failure, so the
    // comparison fails without reading outside the list.
    EXPECT_EQ(failures.value(found.indexOf(u"col_cor_g_name"_s)).text,
              u"Графа 8, товар 3: Назва товару"_s);
    EXPECT_EQ(found.count(u"col_cor_g_name"_s), 1);
    // The stored check reports a wrong origin under the name UA, where the check of values in
    // memory uses the editor's name ed_cor_orig_code.
    EXPECT_TRUE(found.contains(u"UA"_s));

    c.goods.clear();
    const TSaveResult noGoods = SaveCertificate(*test.db(), c);
    EXPECT_TRUE(names(CheckStoredCertificate(*test.db(), noGoods.corId)).contains(u"GoodsGrid"_s));
}

// Every StoredCheckTest runs once per engine. The engine's name becomes part of the test name, so
// it has to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Engines, StoredCheckTest,
                         ::testing::Values(TEngine::SQLite, TEngine::PostgreSQL),
                         [](const auto& info) { return std::string(EngineName(info.param)); });

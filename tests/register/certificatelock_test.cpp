/*
 * Checks that a certificate being edited through one database handle is refused to another one,
 * for editing and for deleting, on both engines. The test takes the lock through the first handle,
 * tries the second against it, then ends the edit and tries again. An empty string means the
 * action is allowed; otherwise the returned text, picked for the current language, gives the
 * reason.
 */
#include "base/langtext.h"
#include "register/certificatelock.h"
#include "support/testdatabase.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

class CertificateLockTest : public ::testing::TestWithParam<TEngine>
{
protected:
    TestDatabase test{GetParam()};
};

TEST_P(CertificateLockTest, EditAndDeleteRefusedWhileAnotherUserEdits)
{
    ASSERT_TRUE(test.db()) << qPrintable(test.error());
    TDbDatabase& first = *test.db();
    auto second = test.openAnother();
    ASSERT_TRUE(second);

    EXPECT_EQ(BeginEditCertificate(first, 12), QString());
    EXPECT_EQ(CheckDeleteCertificate(first, 12), QString()) << "the editor itself may delete";
    EXPECT_EQ(PickLangText(BeginEditCertificate(*second, 12)),
              u"Обраний сертифікат вже перебуває у стані редагування."_s);
    EXPECT_EQ(PickLangText(CheckDeleteCertificate(*second, 12)),
              u"Вилучити дані неможливо. Запис заблоковано."_s);
    EXPECT_EQ(BeginEditCertificate(*second, 13), QString()) << "another certificate is free";

    // Ending the edit through the handle that began it frees certificate 12, so the same two calls
    // that were refused to the second handle now return an empty string.
    EndEditCertificate(first, 12);
    EXPECT_EQ(CheckDeleteCertificate(*second, 12), QString());
    EXPECT_EQ(BeginEditCertificate(*second, 12), QString());
}

INSTANTIATE_TEST_SUITE_P(Engines, CertificateLockTest,
                         ::testing::Values(TEngine::SQLite, TEngine::PostgreSQL),
                         [](const auto& info) { return std::string(EngineName(info.param)); });

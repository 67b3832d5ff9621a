/*
 * Checks that Qt's own texts, such as the Cancel button, follow the language that was applied
 * last.
 */
#include "base/guitranslations.h"
#include "base/langtext.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

class TestGuiTranslations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void qtTextsFollowTheLanguage()
    {
        QVERIFY(ApplyGuiTranslations(LangUkrainian));
        QDialogButtonBox uk(QDialogButtonBox::Cancel);
        QCOMPARE(uk.button(QDialogButtonBox::Cancel)->text(), u"Скасувати"_s);

        QVERIFY(ApplyGuiTranslations(LangRussian));
        // A new box is built after the switch, so its caption is looked up in the new language.
        QDialogButtonBox ru(QDialogButtonBox::Cancel);
        QCOMPARE(ru.button(QDialogButtonBox::Cancel)->text(), u"Отмена"_s);
        QCOMPARE(QCoreApplication::translate("QLineEdit", "&Copy"), u"&Копировать"_s);
    }
};

QTEST_MAIN(TestGuiTranslations)
#include "tst_guitranslations.moc"

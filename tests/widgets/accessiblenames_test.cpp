// Names and descriptions a screen reader reads, as they follow the controls.
#include "widgets/accessiblenames.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(AccessibleNames, ATipThatComesLaterIsTheDescriptionAtOnce)
{
    InstallAccessibleNames();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit;
    layout->addWidget(edit);
    window.show();
    EXPECT_TRUE(edit->accessibleDescription().isEmpty());
    edit->setToolTip(u"Невірне значення"_s);
    EXPECT_EQ(edit->accessibleDescription(), u"Невірне значення"_s);
    edit->setToolTip(QString());
    EXPECT_TRUE(edit->accessibleDescription().isEmpty());

    // A description the program set itself stays.
    edit->setAccessibleDescription(u"Код ЄДРПОУ експортера"_s);
    edit->setProperty("plemoDerivedAccessibleDescription", false);
    edit->setToolTip(u"Невірне значення"_s);
    EXPECT_EQ(edit->accessibleDescription(), u"Код ЄДРПОУ експортера"_s);
}

} // namespace

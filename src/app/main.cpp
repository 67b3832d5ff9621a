#include "guitranslations.h"
#include "langtext.h"
#include "mainfrm.h"

#include <QApplication>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"plemo"_s);
    QApplication::setOrganizationName(u"Tarvo"_s);
    ApplyGuiTranslations(CurrentLanguage());

    TMainFrm mainFrm;
    mainFrm.show();
    return QApplication::exec();
}

#include "mainfrm.h"

#include "langtext.h"
#include "windowmessages.h"

using namespace Qt::Literals::StringLiterals;

TMainFrm::TMainFrm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(u"MainFrm"_s);
    setWindowTitle(PickLangText(u"PLEMO - СЕРТИФИКАТЫ|PLEMO - СЕРТИФІКАТИ"_s));
    resize(1200, 800);
}

bool TMainFrm::event(QEvent* event)
{
    if (event->type() == QEvent::Type(WM_FOCUSFIELD)) {
        FocusField(static_cast<TWindowMessage*>(event)->control);
        return true;
    }
    return QMainWindow::event(event);
}

void TMainFrm::FocusField(QObject* control)
{
    if (auto* widget = qobject_cast<QWidget*>(control))
        widget->setFocus(Qt::OtherFocusReason);
}

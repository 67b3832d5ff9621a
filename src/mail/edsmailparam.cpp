/*
 * Asks for the sender address, two customs codes and, when offered, the web option, and hands them
 * back only if they are enough to send. Execute() runs it: the constructor fills the boxes,
 * values() reads them after OK and ResultAccepted() decides. Marking wrong boxes is separate from
 * that decision: validate() shows or hides an error icon and never blocks OK. The pickers answer
 * later through a window message, which event() writes into the matching box. Enter and the arrow
 * keys move between fields through eventFilter().
 */
#include "edsmailparam.h"

#include "base/langtext.h"
#include "base/windowmessages.h"
#include "mail/sendcertificate.h"
#include "refdata/customspicker.h"
#include "refdata/dirresult.h"
#include "settings/emailaddress.h"
#include "widgets/editwithbutton.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// Counted after trimming: "1234" is marked as wrong, "12345" is not.
constexpr int MinCodeLength = 5;

template <typename T> T* named(T* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

} // namespace

TEDSMailParam::TEDSMailParam(const TEDSMailParamValues& values, bool showWebOption, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"TEDSMailParam"_s);
    // Window-modal, so the customs pickers (windows of their own) stay usable meanwhile.
    setWindowModality(Qt::WindowModal);
    // The controls must exist before the texts are set, since setText() already fires validate(),
    // which looks up icons and reads cbUseSoap.
    createControls(showWebOption);
    edEmailAddr->setText(values.senderAddress);
    edDuaneMaster->setText(values.duaneCode);
    edDuaneSlave->setText(values.addDuaneCode);
    cbUseSoap->setChecked(showWebOption && values.useSoap);
    retranslate();
}

void TEDSMailParam::createControls(bool showWebOption)
{
    lbEmailAddr = named(new QLabel(this), u"lbEmailAddr"_s);
    lbDuaneMaster = named(new QLabel(this), u"lbDuaneMaster"_s);
    lbDuaneSlave = named(new QLabel(this), u"lbDuaneSlave"_s);
    edEmailAddr = named(new QLineEdit(this), u"edEmailAddr"_s);
    edDuaneMaster = named(new QLineEdit(this), u"edDuaneMaster"_s);
    edDuaneSlave = named(new QLineEdit(this), u"edDuaneSlave"_s);
    btnDuaneMaster = named(new QToolButton(this), u"btnDuaneMaster"_s);
    btnDuaneSlave = named(new QToolButton(this), u"btnDuaneSlave"_s);
    cbUseSoap = named(new QCheckBox(this), u"cbUseSoap"_s);
    cbUseSoap->setVisible(showWebOption);
    btnOk = named(new QPushButton(this), u"btnOk"_s);
    btnCancel = named(new QPushButton(this), u"btnCancel"_s);
    btnOk->setDefault(true);
    lbEmailAddr->setBuddy(edEmailAddr);
    lbDuaneMaster->setBuddy(edDuaneMaster);
    lbDuaneSlave->setBuddy(edDuaneSlave);

    auto* grid = new QGridLayout(this);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(1, 260);
    grid->addWidget(lbEmailAddr, 0, 0);
    grid->addWidget(edEmailAddr, 0, 1);
    grid->addWidget(lbDuaneMaster, 1, 0);
    grid->addWidget(EditWithButton(edDuaneMaster, btnDuaneMaster), 1, 1);
    grid->addWidget(lbDuaneSlave, 2, 0);
    grid->addWidget(EditWithButton(edDuaneSlave, btnDuaneSlave), 2, 1);
    grid->addWidget(cbUseSoap, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 4, 0, 1, 2);

    for (QLineEdit* box : {edEmailAddr, edDuaneMaster, edDuaneSlave}) {
        // The action becomes a child of its box, so validate() can find it by name, for example
        // "edEmailAddrError".
        QAction* icon = box->addAction(style()->standardIcon(QStyle::SP_MessageBoxCritical),
                                       QLineEdit::TrailingPosition);
        icon->setObjectName(box->objectName() + u"Error"_s);
        icon->setVisible(false);
        connect(box, &QLineEdit::textChanged, this, [this, box] { validate(box); });
    }
    connect(edEmailAddr, &QLineEdit::returnPressed, this, [this] { validate(edEmailAddr); });
    // The web option lets empty boxes pass, so a toggle can change the mark on all three boxes.
    connect(cbUseSoap, &QCheckBox::toggled, this, [this] { validateAll(); });
    // 700 and 800 come back as wParam of the picker's answer, where event() uses them to choose
    // the box.
    connect(btnDuaneMaster, &QToolButton::clicked, this, [this] { openPicker(700); });
    connect(btnDuaneSlave, &QToolButton::clicked, this, [this] { openPicker(800); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    FFocusOrder = {edEmailAddr, edDuaneMaster, edDuaneSlave, cbUseSoap, btnOk, btnCancel};
    for (qsizetype i = 0; i < FFocusOrder.size(); ++i) {
        if (i > 0)
            setTabOrder(FFocusOrder[i - 1], FFocusOrder[i]);
        // The two buttons stay out of the filter, so Enter still presses them.
        if (i < 4)
            FFocusOrder[i]->installEventFilter(this);
    }
}

void TEDSMailParam::retranslate()
{
    const auto tr = [](const QString& text) { return PickLangText(text); };
    setWindowTitle(tr(u"Отправка сообщения|Відправлення повідомлення"_s));
    lbEmailAddr->setText(tr(u"Отправитель|Відправник"_s));
    lbDuaneMaster->setText(tr(u"Получатель|Отримувач"_s));
    lbDuaneSlave->setText(tr(u"Дополнит.код|Додатков.код"_s));
    cbUseSoap->setText(tr(u"Отправить через Web сервис|Відправити через Web сервіс"_s));
    btnOk->setText(tr(u"Применить|Застосувати"_s));
    btnCancel->setText(tr(u"Отменить|Скасувати"_s));
}

TEDSMailParamValues TEDSMailParam::values() const
{
    // isHidden() is used because after exec() the closed dialog makes isVisible() false for its
    // children, while isHidden() still tells whether this box itself was hidden.
    return {edEmailAddr->text().trimmed(), edDuaneMaster->text().trimmed(),
            edDuaneSlave->text().trimmed(), !cbUseSoap->isHidden() && cbUseSoap->isChecked()};
}

// duaneCode is not part of the decision, so a missing main code does not reject the result.
bool TEDSMailParam::ResultAccepted(const TEDSMailParamValues& values)
{
    TSendRequest request;
    request.senderAddress = values.senderAddress;
    request.addDuaneCode = values.addDuaneCode;
    request.useWeb = values.useSoap;
    return IsSendRequestComplete(request);
}

// values changes only on success; Cancel and an insufficient OK both return false and leave it as
// it was.
bool TEDSMailParam::Execute(QWidget* parent, TEDSMailParamValues& values, bool showWebOption)
{
    TEDSMailParam dialog(values, showWebOption, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const TEDSMailParamValues edited = dialog.values();
    if (!ResultAccepted(edited))
        return false;
    values = edited;
    return true;
}

// With the web option an empty box passes, but a filled one is still checked: "123" as a code
// fails either way.
bool TEDSMailParam::boxAccepted(const QLineEdit* box) const
{
    const QString text = box->text().trimmed();
    if (text.isEmpty() && cbUseSoap->isChecked())
        return true;
    if (box == edEmailAddr)
        return IsEmailAddress(text);
    return text.size() >= MinCodeLength;
}

void TEDSMailParam::validate(QLineEdit* box)
{
    if (QAction* icon = box->findChild<QAction*>(box->objectName() + u"Error"_s))
        icon->setVisible(!boxAccepted(box));
}

void TEDSMailParam::validateAll()
{
    for (QLineEdit* box : {edEmailAddr, edDuaneMaster, edDuaneSlave})
        validate(box);
}

// Half the dialog's size is subtracted so that its middle meets the middle of the screen: free
// space of 1920x1040 from (0, 0) and a 400x200 dialog give (959, 519) - (199, 99) = (760, 420).
void TEDSMailParam::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on the desktop, with wrong values marked from the start.
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    validateAll();
}

// For 700 both texts come from the main code box; for 800 the picker gets the main code as well as
// the additional one.
void TEDSMailParam::openPicker(int dirId)
{
    QLineEdit* box = dirId == 700 ? edDuaneMaster : edDuaneSlave;
    OpenCustomsPicker(dirId, this, edDuaneMaster->text(), box->text());
}

// A picker answer is consumed even when it holds no record or an unknown wParam; the boxes then
// keep their text.
bool TEDSMailParam::event(QEvent* event)
{
    auto* message = dynamic_cast<TWindowMessage*>(event);
    if (!message || message->message() != WM_DIRRESULT)
        return QDialog::event(event);
    const std::vector<TDirResultRecord> records = ReadDirResult(message->text);
    QLineEdit* box = message->wParam == 700   ? edDuaneMaster
                     : message->wParam == 800 ? edDuaneSlave
                                              : nullptr;
    if (box && !records.empty()) {
        box->setText(records.front().value(u"CODE"));
        validate(box);
        box->setFocus(Qt::OtherFocusReason);
    }
    return true;
}

bool TEDSMailParam::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool next = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_PageDown ||
                      key == Qt::Key_Down;
    // Up in the first box is left to the base class, so focus does not wrap round to Cancel.
    const bool previous = (key == Qt::Key_Up || key == Qt::Key_PageUp) && watched != edEmailAddr;
    if (!next && !previous)
        return QDialog::eventFilter(watched, event);
    // The key is consumed below, so the box does not emit returnPressed for it and the check has
    // to be made here.
    if (watched == edEmailAddr && (key == Qt::Key_Return || key == Qt::Key_Enter))
        validate(edEmailAddr);
    focusNextPrevChild(next);
    return true;
}

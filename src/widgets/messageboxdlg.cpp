/*
 * Shows a message with one to three buttons and gives back the code of the one pressed.
 * ShowMessageDlg builds the dialog, lets Prepare fill and size it from the flags, runs it modally
 * and reads Result. Prepare has to come before the dialog is shown, since the constructor leaves
 * the buttons without text, code or position. FormResult holds the answer: layoutButtons presets
 * it for Esc, press overwrites it. Two file-level variables let tests answer the next call and
 * read the last message.
 */
#include "messageboxdlg.h"

#include "base/formattext.h"
#include "base/langtext.h"

#include <QApplication>
#include <QBitmap>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
constexpr int LabelLeft = 56;

std::optional<int> nextAnswer;
QString lastMessage;

int imageIndexOf(int flags)
{
    // The button bits are masked off first: MB_YESNO | MB_ICONWARNING is 0x34, which leaves 0x30
    // and gives 2. The 0xF00 bits count only when no icon matched here.
    switch (flags & 0xF0) {
    case MB_ICONSTOP:
        return 0;
    case MB_ICONQUESTION:
        return 1;
    case MB_ICONWARNING:
        return 2;
    case MB_ICONINFORMATION:
        return 3;
    }
    switch (flags & 0xF00) {
    case 256:
        return 4;
    case 512:
        return 5;
    case 1024:
        return 6;
    case 2048:
        return 7;
    }
    // With no icon bits at all, as for plain MB_OK, the first picture is used.
    return 0;
}

QPushButton* newButton(QWidget* parent, const char* name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(ButtonWidth, ButtonHeight);
    return button;
}

} // namespace

TMessageBoxDlg::TMessageBoxDlg(QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(u"MessageBoxDlg"_s);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(u"Panel1"_s);
    IconImage = new QLabel(Panel1);
    IconImage->setObjectName(u"IconImage"_s);
    IconImage->setGeometry(12, 12, 32, 32);
    MessageLabel = new QLabel(Panel1);
    MessageLabel->setObjectName(u"MessageLabel"_s);
    MessageLabel->setTextFormat(Qt::PlainText);
    MessageLabel->move(LabelLeft, 12);
    btn1 = newButton(Panel1, "btn1");
    btn1->setDefault(true);
    btn2 = newButton(Panel1, "btn2");
    btn3 = newButton(Panel1, "btn3");
    cbNeverShow = new QCheckBox(Panel1);
    cbNeverShow->setObjectName(u"cbNeverShow"_s);
    // The code is read at the click, not at connection time, because layoutButtons assigns it
    // later.
    for (QPushButton* button : {btn1, btn2, btn3})
        connect(button, &QPushButton::clicked, this,
                [this, button] { press(button->property("code").toInt()); });
}

QPixmap TMessageBoxDlg::Images32(int index)
{
    // The order must match the numbers imageIndexOf returns.
    static constexpr QStyle::StandardPixmap pictures[] = {
        QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxQuestion,
        QStyle::SP_MessageBoxWarning,  QStyle::SP_MessageBoxInformation,
        QStyle::SP_DialogApplyButton,  QStyle::SP_DialogHelpButton,
        QStyle::SP_FileIcon,           QStyle::SP_DriveNetIcon,
    };
    const QStyle::StandardPixmap picture = pictures[index >= 0 && index < 8 ? index : 0];
    QImage image = QApplication::style()->standardIcon(picture).pixmap(32, 32).toImage();
    QPixmap pixmap;
    // The size test keeps pixel(1, 1) inside the image.
    if (!image.hasAlphaChannel() && image.width() > 1 && image.height() > 1) {
        // Pictures without transparency are drawn with their corner colour see-through.
        pixmap = QPixmap::fromImage(image);
        pixmap.setMask(
            QBitmap::fromImage(image.createMaskFromColor(image.pixel(1, 1), Qt::MaskInColor)));
    } else {
        pixmap = QPixmap::fromImage(image);
    }
    return pixmap;
}

void TMessageBoxDlg::Prepare(const QString& message, const QString& caption, int maxLength,
                             bool showNeverShow, int flags)
{
    setWindowTitle(PickLangText(caption));
    // A limit of 0 means no limit; the dots come on top of it, so a limit of 10 shows up to 13
    // characters.
    MessageLabel->setText(
        maxLength > 0 && message.size() > maxLength ? message.left(maxLength) + u"..."_s : message);
    // The label needs its final size here, as the width and height below are computed from it.
    MessageLabel->adjustSize();
    cbNeverShow->setText(
        PickLangText(u"Больше не показывать это сообщение|Більше не показувати це повідомлення"_s));
    cbNeverShow->setVisible(showNeverShow);

    QScreen* screen = parentWidget() ? parentWidget()->screen() : QApplication::primaryScreen();
    const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    int width = LabelLeft + MessageLabel->width() + 20;
    if (screenRect.width() < width + 10)
        width = screenRect.width() - 10;
    else if (width < 300)
        width = 300;
    // A label up to 32 pixels, the icon's height, gives 150; one of 60 gives 178. Without the
    // check box its 25 pixels are dropped.
    int height = MessageLabel->height() > 32 ? MessageLabel->height() + 118 : 150;
    if (!showNeverShow)
        height -= 25;
    setFixedSize(width, height);
    Panel1->setGeometry(0, 0, width, height);
    cbNeverShow->setGeometry(12, height - 32 - 26, width - 24, 20);
    layoutButtons(width, height, flags);

    FImageIndex = imageIndexOf(flags);
    IconImage->setPixmap(Images32(FImageIndex));
    move(screenRect.center() - QPoint(width / 2, height / 2));
}

void TMessageBoxDlg::layoutButtons(int clientWidth, int clientHeight, int flags)
{
    struct Button
    {
        QString caption;
        int code;
    };
    QList<Button> set;
    // The order of tests matters: 3 contains bit 1, so it must be tried before OK/Cancel. Each
    // branch also presets the result that Esc or closing will give.
    if (flags & 4) {
        set = {{u"Да|Так"_s, IDYES}, {u"Нет|Ні"_s, IDNO}};
        FormResult = IDNO;
    } else if ((flags & 3) == 3) {
        set = {{u"Да|Так"_s, IDYES}, {u"Нет|Ні"_s, IDNO}, {u"Отмена|Відміна"_s, IDCANCEL}};
        FormResult = IDCANCEL;
    } else if (flags & 1) {
        set = {{u"OK"_s, IDOK}, {u"Отмена|Відміна"_s, IDCANCEL}};
        FormResult = IDCANCEL;
    } else {
        set = {{u"OK"_s, IDOK}};
        FormResult = IDOK;
    }
    const QList<QPushButton*> buttons = {btn1, btn2, btn3};
    const int count = int(set.size());
    // Centres the row with gaps of 10: three buttons in a width of 300 leave 55, so they start at
    // 27, 112 and 197.
    int left = count == 1 ? (clientWidth - ButtonWidth) / 2
                          : (clientWidth - count * ButtonWidth - (count - 1) * 10) / 2;
    for (int i = 0; i < buttons.size(); ++i) {
        QPushButton* button = buttons[i];
        button->setVisible(i < count);
        if (i >= count)
            continue;
        button->setText(PickLangText(set[i].caption));
        button->setProperty("code", set[i].code);
        button->move(left, clientHeight - 32);
        left += ButtonWidth + 10;
    }
}

void TMessageBoxDlg::press(int code)
{
    FormResult = code;
    done(code);
}

// Esc and closing the window keep the default result.
void TMessageBoxDlg::reject()
{
    // Still 0 only if Prepare has not run.
    if (FormResult == 0)
        FormResult = IDCANCEL;
    done(FormResult);
}

int TMessageBoxDlg::Result() const
{
    // The codes are all below 4096, so the sum keeps both parts apart: Yes with the box ticked is
    // 4102.
    return FormResult + (cbNeverShow->isChecked() ? NeverShowBit : 0);
}

void TMessageBoxDlg::SetNextAnswer(std::optional<int> answer)
{
    // Passing nullopt withdraws an answer not yet used.
    nextAnswer = answer;
}

QString TMessageBoxDlg::LastMessage()
{
    return lastMessage;
}

void TMessageBoxDlg::ClearLastMessage()
{
    lastMessage.clear();
}

int ShowMessageDlg(const QString& message, const QString& caption, int maxLength,
                   bool showNeverShow, int flags)
{
    // Recorded before the test answer is looked at, and uncut by maxLength.
    lastMessage = message;
    if (nextAnswer) {
        const int answer = *nextAnswer;
        // Cleared so that it serves one call only.
        nextAnswer.reset();
        return answer;
    }
    TMessageBoxDlg dialog(QApplication::activeWindow());
    dialog.Prepare(message, caption, maxLength, showNeverShow, flags);
    dialog.exec();
    return dialog.Result();
}

int ShowMessageDlgFmt(const QString& caption, const QString& format, int maxLength, int flags,
                      const QVariantList& args)
{
    // The language is picked before the arguments go in, so a "|" inside an argument cannot be
    // taken for the separator.
    const QString picked = format.isEmpty() ? u"%s"_s : PickLangText(format);
    return ShowMessageDlg(FormatText(picked, args), caption, maxLength, false, flags);
}

#pragma once

#include <QDialog>
#include <QVariantList>

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

// Windows message-box style values the dialogs take: button set and icon.
enum MessageBoxFlags : int
{
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_ICONSTOP = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};

// Codes of the pressed button, plus NeverShowBit when "do not show again" was ticked.
enum MessageBoxResult : int
{
    IDOK = 1,
    IDCANCEL = 2,
    IDYES = 6,
    IDNO = 7,
    NeverShowBit = 4096,
};

// Bilingual message dialog: text as given, up to three buttons chosen by the flags.
class TMessageBoxDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TMessageBoxDlg(QWidget* parent = nullptr);

    void Prepare(const QString& message, const QString& caption, int maxLength, bool showNeverShow,
                 int flags);
    // The pressed button's code, plus NeverShowBit when the check box is ticked.
    int Result() const;
    int ImageIndex() const { return FImageIndex; }

    // For tests: the next ShowMessageDlg returns this at once without showing anything.
    static void SetNextAnswer(std::optional<int> answer);
    // For tests: the text the last ShowMessageDlg was asked to show.
    static QString LastMessage();
    static void ClearLastMessage();

    QWidget* Panel1;
    QLabel* IconImage;
    QLabel* MessageLabel;
    QPushButton* btn1;
    QPushButton* btn2;
    QPushButton* btn3;
    QCheckBox* cbNeverShow;
    int FormResult = 0;

    static QPixmap Images32(int index);

public Q_SLOTS:
    void reject() override;

private:
    void layoutButtons(int clientWidth, int clientHeight, int flags);
    void press(int code);

    int FImageIndex = 0;
};

int ShowMessageDlg(const QString& message, const QString& caption, int maxLength,
                   bool showNeverShow, int flags);
// The format's half is picked, then formatted with the arguments ("%s" when no format).
int ShowMessageDlgFmt(const QString& caption, const QString& format, int maxLength, int flags,
                      const QVariantList& args);

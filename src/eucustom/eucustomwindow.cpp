/*
 * Runs the modal window where the user picks the key file, its password and the CA certificates.
 * The dialog loads the stored settings once, fills its widgets from them and keeps the loaded copy
 * to decide whether the kept password may be used again. Checking the key reads and describes it
 * without saving. OK hands the contents of the widgets to StoreKeySettings(), and the dialog is
 * accepted when that succeeds; a refusal is shown in the window, which stays open.
 */
#include "eucustomwindow.h"

#include "eucustomkey.h"
#include "eucustompassword.h"
#include "eucustomsettings.h"
#include "eucustomtexts.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Returns the same pointer with its own type, so a widget can be named inside the expression that
// creates it.
template <typename T> T* named(T* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

// A file chosen in a dialog the caller can find by its object name (tests answer it).
QString chooseFile(QWidget* parent, const QString& name, const QString& title,
                   const QString& filter, const QString& start)
{
    // Opens in the folder of the start path: "/home/u/key.p12" opens /home/u. An empty start
    // leaves the folder to Qt.
    QFileDialog dialog(parent, title, start.isEmpty() ? QString() : QFileInfo(start).path(),
                       filter);
    dialog.setObjectName(name);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Qt's own dialog is made of widgets that can be found and driven by object name; a native one
    // is not.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// The edited values live in the widgets, while FSettings stays as it was loaded. The child widgets
// belong to their Qt parents, so the member pointers are borrowed and need no delete.
class EUCustomSettingsDialog : public QDialog
{
public:
    EUCustomSettingsDialog()
    {
        setObjectName(u"EUCustomSettings"_s);
        setWindowTitle(Tr("Параметры библиотеки электронной подписи|Параметри бібліотеки "
                          "електронного підпису"));
        FSettings = EUCustomSettings::load();
        // Creates the widgets filled in below, so it has to come first.
        build();
        FKeyFile->setText(FSettings.keyFile);
        for (const QString& ca : FSettings.caFiles)
            FCaFiles->addItem(ca);
        // The kept password is not put into the box; the placeholder tells that there is one. An
        // empty box thus means that the kept password stays in use.
        if (FSettings.passwordStore != EUCustomSettings::PasswordStore::None)
            FPassword->setPlaceholderText(Tr("сохранён; введите новый, чтобы заменить|збережено; "
                                             "введіть новий, щоб замінити"));
    }

    bool stored() const { return FStored; }

private:
    void build()
    {
        auto* layout = new QVBoxLayout(this);
        auto* keyBox = named(new QGroupBox(Tr("Личный ключ|Особистий ключ"), this), u"keyBox"_s);
        auto* grid = new QGridLayout(keyBox);
        FKeyFile = named(new QLineEdit(keyBox), u"keyFile"_s);
        FKeyFile->setMinimumWidth(360);
        auto* keyButton = named(new QToolButton(keyBox), u"keyFileButton"_s);
        keyButton->setText(u"…"_s);
        keyButton->setToolTip(Tr("Выбрать файл|Вибрати файл"));
        FPassword = named(new QLineEdit(keyBox), u"keyPassword"_s);
        FPassword->setEchoMode(QLineEdit::Password);
        auto* keyLabel = new QLabel(Tr("Файл ключа (PKCS#12):|Файл ключа (PKCS#12):"), keyBox);
        keyLabel->setBuddy(FKeyFile);
        auto* passwordLabel = new QLabel(Tr("Пароль ключа:|Пароль ключа:"), keyBox);
        passwordLabel->setBuddy(FPassword);
        grid->addWidget(keyLabel, 0, 0);
        grid->addWidget(FKeyFile, 0, 1);
        grid->addWidget(keyButton, 0, 2);
        grid->addWidget(passwordLabel, 1, 0);
        grid->addWidget(FPassword, 1, 1, 1, 2);
        auto* checkButton =
            named(new QPushButton(Tr("Проверить ключ|Перевірити ключ"), keyBox), u"checkKey"_s);
        grid->addWidget(checkButton, 2, 0);
        FInfo = named(new QLabel(keyBox), u"keyInfo"_s);
        FInfo->setWordWrap(true);
        FInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(FInfo, 2, 1, 1, 2);
        layout->addWidget(keyBox);

        auto* caBox = named(new QGroupBox(Tr("Сертификаты ЦС, по которым проверяются подписи "
                                             "(для ответов: ЦС таможни)|Сертифікати ЦСК, за "
                                             "якими перевіряються підписи (для відповідей: ЦСК "
                                             "митниці)"),
                                          this),
                            u"caBox"_s);
        auto* caLayout = new QHBoxLayout(caBox);
        FCaFiles = named(new QListWidget(caBox), u"caFiles"_s);
        caLayout->addWidget(FCaFiles);
        // Made without a parent; addLayout() below hands it over to caLayout.
        auto* caButtons = new QVBoxLayout;
        auto* add = named(new QPushButton(Tr("Добавить…|Додати…"), caBox), u"caAdd"_s);
        auto* remove = named(new QPushButton(Tr("Удалить|Вилучити"), caBox), u"caRemove"_s);
        caButtons->addWidget(add);
        caButtons->addWidget(remove);
        caButtons->addStretch();
        caLayout->addLayout(caButtons);
        layout->addWidget(caBox);

        auto* buttons =
            named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this),
                  u"buttons"_s);
        // Changing the texts leaves the button roles alone, so accepted() and rejected() still
        // fire as usual.
        buttons->button(QDialogButtonBox::Ok)->setText(Tr("Сохранить|Зберегти"));
        buttons->button(QDialogButtonBox::Cancel)->setText(Tr("Отменить|Скасувати"));
        layout->addWidget(buttons);

        connect(keyButton, &QToolButton::clicked, this, [this] {
            const QString file = chooseFile(
                this, u"keyFileDialog"_s, Tr("Файл ключа|Файл ключа"),
                Tr("Ключи PKCS#12 (*.p12 *.pfx);;Все файлы (*)|Ключі PKCS#12 (*.p12 *.pfx);;Усі "
                   "файли (*)"),
                FKeyFile->text());
            if (!file.isEmpty())
                FKeyFile->setText(file);
        });
        connect(add, &QPushButton::clicked, this, [this] {
            const QString file = chooseFile(
                this, u"caFileDialog"_s, Tr("Сертификат ЦС|Сертифікат ЦСК"),
                Tr("Сертификаты (*.pem *.crt *.cer *.der);;Все файлы (*)|Сертифікати (*.pem "
                   "*.crt *.cer *.der);;Усі файли (*)"),
                FKeyFile->text());
            // A path that is already listed is not added a second time.
            if (!file.isEmpty() && FCaFiles->findItems(file, Qt::MatchExactly).isEmpty())
                FCaFiles->addItem(file);
        });
        // Deleting an item also takes it out of the list. With no current item the pointer is null
        // and delete does nothing.
        connect(remove, &QPushButton::clicked, this, [this] { delete FCaFiles->currentItem(); });
        connect(checkButton, &QPushButton::clicked, this, &EUCustomSettingsDialog::checkKey);
        // OK leads to store() and not straight to accept(), so the window stays open with the
        // message when the settings are refused.
        connect(buttons, &QDialogButtonBox::accepted, this, &EUCustomSettingsDialog::store);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }

    QStringList caFiles() const
    {
        QStringList files;
        for (int i = 0; i < FCaFiles->count(); ++i)
            files << FCaFiles->item(i)->text();
        return files;
    }

    // The typed password, else the kept one when the key file is the stored one.
    std::optional<QString> password(QString* error) const
    {
        // Taken as typed, without trimming, because spaces can be part of a password.
        if (!FPassword->text().isEmpty())
            return FPassword->text();
        // The kept password belongs to one key file. Comparing absolute paths lets a relative
        // spelling of the same file match. The separate test for an empty name is needed because
        // two empty names would compare equal.
        if (QFileInfo(FKeyFile->text().trimmed()).absoluteFilePath() !=
                QFileInfo(FSettings.keyFile).absoluteFilePath() ||
            FSettings.keyFile.isEmpty()) {
            *error = Tr("Введите пароль ключа|Введіть пароль ключа");
            return std::nullopt;
        }
        return KeptKeyPassword(FSettings, error);
    }

    void showError(const QString& text)
    {
        // The colour stays on the label until checkKey() clears it on success.
        FInfo->setStyleSheet(u"color: #b00000"_s);
        FInfo->setText(text);
    }

    void checkKey()
    {
        QString error;
        const std::optional<QString> secret = password(&error);
        // Without a password the file is not read, and error already holds the reason from
        // password(). Otherwise ReadKeyFile() fills it in, so showError() gets the text of the
        // step that failed.
        const std::optional<EUKey> key =
            secret ? ReadKeyFile(FKeyFile->text().trimmed(), *secret, &error) : std::nullopt;
        if (!key) {
            showError(error);
            return;
        }
        const EUKeyInfo info = DescribeKey(*key);
        FInfo->setStyleSheet({});
        // One arg() call with three values replaces the placeholders together, so a "%2" inside a
        // subject is not taken for a placeholder.
        FInfo->setText(Tr("%1\nДействителен с %2 по %3 (UTC)|%1\nДійсний з %2 до %3 (UTC)")
                           .arg(info.subject, info.notBefore.toString(u"dd.MM.yyyy hh:mm"_s),
                                info.notAfter.toString(u"dd.MM.yyyy hh:mm"_s)));
    }

    void store()
    {
        QString error;
        const QString typed = FPassword->text();
        // An empty box is passed as null, which asks for the password already kept for this file.
        // The typed text is a local variable, so its address is good for the length of the call.
        if (!StoreKeySettings(FKeyFile->text().trimmed(), typed.isEmpty() ? nullptr : &typed,
                              caFiles(), &error)) {
            showError(error);
            return;
        }
        // The flag, not the dialog's result code, is what ShowEUCustomSettingsWindow() reports.
        FStored = true;
        accept();
    }

    EUCustomSettings FSettings;
    QLineEdit* FKeyFile = nullptr;
    QLineEdit* FPassword = nullptr;
    QLabel* FInfo = nullptr;
    QListWidget* FCaFiles = nullptr;
    bool FStored = false;
};

} // namespace

bool ShowEUCustomSettingsWindow()
{
    // Widgets need a QApplication. With a plain QCoreApplication, or with no application object,
    // the cast gives null and no window is shown.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    EUCustomSettingsDialog dialog;
    dialog.exec();
    return dialog.stored();
}

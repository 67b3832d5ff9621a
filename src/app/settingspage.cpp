#include "settingspage.h"

#include "base/langtext.h"
#include "mail/smtpsender.h"
#include "settings/commonsettings.h"
#include "settings/emailaddress.h"
#include "settings/mailparams.h"
#include "widgets/accessiblenames.h"
#include "widgets/editwithbutton.h"
#include "widgets/messageboxdlg.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStandardPaths>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int PageWidth = 760;
constexpr int PortWidth = 80;

const QString ImfxFolderTitle =
    u"Папка для сохранения файлов-сертификатов|Тека для збереження файлів-сертифікатів"_s;
const QString EdsFolderTitle = u"Размещение библиотеки ЦП|Розташування бібліотеки ЦП"_s;

// Returns a reference to one function object shared by all pages, made empty on the first call.
// setFolderPicker assigns through this reference and pickFolder reads it.
TSettingsPage::TFolderPicker& folderPicker()
{
    static TSettingsPage::TFolderPicker picker;
    return picker;
}

QString pickFolder(QWidget* parent, const QString& title, const QString& start)
{
    // An empty std::function tests false and would throw if called, so this check is what selects
    // the real dialog. Both ways report a cancelled choice as an empty string.
    if (folderPicker())
        return folderPicker()(parent, title, start);
    return QFileDialog::getExistingDirectory(parent, title, start);
}

// Hands back the same pointer with its own type, so a control can be created, named and stored in
// one expression.
template <typename T> T* named(T* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

QLineEdit* passwordEdit(QWidget* parent, const QString& name)
{
    auto* edit = named(new QLineEdit(parent), name);
    edit->setEchoMode(QLineEdit::Password);
    // The property takes a character code: 42 is the asterisk, shown in place of the style's usual
    // password bullet.
    edit->setStyleSheet(u"lineedit-password-character: 42"_s);
    return edit;
}

QLabel* heading(QWidget* parent, const QString& name)
{
    auto* label = named(new QLabel(parent), name);
    // font() gives a read-only reference, so a copy is made bold and set back; family and size
    // stay as inherited.
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

TSettingsPage::TSettingsPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"SettingsPage"_s);
    setFixedWidth(PageWidth);
    auto* layout = new QVBoxLayout(this);
    createOutgoing();
    createIncoming();
    createSignature();
    createWebService();
    layout->addWidget(OutGroupBox);
    layout->addWidget(InGroupBox);
    layout->addWidget(EDSGroupBox);
    layout->addWidget(WebGroupBox);
    layout->addWidget(createTlsGuard());
    layout->addStretch();
    nameControls();

    FFocusOrder = {edSmtpServer,      edSmtpPort,        edSmtpMail,   edSmtpUser,  edSmtpPassword,
                   cbAuthenticate,    cbSSLsmtp,         btnSMTPTest,  edDuaneCode, edAddDuaneCode,
                   edIMFXpath,        cbReadMail,        cbReadPOP3,   cmbProtokol, edPOP3server,
                   edPOP3port,        edPOP3user,        edPOP3pswd,   cbSSLpop3,   cbForceRead,
                   cbNotifyOnSuccess, cbRemoveOnSuccess, btnPOP3test,  edEDSpath,   btnRunEDSDialog,
                   edWebEndpoint,     edWebNamespace,    edWebKeyFile, edWebIV,     edWebKeyID};
    for (qsizetype i = 0; i < FFocusOrder.size(); ++i) {
        FFocusOrder[i]->installEventFilter(this);
        if (i > 0)
            setTabOrder(FFocusOrder[i - 1], FFocusOrder[i]);
    }
    connectHandlers();
    retranslate();
}

void TSettingsPage::createOutgoing()
{
    OutGroupBox = named(new QGroupBox(this), u"OutGroupBox"_s);
    // The controls are children of the group box, which is a child of the page, so Qt deletes them
    // all with the page.
    QWidget* g = OutGroupBox;
    cbSendBySmtp = heading(g, u"cbSendBySmtp"_s);
    lbSmtpServer = named(new QLabel(g), u"lbSmtpServer"_s);
    edSmtpServer = named(new QLineEdit(g), u"edSmtpServer"_s);
    edSmtpPort = named(new QLineEdit(g), u"edSmtpPort"_s);
    edSmtpPort->setFixedWidth(PortWidth);
    lbSmtpMail = named(new QLabel(g), u"lbSmtpMail"_s);
    edSmtpMail = named(new QLineEdit(g), u"edSmtpMail"_s);
    lbSmtpUser = named(new QLabel(g), u"lbSmtpUser"_s);
    edSmtpUser = named(new QLineEdit(g), u"edSmtpUser"_s);
    edSmtpPassword = passwordEdit(g, u"edSmtpPassword"_s);
    cbAuthenticate = named(new QCheckBox(g), u"cbAuthenticate"_s);
    cbSSLsmtp = named(new QCheckBox(g), u"cbSSLsmtp"_s);
    btnSMTPTest = named(new QPushButton(g), u"btnSMTPTest"_s);
    lbDuaneCode = named(new QLabel(g), u"lbDuaneCode"_s);
    edDuaneCode = named(new QLineEdit(g), u"edDuaneCode"_s);
    btnDuaneCode = named(new QToolButton(g), u"btnDuaneCode"_s);
    lbAddDuaneCode = named(new QLabel(g), u"lbAddDuaneCode"_s);
    edAddDuaneCode = named(new QLineEdit(g), u"edAddDuaneCode"_s);
    btnAddDuaneCode = named(new QToolButton(g), u"btnAddDuaneCode"_s);
    cbSendToDir = named(new QLabel(g), u"cbSendToDir"_s);
    edIMFXpath = named(new QLineEdit(g), u"edIMFXpath"_s);
    btnIMFXpath = named(new QToolButton(g), u"btnIMFXpath"_s);

    auto* grid = new QGridLayout(g);
    grid->setColumnStretch(1, 1);
    grid->addWidget(cbSendBySmtp, 0, 0, 1, 3);
    grid->addWidget(lbSmtpServer, 1, 0);
    grid->addWidget(edSmtpServer, 1, 1);
    grid->addWidget(edSmtpPort, 1, 2);
    grid->addWidget(lbSmtpMail, 2, 0);
    grid->addWidget(edSmtpMail, 2, 1, 1, 2);
    grid->addWidget(lbSmtpUser, 3, 0);
    grid->addWidget(edSmtpUser, 3, 1);
    grid->addWidget(edSmtpPassword, 3, 2);
    grid->addWidget(cbAuthenticate, 4, 1, 1, 2);
    grid->addWidget(cbSSLsmtp, 5, 1);
    grid->addWidget(btnSMTPTest, 5, 2);
    grid->addWidget(lbDuaneCode, 6, 0);
    grid->addWidget(EditWithButton(edDuaneCode, btnDuaneCode), 6, 1, 1, 2);
    grid->addWidget(lbAddDuaneCode, 7, 0);
    grid->addWidget(EditWithButton(edAddDuaneCode, btnAddDuaneCode), 7, 1, 1, 2);
    grid->addWidget(cbSendToDir, 8, 0);
    grid->addWidget(EditWithButton(edIMFXpath, btnIMFXpath), 8, 1, 1, 2);

    // The icons are made here because retranslate gives them their tooltips and FillSettingsPage
    // hides them; both rely on these pointers being set.
    FSmtpPortError = addErrorIcon(edSmtpPort);
    FSmtpMailError = addErrorIcon(edSmtpMail);
}

void TSettingsPage::createIncoming()
{
    InGroupBox = named(new QGroupBox(this), u"InGroupBox"_s);
    QWidget* g = InGroupBox;
    rbImportFromEmail = heading(g, u"rbImportFromEmail"_s);
    cbReadMail = named(new QCheckBox(g), u"cbReadMail"_s);
    cbReadPOP3 = named(new QCheckBox(g), u"cbReadPOP3"_s);
    cmbProtokol = named(new QComboBox(g), u"cmbProtokol"_s);
    // The order matters: index 0 is POP3 and index 1 is IMAP4. FillSettingsPage, ApplySettingsPage
    // and incomingAccountFromBoxes compare with 1.
    cmbProtokol->addItems({u"POP3"_s, u"IMAP4"_s});
    cmbProtokol->setFixedWidth(PortWidth + 20);
    lblPOP3Name = named(new QLabel(g), u"lblPOP3Name"_s);
    edPOP3server = named(new QLineEdit(g), u"edPOP3server"_s);
    edPOP3port = named(new QLineEdit(g), u"edPOP3port"_s);
    edPOP3port->setFixedWidth(PortWidth);
    // Lets only digits be typed but sets no upper limit, so 70000 can be entered;
    // incomingAccountFromBoxes checks the range for the test. The box owns the validator.
    edPOP3port->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"\\d+"_s), edPOP3port));
    lblPOP3user = named(new QLabel(g), u"lblPOP3user"_s);
    edPOP3user = named(new QLineEdit(g), u"edPOP3user"_s);
    edPOP3pswd = passwordEdit(g, u"edPOP3pswd"_s);
    cbSSLpop3 = named(new QCheckBox(g), u"cbSSLpop3"_s);
    cbForceRead = named(new QCheckBox(g), u"cbForceRead"_s);
    cbNotifyOnSuccess = named(new QCheckBox(g), u"cbNotifyOnSuccess"_s);
    cbRemoveOnSuccess = named(new QCheckBox(g), u"cbRemoveOnSuccess"_s);
    btnPOP3test = named(new QPushButton(g), u"btnPOP3test"_s);

    auto* grid = new QGridLayout(g);
    grid->setColumnStretch(1, 1);
    grid->addWidget(rbImportFromEmail, 0, 0, 1, 3);
    grid->addWidget(cbReadMail, 1, 0, 1, 3);
    grid->addWidget(cbReadPOP3, 2, 0, 1, 2);
    grid->addWidget(cmbProtokol, 2, 2);
    grid->addWidget(lblPOP3Name, 3, 0);
    grid->addWidget(edPOP3server, 3, 1);
    grid->addWidget(edPOP3port, 3, 2);
    grid->addWidget(lblPOP3user, 4, 0);
    grid->addWidget(edPOP3user, 4, 1);
    grid->addWidget(edPOP3pswd, 4, 2);
    grid->addWidget(cbSSLpop3, 5, 1, 1, 2);
    grid->addWidget(cbForceRead, 6, 1, 1, 2);
    grid->addWidget(cbNotifyOnSuccess, 7, 1, 1, 2);
    grid->addWidget(cbRemoveOnSuccess, 8, 1);
    grid->addWidget(btnPOP3test, 8, 2);

    FPOP3userError = addErrorIcon(edPOP3user);
}

void TSettingsPage::createSignature()
{
    EDSGroupBox = named(new QGroupBox(this), u"EDSGroupBox"_s);
    QWidget* g = EDSGroupBox;
    lblEDSDir = named(new QLabel(g), u"lblEDSDir"_s);
    edEDSpath = named(new QLineEdit(g), u"edEDSpath"_s);
    btnEDSpath = named(new QToolButton(g), u"btnEDSpath"_s);
    btnRunEDSDialog = named(new QPushButton(g), u"btnRunEDSDialog"_s);

    auto* grid = new QGridLayout(g);
    grid->setColumnStretch(1, 1);
    grid->addWidget(lblEDSDir, 0, 0);
    grid->addWidget(EditWithButton(edEDSpath, btnEDSpath), 0, 1);
    grid->addWidget(btnRunEDSDialog, 0, 2);
}

// A label that captions one editor names it; a row of two editors, and the twin check boxes
// and test buttons of the two mail boxes, are told apart by what they hold.
void TSettingsPage::nameControls()
{
    lbSmtpMail->setBuddy(edSmtpMail);
    lbDuaneCode->setBuddy(edDuaneCode);
    lbAddDuaneCode->setBuddy(edAddDuaneCode);
    cbSendToDir->setBuddy(edIMFXpath);
    lblEDSDir->setBuddy(edEDSpath);
    const std::pair<QWidget*, QString> captions[] = {
        {edSmtpServer, u"Сервер исходящей почты|Сервер вихідної пошти"_s},
        {edSmtpPort, u"Порт сервера исходящей почты|Порт сервера вихідної пошти"_s},
        {edSmtpUser, u"Пользователь сервера исходящей почты|Користувач сервера вихідної пошти"_s},
        {edSmtpPassword, u"Пароль сервера исходящей почты|Пароль сервера вихідної пошти"_s},
        {cbSSLsmtp, u"Подключаться через безопасное соединение к серверу исходящей почты|"
                    u"Підключатися через безпечне з'єднання до сервера вихідної пошти"_s},
        {btnSMTPTest, u"Тест параметров исходящей почты|Тест параметрів вихідної пошти"_s},
        {cmbProtokol, u"Протокол сервера входящей почты|Протокол сервера вхідної пошти"_s},
        {edPOP3server, u"Сервер входящей почты|Сервер вхідної пошти"_s},
        {edPOP3port, u"Порт сервера входящей почты|Порт сервера вхідної пошти"_s},
        {edPOP3user, u"Пользователь (e-mail) сервера входящей почты|Користувач (e-mail) сервера "
                     u"вхідної пошти"_s},
        {edPOP3pswd, u"Пароль сервера входящей почты|Пароль сервера вхідної пошти"_s},
        {cbSSLpop3, u"Подключаться через безопасное соединение к серверу входящей почты|"
                    u"Підключатися через безпечне з'єднання до сервера вхідної пошти"_s},
        {btnPOP3test, u"Тест параметров входящей почты|Тест параметрів вхідної пошти"_s},
    };
    for (const auto& [control, caption] : captions)
        SetAccessibleCaption(control, caption);
}

// Puts a hidden icon at the right end of the box, for the validators to show. It is named after
// the box, so edSmtpPort gets edSmtpPortError, and the box owns the action. The object name of the
// box must therefore be set before the call.
QAction* TSettingsPage::addErrorIcon(QLineEdit* edit)
{
    QAction* icon = edit->addAction(style()->standardIcon(QStyle::SP_MessageBoxCritical),
                                    QLineEdit::TrailingPosition);
    icon->setObjectName(edit->objectName() + u"Error"_s);
    icon->setVisible(false);
    return icon;
}

// The lambdas pass the control concerned, so one handler serves a pair of buttons or boxes. The
// check boxes use clicked, which is raised by the user and not by setChecked, so filling the page
// does not start the handlers.
void TSettingsPage::connectHandlers()
{
    connect(cbReadMail, &QCheckBox::clicked, this, [this] { cbReadMailClick(cbReadMail); });
    connect(cbReadPOP3, &QCheckBox::clicked, this, [this] { cbReadMailClick(cbReadPOP3); });
    connect(btnIMFXpath, &QToolButton::clicked, this,
            [this] { edPathPropertiesButtonClick(edIMFXpath); });
    connect(btnEDSpath, &QToolButton::clicked, this,
            [this] { edPathPropertiesButtonClick(edEDSpath); });
    connect(btnDuaneCode, &QToolButton::clicked, this, [this] { openCustomsPicker(700); });
    connect(btnAddDuaneCode, &QToolButton::clicked, this, [this] { openCustomsPicker(800); });
    connect(btnPOP3test, &QPushButton::clicked, this, &TSettingsPage::btnPOP3testClick);
    connect(btnSMTPTest, &QPushButton::clicked, this, &TSettingsPage::btnSMTPTestClick);
}

void TSettingsPage::retranslate()
{
    const auto tr = [](const QString& text) { return PickLangText(text); };
    OutGroupBox->setTitle(tr(u"Параметры отправки электронной почты|Параметри відправлення "
                             u"електронної пошти"_s));
    cbSendToDir->setText(tr(u"Сохранять сообщения в папке|Зберігати повідомлення в теку"_s));
    cbSendBySmtp->setText(tr(u"Настройки SMTP-сервера для отправки сообщений|Налаштування "
                             u"SMTP-сервера для відправки повідомлень"_s));
    lbSmtpServer->setText(tr(u"Сервер исходящей почты, Порт:|Сервер вихідної пошти, Порт:"_s));
    lbSmtpMail->setText(tr(u"Адрес отправителя:|Адреса відправника:"_s));
    lbSmtpUser->setText(tr(u"Пользователь, Пароль:|Користувач, Пароль:"_s));
    cbAuthenticate->setText(
        tr(u"Проверка подлинности пользователя|Перевірка справжності користувача"_s));
    const QString secure = tr(u"Подключаться через безопасное соединение|Підключатися через "
                              u"безпечне з'єднання"_s);
    cbSSLsmtp->setText(secure);
    cbSSLpop3->setText(secure);
    const QString test = tr(u"Тест параметров|Тест параметрів"_s);
    btnSMTPTest->setText(test);
    btnPOP3test->setText(test);
    lbDuaneCode->setText(
        tr(u"Код таможни-получателя сообщений:|Код митниці-отримувача повідомлень:"_s));
    lbAddDuaneCode->setText(tr(u"Дополнительный код таможни:|Додатковий код митниці:"_s));

    InGroupBox->setTitle(tr(u"Параметры получения электронной почты|Параметри отримання "
                            u"електронної пошти"_s));
    rbImportFromEmail->setText(tr(u"Настройки для получения сообщений по электронной "
                                  u"почте|Налаштування для отримання повідомлень електронною "
                                  u"поштою"_s));
    cbReadMail->setText(tr(u"Получать сообщения через MAPI|Отримувати повідомлення через MAPI"_s));
    cbReadPOP3->setText(tr(u"Получать сообщения через POP3/IMAP-сервер|Отримувати "
                           u"повідомлення через POP3/IMAP-сервер"_s));
    cbNotifyOnSuccess->setText(
        tr(u"Уведомлять отправителя о получении импортированного файла|Повідомляти "
           u"відправника про отримання імпортованого файлу"_s));
    cbRemoveOnSuccess->setText(
        tr(u"Удалять сообщение после обработки импортированного файла|Вилучати "
           u"повідомлення після обробки імпортованого файлу"_s));
    cbForceRead->setText(tr(u"Инициировать немедленную загрузку сообщений|Ініціювати негайне "
                            u"завантаження повідомлень"_s));
    lblPOP3Name->setText(tr(u"Сервер входящей почты, Порт:|Сервер вхідної пошти, Порт:"_s));
    lblPOP3user->setText(tr(u"Пользователь (e-mail), Пароль:|Користувач (e-mail), Пароль:"_s));

    EDSGroupBox->setTitle(tr(u"Общие параметры режимов подписи и чтения электронных "
                             u"сообщений|Загальні параметри режимів підпису та читання "
                             u"електронних повідомлень"_s));
    lblEDSDir->setText(tr(EdsFolderTitle));
    btnRunEDSDialog->setText(tr(u"Параметры|Параметри"_s));
    retranslateWebService();

    const QString chooseFolder = tr(u"Выбрать папку|Вибрати теку"_s);
    btnIMFXpath->setToolTip(chooseFolder);
    btnEDSpath->setToolTip(chooseFolder);
    const QString fromDirectory = tr(u"выбрать из справочника|вибрати з довідника"_s);
    btnDuaneCode->setToolTip(fromDirectory);
    btnAddDuaneCode->setToolTip(fromDirectory);
    FSmtpPortError->setToolTip(
        tr(u"Значение не может быть пустым|Значення не може бути порожнім"_s));
    const QString badAddress =
        tr(u"Неверный адрес электронной почты|Невірна адреса електронної пошти"_s);
    FSmtpMailError->setToolTip(badAddress);
    FPOP3userError->setToolTip(badAddress);
    retranslateTlsGuard();
}

void TSettingsPage::FillSettingsPage()
{
    const TMailParams& p = MailParams();
    edIMFXpath->setText(ImfxFilesDir());
    edSmtpServer->setText(p.SmtpServer);
    edSmtpPort->setText(p.SmtpPort);
    edSmtpMail->setText(p.SmtpMailAddr);
    edSmtpUser->setText(p.SmtpUser);
    edSmtpPassword->setText(p.SmtpPassword);
    cbAuthenticate->setChecked(p.SmtpAuthenticate);
    cbSSLsmtp->setChecked(p.SmtpSSL);
    edDuaneCode->setText(p.DuaneCode);
    edAddDuaneCode->setText(p.AddDuaneCode);
    cbReadMail->setChecked(!p.ReadFromPOP3);
    cbReadPOP3->setChecked(p.ReadFromPOP3);
    cmbProtokol->setCurrentIndex(p.UseImap ? 1 : 0);
    edPOP3server->setText(p.POP3Server);
    edPOP3port->setText(p.POP3Port);
    edPOP3user->setText(p.POP3User);
    edPOP3pswd->setText(p.POP3Pswd);
    cbSSLpop3->setChecked(p.Pop3SSL);
    cbForceRead->setChecked(p.ForceReadMail);
    cbNotifyOnSuccess->setChecked(p.NotifyOnSuccess);
    cbRemoveOnSuccess->setChecked(p.RemoveOnSuccess);
    edEDSpath->setText(p.EDSPath);
    fillWebService();
    // A stored password the key no longer opens must be typed again; the box says so.
    const QString retype = PickLangText(u"Пароль нужно ввести заново|Пароль потрібно ввести знову");
    edSmtpPassword->setPlaceholderText(
        p.UnreadablePasswords.contains(u"SmtpPassword"_s) ? retype : QString());
    edPOP3pswd->setPlaceholderText(p.UnreadablePasswords.contains(u"POP3Password"_s) ? retype
                                                                                     : QString());
    clearErrorIcons();
    showTlsWarning();
}

void TSettingsPage::ApplySettingsPage()
{
    SetImfxFilesDir(edIMFXpath->text());
    boxesInto(MailParams());
    applyWebService();
}

void TSettingsPage::boxesInto(TMailParams& p) const
{
    p.SmtpServer = edSmtpServer->text();
    p.SmtpPort = edSmtpPort->text();
    p.SmtpMailAddr = edSmtpMail->text();
    p.SmtpUser = edSmtpUser->text();
    p.SmtpPassword = edSmtpPassword->text();
    p.SmtpAuthenticate = cbAuthenticate->isChecked();
    p.SmtpSSL = cbSSLsmtp->isChecked();
    p.DuaneCode = edDuaneCode->text();
    p.AddDuaneCode = edAddDuaneCode->text();
    p.ReadFromPOP3 = cbReadPOP3->isChecked();
    p.UseImap = cmbProtokol->currentIndex() == 1;
    p.POP3Server = edPOP3server->text();
    p.POP3Port = edPOP3port->text();
    p.POP3User = edPOP3user->text();
    p.POP3Pswd = edPOP3pswd->text();
    p.Pop3SSL = cbSSLpop3->isChecked();
    p.ForceReadMail = cbForceRead->isChecked();
    p.NotifyOnSuccess = cbNotifyOnSuccess->isChecked();
    p.RemoveOnSuccess = cbRemoveOnSuccess->isChecked();
    p.EDSPath = edEDSpath->text();
}

void TSettingsPage::btnSaveParamsClick()
{
    // Applied before the signal, so a directly connected receiver already finds the new values in
    // MailParams.
    ApplySettingsPage();
    Q_EMIT saveRequested();
}

// Only announces the wish to cancel. The boxes keep the edits and MailParams stays untouched; the
// old values return to the page with the next FillSettingsPage.
void TSettingsPage::btnCancelParamsClick()
{
    Q_EMIT cancelRequested();
}

void TSettingsPage::setFolderPicker(TFolderPicker picker)
{
    // Replaces the picker for every page at once, because folderPicker() holds a single object.
    folderPicker() = std::move(picker);
}

void TSettingsPage::cbReadMailClick(QCheckBox* clicked)
{
    // Keeps exactly one of the two ticked, in both directions: ticking cbReadMail clears
    // cbReadPOP3, and clearing cbReadMail ticks cbReadPOP3. The setChecked below raises no
    // clicked, so the handler does not call itself.
    QCheckBox* other = clicked == cbReadMail ? cbReadPOP3 : cbReadMail;
    other->setChecked(!clicked->isChecked());
}

void TSettingsPage::edPathPropertiesButtonClick(QLineEdit* edit)
{
    // Serves two boxes and tells them apart by pointer: anything but edEDSpath gets the title of
    // the IMFX folder.
    const QString title = PickLangText(edit == edEDSpath ? EdsFolderTitle : ImfxFolderTitle);
    // Starts at the folder already entered, or at the user's documents folder when the box is
    // empty.
    const QString start = edit->text().isEmpty()
                              ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                              : edit->text();
    const QString chosen = pickFolder(this, title, start);
    // A cancelled choice leaves the old path. Qt returns paths with forward slashes, so on Windows
    // C:/Data becomes C:\Data in the box.
    if (!chosen.isEmpty())
        edit->setText(QDir::toNativeSeparators(chosen));
}

void TSettingsPage::EditPropertiesValidate()
{
    // Tests for emptiness only: blanks alone show the icon, while a text such as abc does not.
    FSmtpPortError->setVisible(edSmtpPort->text().trimmed().isEmpty());
}

void TSettingsPage::EMailPropertiesValidate(QLineEdit* edit)
{
    // Any box other than edSmtpMail ends at the POP3 user's icon, so callers must pass one of
    // these two boxes.
    QAction* icon = edit == edSmtpMail ? FSmtpMailError : FPOP3userError;
    icon->setVisible(!IsEmailAddress(edit->text()));
}

void TSettingsPage::clearErrorIcons()
{
    FSmtpPortError->setVisible(false);
    FSmtpMailError->setVisible(false);
    FPOP3userError->setVisible(false);
}

// Looks through FFocusOrder, in a ring, for the next control that can take the focus, and tells
// whether it moved. The start must be in the list; the filter is installed on list members only.
bool TSettingsPage::moveFocus(QWidget* from, bool forward)
{
    const qsizetype count = FFocusOrder.size();
    qsizetype index = FFocusOrder.indexOf(from);
    // Stops at count - 1 steps: every other control is tried once and the start itself is not.
    for (qsizetype step = 1; step < count; ++step) {
        // Going back adds count - 1 instead of subtracting 1, because the remainder of a negative
        // number is negative in C++. With 25 controls, back from 0 gives 24 % 25 = 24, the last
        // one, and forward from 24 gives 25 % 25 = 0.
        index = (index + (forward ? 1 : count - 1)) % count;
        QWidget* next = FFocusOrder.at(index);
        // Skips controls that cannot take the focus, such as btnPOP3test, disabled while its test
        // runs.
        if (next->isEnabled() && next->isVisibleTo(this)) {
            next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

// Returning true swallows the key; false lets the control handle it as usual.
bool TSettingsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        // Checked as the user leaves; the value stays and so may the user.
        if (watched == edSmtpPort)
            EditPropertiesValidate();
        else if (watched == edSmtpMail || watched == edPOP3user)
            EMailPropertiesValidate(static_cast<QLineEdit*>(watched));
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Keys with Shift, Ctrl or Alt keep their normal meaning. The keypad flag is masked out
    // because Enter on the number pad carries it.
    if (!widget || (key->modifiers() & ~Qt::KeypadModifier).toInt() != 0)
        return false;
    const int code = key->key();
    // Key_Return is the main key and Key_Enter the one on the number pad. On a push button either
    // moves on instead of pressing it; Space still presses.
    const bool enter = code == Qt::Key_Return || code == Qt::Key_Enter;
    const bool forward = enter || code == Qt::Key_Down || code == Qt::Key_PageDown;
    const bool backward = code == Qt::Key_Up || code == Qt::Key_PageUp;
    if (!forward && !backward)
        return false;
    // In this box Enter and Down are left to the control, while PageDown still moves on to
    // btnRunEDSDialog.
    if (widget == edEDSpath && (enter || code == Qt::Key_Down))
        return false;
    // Likewise Up stays in this box, and PageUp goes back to edAddDuaneCode.
    if (widget == edIMFXpath && code == Qt::Key_Up)
        return false;
    // While the list is open these keys choose an entry; once it is closed they move between
    // controls.
    if (widget == cmbProtokol && cmbProtokol->view()->isVisible())
        return false;
    // Leaving the box checks it too, but if moveFocus finds no other control there is no FocusOut,
    // and this keeps the icon current.
    if (enter && widget == edSmtpMail)
        EMailPropertiesValidate(edSmtpMail);
    return moveFocus(widget, forward);
}

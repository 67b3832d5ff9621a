// The customs web service's settings on the parameters page: each box shows its setting, and
// an empty box the value of the configuration file in force.
#include "settingspage.h"

#include "base/langtext.h"
#include "mail/webserviceconfig.h"
#include "settings/mailparams.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::Literals::StringLiterals;

namespace {

// Returns the pointer with its own type, so a widget can be created, named and assigned in one
// expression.
template <typename T> T* named(T* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

} // namespace

// Must run before the fill, apply and retranslate methods below, because they dereference the
// pointers set here. Captions stay empty until retranslateWebService.
void TSettingsPage::createWebService()
{
    WebGroupBox = named(new QGroupBox(this), u"WebGroupBox"_s);
    QWidget* g = WebGroupBox;
    auto* grid = new QGridLayout(g);
    grid->setColumnStretch(1, 1);
    // The pointers are taken by reference, so each call sets the page's own fields. The name gets
    // a prefix per widget: "WebIV" gives "lblWebIV" and "edWebIV".
    const auto row = [&](QLabel*& label, QLineEdit*& edit, const QString& name) {
        label = named(new QLabel(g), u"lbl"_s + name);
        edit = named(new QLineEdit(g), u"ed"_s + name);
        label->setBuddy(edit);
        // An empty QGridLayout already reports one row, so the five pairs land in rows 1 to 5 and
        // row 0 stays empty.
        const int at = grid->rowCount();
        grid->addWidget(label, at, 0);
        grid->addWidget(edit, at, 1);
    };
    row(lblWebEndpoint, edWebEndpoint, u"WebEndpoint"_s);
    row(lblWebNamespace, edWebNamespace, u"WebNamespace"_s);
    row(lblWebKeyFile, edWebKeyFile, u"WebKeyFile"_s);
    row(lblWebIV, edWebIV, u"WebIV"_s);
    row(lblWebKeyID, edWebKeyID, u"WebKeyID"_s);
}

// Text holds the user's own setting and the placeholder the file's value, which Qt shows only
// while the text is empty. Thus a file value is never saved as a setting.
void TSettingsPage::fillWebService()
{
    const TMailParams& p = MailParams();
    edWebEndpoint->setText(p.WebServiceEndpoint);
    edWebNamespace->setText(p.WebServiceNamespace);
    edWebKeyFile->setText(p.WebServiceKeyFile);
    edWebIV->setText(p.WebServiceIV);
    edWebKeyID->setText(p.WebServiceKeyID);
    // The built-in file holds placeholders, which are no values to show.
    const QString path = WebServiceConfigPath();
    // A leading colon marks a Qt resource path, here the built-in file. That case and a failed
    // load both leave no value, so every box shows the "unset" text.
    const std::optional<TWebServiceConfig> file =
        path.startsWith(u':') ? std::nullopt : LoadWebServiceConfig(path, nullptr);
    const QString unset = PickLangText(u"не задано|не задано"_s);
    edWebEndpoint->setPlaceholderText(file ? file->endpoint : unset);
    edWebNamespace->setPlaceholderText(file ? file->targetNamespace : unset);
    edWebKeyFile->setPlaceholderText(file ? file->publicKeyFile : unset);
    // The IV is raw bytes, shown as hex: bytes 0A FF appear as "0aff".
    edWebIV->setPlaceholderText(file ? QString::fromLatin1(file->iv.toHex()) : unset);
    edWebKeyID->setPlaceholderText(file ? file->cryptKeyId : unset);
}

// Writes through the reference into the shared settings in memory. Trimming turns a box of blanks
// into an empty setting, which stands for the file's value.
void TSettingsPage::applyWebService()
{
    TMailParams& p = MailParams();
    p.WebServiceEndpoint = edWebEndpoint->text().trimmed();
    p.WebServiceNamespace = edWebNamespace->text().trimmed();
    p.WebServiceKeyFile = edWebKeyFile->text().trimmed();
    p.WebServiceIV = edWebIV->text().trimmed();
    p.WebServiceKeyID = edWebKeyID->text().trimmed();
}

void TSettingsPage::retranslateWebService()
{
    // Hides QObject::tr within this method, so captions are picked from the "Russian|Ukrainian"
    // pairs and not from Qt's translations.
    const auto tr = [](const QString& text) { return PickLangText(text); };
    WebGroupBox->setTitle(tr(u"Веб-сервис таможни|Веб-сервіс митниці"_s));
    lblWebEndpoint->setText(tr(u"Адрес сервиса:|Адреса сервісу:"_s));
    lblWebNamespace->setText(tr(u"Пространство имён:|Простір імен:"_s));
    lblWebKeyFile->setText(tr(u"Открытый ключ сервиса (файл):|Відкритий ключ сервісу (файл):"_s));
    lblWebIV->setText(tr(u"Вектор инициализации (IV):|Вектор ініціалізації (IV):"_s));
    lblWebKeyID->setText(tr(u"Идентификатор ключа (CryptKeyID):|Ідентифікатор ключа "
                            u"(CryptKeyID):"_s));
}

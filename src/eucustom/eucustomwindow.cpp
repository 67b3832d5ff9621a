/*
 * Lets the user edit the three paths: the stored settings fill the boxes, and OK trims the texts
 * and saves them back, while Cancel leaves the file untouched. The result tells whether the
 * settings were saved, so it is false as well when writing fails.
 */
#include "eucustomwindow.h"

#include "eucustomsettings.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

using namespace Qt::Literals::StringLiterals;

bool ShowEUCustomSettingsWindow()
{
    // A console program has at most a QCoreApplication, and creating a widget there would abort
    // the process.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    EUCustomSettings settings = EUCustomSettings::load();
    // On the stack, so it frees its child widgets at return; the boxes are read before that.
    QDialog dialog;
    dialog.setObjectName(u"EUCustomSettings"_s);
    dialog.setWindowTitle(u"EUCustom"_s);
    auto* layout = new QFormLayout(&dialog);
    auto* pkcs12 = new QLineEdit(settings.pkcs12File, &dialog);
    pkcs12->setObjectName(u"pkcs12File"_s);
    auto* password = new QLineEdit(settings.passwordFile, &dialog);
    password->setObjectName(u"passwordFile"_s);
    auto* ca = new QLineEdit(settings.caFile, &dialog);
    ca->setObjectName(u"caFile"_s);
    layout->addRow(u"PKCS#12"_s, pkcs12);
    layout->addRow(u"Password file"_s, password);
    layout->addRow(u"CA"_s, ca);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    settings.pkcs12File = pkcs12->text().trimmed();
    settings.passwordFile = password->text().trimmed();
    settings.caFile = ca->text().trimmed();
    return settings.save();
}

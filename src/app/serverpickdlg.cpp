/*
 * Lists the servers found on the network and turns the user's choice into an index.
 * PickOfferedServer runs the dialog modally and reads picked() from it after it closes, so the
 * caller gets a position in the very list it passed in, or -1. That works because the rows are
 * added in list order and are not sorted afterwards. The same picked() decides while the dialog is
 * open whether the connect button may be pressed.
 */
#include "serverpickdlg.h"

#include "base/langtext.h"
#include "storage/shareddatabase.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TServerPickDlg::TServerPickDlg(const QList<TOfferedServer>& servers, QWidget* owner)
    : QDialog(owner)
{
    setObjectName(u"ServerPickDlg"_s);
    setWindowTitle(PickLangText(u"Сервер базы данных|Сервер бази даних"));
    auto* text = new QLabel(
        PickLangText(u"Базу данных этого компьютера открыть не удалось. В сети ответили "
                     u"серверы ниже. Выберите сервер своего офиса; если ни один не знаком, "
                     u"нажмите «Отмена».|Базу даних цього комп'ютера відкрити не вдалося. У "
                     u"мережі відповіли сервери нижче. Виберіть сервер свого офісу; якщо "
                     u"жоден не знайомий, натисніть «Скасувати»."),
        this);
    text->setObjectName(u"lblExplain"_s);
    text->setWordWrap(true);
    lstServers = new QTreeWidget(this);
    lstServers->setObjectName(u"lstServers"_s);
    lstServers->setRootIsDecorated(false);
    // The database the connection leads to is shown too: an answer may name another machine
    // than the one it came from.
    lstServers->setHeaderLabels({PickLangText(u"Имя|Ім'я"), PickLangText(u"Адрес|Адреса"),
                                 PickLangText(u"База данных|База даних")});
    // Row n stands for servers[n]. Turning on sorting here would break the index that picked()
    // returns.
    for (const TOfferedServer& server : servers)
        new QTreeWidgetItem(
            lstServers, {server.name, server.address, SharedServerDisplayName(server.connection)});
    lstServers->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(u"buttons"_s);
    buttons->button(QDialogButtonBox::Ok)->setText(PickLangText(u"Подключиться|Підключитися"));
    buttons->button(QDialogButtonBox::Cancel)->setText(PickLangText(u"Отмена|Скасувати"));
    // Nothing is picked for the user: the button waits for a row.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    // Runs on a cleared selection as well, which disables the button again.
    connect(lstServers, &QTreeWidget::itemSelectionChanged, this,
            [this] { buttons->button(QDialogButtonBox::Ok)->setEnabled(picked() >= 0); });
    // A double click accepts without the button; it is raised for a row, not for the empty area
    // below the rows.
    connect(lstServers, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(lstServers);
    layout->addWidget(buttons);
    resize(460, 280);
}

int TServerPickDlg::picked() const
{
    // The tree keeps its default single selection, so the first selected item is the whole
    // selection.
    const QList<QTreeWidgetItem*> selected = lstServers->selectedItems();
    return selected.isEmpty() ? -1 : lstServers->indexOfTopLevelItem(selected.first());
}

int PickOfferedServer(const QList<TOfferedServer>& servers)
{
    TServerPickDlg dialog(servers, nullptr);
    // The result code is checked first: cancelling with a row still highlighted gives -1, not that
    // row.
    return dialog.exec() == QDialog::Accepted ? dialog.picked() : -1;
}

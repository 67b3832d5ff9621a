// The keyboard shortcuts of the ribbon's frequent commands and their place in the tool tips.
#include "mainfrm.h"

#include "certpage/certeditpage.h"
#include "register/registerview.h"
#include "widgets/ribbon.h"
#include "widgets/ribbonbutton.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QToolButton>
#include <QTreeView>

using namespace Qt::Literals::StringLiterals;

namespace {

// Calls back whenever a watched widget is enabled or disabled.
class TEnabledWatcher : public QObject
{
public:
    TEnabledWatcher(QObject* parent, std::function<void()> changed)
        : QObject(parent), FChanged(std::move(changed))
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange)
            FChanged();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FChanged;
};

// Keys as a tool tip shows them: the main Enter key under the name printed on it.
QString keysText(const QList<QKeySequence>& keys)
{
    QStringList texts;
    for (const QKeySequence& key : keys) {
        const QString text =
            key[0].key() == Qt::Key_Return ? u"Enter"_s : key.toString(QKeySequence::PortableText);
        if (!texts.contains(text))
            texts.append(text);
    }
    return texts.join(u", "_s);
}

const char ShortcutKeysProperty[] = "plemoShortcutKeys";

} // namespace

void TMainFrm::bindShortcuts()
{
    // Commands of the frame's ribbon: an action of the window (or of the register's grid for
    // the keys the grid reads itself) that presses the button of the shown tab. Two tabs may
    // share a key, so each action is enabled only while its tab is the active one.
    struct TFrameKey
    {
        QString button;
        TRibbonTab* tab;
        QList<QKeySequence> keys;
        QWidget* scope; // null: the whole window
    };
    QWidget* grid = RegisterView->ListGrid;
    const TFrameKey frameKeys[] = {
        {u"btnNewCert"_s, ribList, {QKeySequence(Qt::CTRL | Qt::Key_N)}, nullptr},
        {u"btnNewBy"_s, ribList, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)}, nullptr},
        // The grid opens and deletes on these keys itself; as its own shortcuts they reach
        // the command once, and only while the grid has the focus.
        {u"btnEditCert"_s,
         ribList,
         {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_F2)},
         grid},
        {u"btnDeleteCert"_s, ribList, {QKeySequence(Qt::Key_Delete)}, grid},
        {u"btnPrint"_s, ribList, {QKeySequence(Qt::CTRL | Qt::Key_P)}, nullptr},
        {u"btnIMFX"_s, ribList, {QKeySequence(Qt::CTRL | Qt::Key_E)}, nullptr},
        {u"btnIMFX"_s, ribEdit, {QKeySequence(Qt::CTRL | Qt::Key_E)}, nullptr},
        {u"btnBack"_s, ribEdit, {QKeySequence(Qt::ALT | Qt::Key_Left)}, nullptr},
        {u"btnPrintBack"_s, ribPrint, {QKeySequence(Qt::ALT | Qt::Key_Left)}, nullptr},
        {u"btnCertPrint"_s, ribPrint, {QKeySequence(Qt::CTRL | Qt::Key_P)}, nullptr},
    };
    auto* watcher = new TEnabledWatcher(this, [this] { syncShortcuts(); });
    for (const TFrameKey& key : frameKeys) {
        QToolButton* button = nullptr;
        for (QToolButton* candidate : key.tab->findChildren<QToolButton*>(key.button))
            button = candidate;
        if (!button)
            continue;
        QWidget* scope = key.scope ? key.scope : this;
        auto* action = new QAction(scope);
        action->setObjectName(u"key_"_s + key.button);
        action->setShortcuts(key.keys);
        action->setShortcutContext(key.scope ? Qt::WidgetShortcut : Qt::WindowShortcut);
        scope->addAction(action);
        button->setProperty(ShortcutKeysProperty, keysText(key.keys));
        button->installEventFilter(watcher);
        connect(action, &QAction::triggered, button, [button] {
            if (!button->isEnabled() || !button->isVisible())
                return;
            // A command with a sub-menu opens it for the arrow keys.
            if (QMenu* menu = button->menu()) {
                menu->popup(button->mapToGlobal(QPoint(0, button->height())));
                if (!menu->actions().isEmpty())
                    menu->setActiveAction(menu->actions().constFirst());
            } else {
                button->click();
            }
        });
        FShortcuts.append({action, button, key.tab});
    }
    connect(rib, &TRibbon::tabChanged, this, [this] { syncShortcuts(); });
    syncShortcuts();

    // The editor's commands are the page's own actions: their keys work while the focus is
    // on the page, and their enabled state is the page's. Esc reaches Cancel only when no
    // open cell editor or popup took it first.
    const std::pair<QString, QList<QKeySequence>> editorKeys[] = {
        {u"btnSave"_s, {QKeySequence(Qt::CTRL | Qt::Key_S)}},
        {u"btnCancel"_s, {QKeySequence(Qt::Key_Escape)}},
    };
    for (const auto& [name, keys] : editorKeys) {
        for (QAction* action : CertPage->actions()) {
            if (action->objectName() != name)
                continue;
            action->setShortcuts(keys);
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            if (QToolButton* button = ribEdit->findChild<QToolButton*>(name))
                button->setProperty(ShortcutKeysProperty, keysText(keys));
        }
    }
    captionShortcuts();
}

void TMainFrm::syncShortcuts()
{
    TRibbonTab* active = rib->ActiveTab();
    for (const TFrameShortcut& shortcut : FShortcuts)
        shortcut.action->setEnabled(shortcut.tab == active && shortcut.button->isEnabled());
}

// The tool tip names the command and its keys, in the interface language.
void TMainFrm::captionShortcuts()
{
    for (auto* button : rib->findChildren<TRibbonButton*>()) {
        const QString keys = button->property(ShortcutKeysProperty).toString();
        if (!keys.isEmpty())
            button->setToolTip(u"%1 (%2)"_s.arg(button->Caption(), keys));
    }
}

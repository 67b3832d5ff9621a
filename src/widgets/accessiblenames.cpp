#include "widgets/accessiblenames.h"

#include "base/langtext.h"
#include "widgets/ribbonbutton.h"
#include "widgets/ribbongroup.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QTextDocumentFragment>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

const char DerivedNameProperty[] = "plemoDerivedAccessibleName";
const char DerivedDescriptionProperty[] = "plemoDerivedAccessibleDescription";
const char CaptionProperty[] = "plemoAccessibleCaption";

// A caption as read aloud: no mnemonic marks, no line breaks of a two-line button.
QString plain(QString text)
{
    if (Qt::mightBeRichText(text))
        text = QTextDocumentFragment::fromHtml(text).toPlainText();
    text.replace(u"&&"_s, u"\u0001"_s).remove(u'&').replace(u'\u0001', u'&');
    return text.simplified();
}

QString ownCaption(QWidget* widget)
{
    if (auto* ribbonButton = qobject_cast<TRibbonButton*>(widget))
        return ribbonButton->Caption();
    if (auto* box = qobject_cast<QGroupBox*>(widget))
        return box->title();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget)) // a label with links takes the focus
        return label->text();
    return {};
}

// The spin box or combo box an inner editor or list belongs to.
QWidget* compositeOf(QWidget* widget)
{
    for (QWidget* parent = widget->parentWidget(); parent && !parent->isWindow();
         parent = parent->parentWidget()) {
        if (qobject_cast<QAbstractSpinBox*>(parent) || qobject_cast<QComboBox*>(parent))
            return parent;
    }
    // A combo box's list is a window of its own, the combo box's child.
    if (widget->window() != widget && widget->window()->parentWidget()) {
        if (auto* combo = qobject_cast<QComboBox*>(widget->window()->parentWidget()))
            return combo;
    }
    return nullptr;
}

// The caption of the panel a control sits on: the first label placed directly on it or on
// a panel around it.
QString panelCaption(QWidget* widget)
{
    for (QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        // A control on a button's drop-down is named by the button.
        if (const QString caption = ownCaption(parent);
            !caption.isEmpty() && qobject_cast<QAbstractButton*>(parent))
            return caption;
        for (QLabel* label : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            if (label != widget && !label->text().isEmpty())
                return label->text();
        }
        if (parent->isWindow() && !parent->windowTitle().isEmpty())
            return parent->windowTitle();
    }
    return {};
}

QString enclosingCaption(QWidget* widget)
{
    for (QWidget* parent = widget->parentWidget(); parent && !parent->isWindow();
         parent = parent->parentWidget()) {
        if (auto* box = qobject_cast<QGroupBox*>(parent); box && !box->title().isEmpty())
            return box->title();
        if (auto* group = qobject_cast<TRibbonGroup*>(parent); group && !group->Caption().isEmpty())
            return group->Caption();
    }
    return {};
}

QString derivedName(QWidget* widget, const QHash<QWidget*, QString>& buddies)
{
    if (const QString caption = widget->property(CaptionProperty).toString(); !caption.isEmpty())
        return PickLangText(caption);
    for (const QString& text : {ownCaption(widget), buddies.value(widget), widget->toolTip()}) {
        if (const QString name = plain(text); !name.isEmpty())
            return name;
    }
    if (QWidget* composite = compositeOf(widget)) {
        if (!composite->accessibleName().isEmpty())
            return composite->accessibleName();
        return derivedName(composite, buddies);
    }
    for (const QString& text : {enclosingCaption(widget), panelCaption(widget)}) {
        if (const QString name = plain(text); !name.isEmpty())
            return name;
    }
    return {};
}

// A tool tip that tells more than the caption (a shortcut key, what a command does) is read
// as the control's description.
void describe(QWidget* widget)
{
    const bool derived = widget->property(DerivedDescriptionProperty).toBool();
    if (!widget->accessibleDescription().isEmpty() && !derived)
        return;
    const QString tip = plain(widget->toolTip());
    const QString caption = plain(ownCaption(widget));
    widget->setAccessibleDescription(tip == caption ? QString() : tip);
    widget->setProperty(DerivedDescriptionProperty, true);
}

class TAccessibleNamer : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow())
                NameAccessibly(widget);
        }
        // A tip that comes later (a field marked invalid) is read out at once, not at the
        // window's next showing.
        if (event->type() == QEvent::ToolTipChange && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->focusPolicy() != Qt::NoFocus)
                describe(widget);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void NameAccessibly(QWidget* root)
{
    QHash<QWidget*, QString> buddies;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->buddy())
            buddies.insert(label->buddy(), label->text());
    }
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (widget->focusPolicy() == Qt::NoFocus)
            continue;
        describe(widget);
        const bool derived = widget->property(DerivedNameProperty).toBool();
        if (!widget->accessibleName().isEmpty() && !derived)
            continue;
        const QString name = derivedName(widget, buddies);
        if (name.isEmpty())
            continue;
        widget->setAccessibleName(name);
        widget->setProperty(DerivedNameProperty, true);
    }
}

void SetAccessibleCaption(QWidget* widget, const QString& caption)
{
    if (caption.isEmpty())
        return;
    widget->setProperty(CaptionProperty, caption);
    widget->setAccessibleName(PickLangText(caption));
    widget->setProperty(DerivedNameProperty, true);
}

void InstallAccessibleNames()
{
    static TAccessibleNamer* namer = nullptr;
    if (namer || !qApp)
        return;
    namer = new TAccessibleNamer(qApp);
    qApp->installEventFilter(namer);
}

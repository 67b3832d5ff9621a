/*
 * Lays an edit and its button side by side in a new container, which takes over the edit's former
 * parent and becomes the parent of both.
 */
#include "editwithbutton.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

QWidget* EditWithButton(QLineEdit* edit, QToolButton* button)
{
    auto* box = new QWidget(edit->parentWidget());
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(edit, 1);
    row->addWidget(button);
    button->setText(u"…"_s);
    button->setFocusPolicy(Qt::NoFocus);
    return box;
}

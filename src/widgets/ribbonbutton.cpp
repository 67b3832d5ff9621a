/*
 * Styles a tool button as large or small and, for large ones, wraps the caption before it becomes
 * the button's text, while Caption keeps the unbroken form.
 */
#include "ribbonbutton.h"

namespace {
constexpr int ShortCaption = 9;
} // namespace

TRibbonButton::TRibbonButton(const QString& objectName, bool large, QWidget* parent)
    : QToolButton(parent), FLarge(large)
{
    setObjectName(objectName);
    setAutoRaise(true);
    setToolButtonStyle(large ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
}

void TRibbonButton::SetCaption(const QString& caption)
{
    FCaption = caption;
    setText(FLarge ? TwoLines(caption) : caption);
}

QString TRibbonButton::TwoLines(const QString& caption)
{
    if (caption.size() <= ShortCaption)
        return caption;
    const qsizetype middle = caption.size() / 2;
    qsizetype best = -1;
    // The strict comparison keeps the earlier space on a tie: in "abcd e fgh" the middle is 5, the
    // spaces at 4 and 6 are equally near, and 4 wins.
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u' ' && (best < 0 || qAbs(i - middle) < qAbs(best - middle)))
            best = i;
    }
    if (best < 0)
        return caption;
    QString result = caption;
    result[best] = u'\n';
    return result;
}

/*
 * Tracks the lock keys and the insert mode by watching the application's events, and builds the
 * status text from them. A key press toggles the remembered state at once; the key's release, or a
 * change of the application's state, replaces the locks with what the window system reports, if it
 * can. Both paths end in update, which signals only a changed text.
 */
#include "keyboardstate.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QStringList>

#ifdef PLEMO_HAVE_X11
#include <QtGui/qguiapplication_platform.h>

#include <X11/XKBlib.h>
#endif

using namespace Qt::Literals::StringLiterals;

std::optional<TKeyLocks> ReadKeyLocks()
{
#ifdef PLEMO_HAVE_X11
    // The X11 interface is null when the application runs on another platform plugin, even in a
    // build with X11 support.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return std::nullopt;
    unsigned state = 0;
    if (XkbGetIndicatorState(x11->display(), XkbUseCoreKbd, &state) != Success)
        return std::nullopt;
    // The core keyboard's first three indicators are Caps, Num and Scroll Lock.
    return TKeyLocks{(state & 1U) != 0, (state & 2U) != 0, (state & 4U) != 0};
#else
    return std::nullopt;
#endif
}

QString KeyStateText(const TKeyLocks& locks, bool overwrite)
{
    QStringList parts;
    if (locks.caps)
        parts << u"CAPS"_s;
    if (locks.num)
        parts << u"NUM"_s;
    if (locks.scroll)
        parts << u"SCRL"_s;
    parts << (overwrite ? u"OVR"_s : u"INS"_s);
    return parts.join(u' ');
}

TKeyboardState::TKeyboardState(QObject* parent) : QObject(parent)
{
    // Without an answer all three locks start as off.
    if (const std::optional<TKeyLocks> locks = ReadKeyLocks())
        FLocks = *locks;
    if (qApp)
        qApp->installEventFilter(this);
}

TKeyboardState::~TKeyboardState()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool TKeyboardState::eventFilter(QObject* watched, QEvent* event)
{
    // Every key reaches the filter once per receiver in the chain; count the window's only.
    const bool windowEvent = watched && watched->isWindowType();
    switch (event->type()) {
    case QEvent::KeyPress: {
        if (!windowEvent)
            break;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Holding a key sends repeated presses, and counting them would flip the state back and
        // forth.
        if (key->isAutoRepeat())
            break;
        TKeyLocks locks = FLocks;
        bool overwrite = FOverwrite;
        switch (key->key()) {
        case Qt::Key_CapsLock:
            locks.caps = !locks.caps;
            break;
        case Qt::Key_NumLock:
            locks.num = !locks.num;
            break;
        case Qt::Key_ScrollLock:
            locks.scroll = !locks.scroll;
            break;
        case Qt::Key_Insert:
            // Insert with a modifier is a different command, such as Shift+Insert for paste, so
            // only the plain key switches the mode.
            if (key->modifiers() == Qt::NoModifier)
                overwrite = !overwrite;
            break;
        default:
            break;
        }
        update(locks, overwrite);
        break;
    }
    case QEvent::KeyRelease:
    case QEvent::ApplicationStateChange:
        // The window system knows best once the key is done (and after work elsewhere).
        if (event->type() == QEvent::KeyRelease && !windowEvent)
            break;
        // Overwrite mode is passed through unchanged because the window system has no say in it.
        if (const std::optional<TKeyLocks> locks = ReadKeyLocks())
            update(*locks, FOverwrite);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void TKeyboardState::update(const TKeyLocks& locks, bool overwrite)
{
    // The old text must be taken before the fields change, as text() is computed from them. Going
    // from "NUM INS" to "NUM OVR" emits; an unrelated key does not.
    const QString before = text();
    FLocks = locks;
    FOverwrite = overwrite;
    if (text() != before)
        Q_EMIT changed(text());
}

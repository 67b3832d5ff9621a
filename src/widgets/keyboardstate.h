#pragma once

#include <QObject>
#include <QString>

#include <optional>

// Which lock lights are on.
struct TKeyLocks
{
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

// The lock lights as the window system has them; nullopt where it cannot tell (offscreen,
// Wayland).
std::optional<TKeyLocks> ReadKeyLocks();

// The status panel text: the lit locks, then "OVR" or "INS" ("NUM INS").
QString KeyStateText(const TKeyLocks& locks, bool overwrite);

// Follows Caps, Num and Scroll Lock and the Insert key for the whole application and says
// when the panel text changes. Where the window system cannot be asked, each lock key
// press toggles what was last known.
class TKeyboardState : public QObject
{
    Q_OBJECT
public:
    explicit TKeyboardState(QObject* parent = nullptr);
    ~TKeyboardState() override;

    QString text() const { return KeyStateText(FLocks, FOverwrite); }
    bool overwrite() const { return FOverwrite; }

Q_SIGNALS:
    void changed(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update(const TKeyLocks& locks, bool overwrite);

    TKeyLocks FLocks;
    bool FOverwrite = false;
};

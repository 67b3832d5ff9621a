#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QTimer;

// The splash and About window: version, legal notice, a picture and the product's web link
// when the build names one.
// As a splash it asks the owner to bind the register after the first tick, saying while it
// does that the register's search index is being prepared (its first opening makes it, seconds
// in a long register), and closes itself after about 2.5 seconds; as About it closes after 20
// seconds or on a click.
class TAboutDlg : public QDialog
{
    Q_OBJECT
public:
    TAboutDlg(bool splash, QWidget* owner);

    QLabel* lblVersion;
    QLabel* lblCopyright;
    QLabel* imgLogo;
    QLabel* lblLink;
    // What the program does meanwhile (splash only): preparing the register's search index.
    QLabel* lblStatus = nullptr;

    int Elapsed() const { return FElapsed; }

    // The program's file version without its last dot-separated component.
    static QString VersionText();
    // The link to an address, or no link line at all for an empty one.
    void ShowWebAddress(const QString& address);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void timerTick();
    void setFrameStyle();

    bool FSplash;
    QPointer<QWidget> FOwner;
    QTimer* FTimer;
    int FElapsed = 0;
};

// Shows the window modally; always true.
bool ShowAbout(bool splash, QWidget* owner);

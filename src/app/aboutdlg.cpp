/*
 * Builds and runs one frameless dialog that serves as both the startup splash and the About box.
 * The constructor makes the labels and a stopped timer; showEvent centres the window, zeroes the
 * elapsed time and starts the timer. From then on timerTick drives everything: the splash counts
 * short ticks to notify its owner and later close, while About closes on its single long tick.
 * ShowAbout wraps this in a modal call that returns once the dialog has accepted or been
 * dismissed.
 */
#include "aboutdlg.h"

#include "aboutinfo.h"
#include "base/langtext.h"
#include "base/windowmessages.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Milliseconds. The splash thresholds are compared with a sum of whole intervals, so
// SplashListReadyAt must stay a multiple of SplashInterval or the equality tests in timerTick
// never match.
constexpr int SplashInterval = 100;
constexpr int SplashListReadyAt = 100;
constexpr int SplashCloseAfter = 2400;
constexpr int AboutInterval = 20000;

QPixmap logoPicture()
{
    QPixmap pixmap(360, 120);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, pixmap.height());
    gradient.setColorAt(0, QColor(0x2B, 0x57, 0x9A));
    gradient.setColorAt(1, QColor(0x17, 0x33, 0x5E));
    painter.setBrush(gradient);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(pixmap.rect(), 8, 8);
    // The twelve stars of the certificate's trading partner, in a ring.
    painter.setBrush(QColor(0xFF, 0xCC, 0x00));
    const QPointF centre(60, 60);
    // Steps of pi/6, or 30 degrees: i = 0 lands at (94, 60) and i = 3 at (60, 94), since y grows
    // downwards. The ring ends at x = 98, clear of the text that starts at 110.
    for (int i = 0; i < 12; ++i) {
        const double angle = i * 3.14159265358979 / 6;
        painter.drawEllipse(centre + QPointF(34 * std::cos(angle), 34 * std::sin(angle)), 4, 4);
    }
    painter.setPen(Qt::white);
    QFont font(u"DejaVu Sans"_s, 30, QFont::Bold);
    painter.setFont(font);
    painter.drawText(QRect(110, 18, 240, 50), Qt::AlignLeft | Qt::AlignVCenter, u"PLEMO"_s);
    font.setPointSize(12);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(QRect(112, 68, 240, 30), Qt::AlignLeft | Qt::AlignVCenter,
                     u"EUR.1 Movement Certificate"_s);
    return pixmap;
}

} // namespace

TAboutDlg::TAboutDlg(bool splash, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      FSplash(splash), FOwner(owner)
{
    setObjectName(u"AboutDlg"_s);
    setModal(true);
    setFrameStyle();

    imgLogo = new QLabel(this);
    imgLogo->setObjectName(u"imgLogo"_s);
    imgLogo->setPixmap(logoPicture());
    imgLogo->setAlignment(Qt::AlignCenter);
    lblVersion = new QLabel(u"Версія: %1"_s.arg(VersionText()), this);
    lblVersion->setObjectName(u"lblVersion"_s);
    lblCopyright = new QLabel(QStringLiteral(PLEMO_LEGAL_NOTICE), this);
    lblCopyright->setObjectName(u"lblCopyright"_s);
    lblLink = new QLabel(this);
    lblLink->setObjectName(u"lblLink"_s);
    lblLink->setOpenExternalLinks(true);
    lblLink->setTextInteractionFlags(Qt::TextBrowserInteraction);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addWidget(imgLogo);
    layout->addSpacing(8);
    for (QLabel* label : {lblVersion, lblCopyright, lblLink}) {
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    ShowWebAddress(QStringLiteral(PLEMO_WEB_ADDRESS));
    // Only the splash has lblStatus; in About it stays null, so code that touches it must first
    // rule out About.
    if (splash) {
        lblStatus = new QLabel(this);
        lblStatus->setObjectName(u"lblStatus"_s);
        lblStatus->setAlignment(Qt::AlignCenter);
        // Room for the line from the start, so the window keeps its size when it is shown.
        lblStatus->setMinimumHeight(lblStatus->fontMetrics().height());
        layout->addWidget(lblStatus);
    }

    // Left stopped here, so time spent before the window is shown does not count.
    FTimer = new QTimer(this);
    FTimer->setInterval(splash ? SplashInterval : AboutInterval);
    connect(FTimer, &QTimer::timeout, this, &TAboutDlg::timerTick);
}

void TAboutDlg::setFrameStyle()
{
    setAutoFillBackground(true);
    setStyleSheet(u"TAboutDlg { border: 1px solid palette(dark); }"_s);
}

QString TAboutDlg::VersionText()
{
    QString version = QStringLiteral(PLEMO_FILE_VERSION);
    const qsizetype dot = version.lastIndexOf(u'.');
    return dot > 0 ? version.left(dot) : version;
}

void TAboutDlg::ShowWebAddress(const QString& address)
{
    lblLink->setText(address.isEmpty() ? QString()
                                       : u"<a href=\"%1\">%1</a>"_s.arg(address.toHtmlEscaped()));
    lblLink->setVisible(!address.isEmpty());
}

void TAboutDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->geometry().center());
        move(frame.topLeft());
    }
    FElapsed = 0;
    FTimer->start();
}

void TAboutDlg::mousePressEvent(QMouseEvent* event)
{
    // A click cannot cut the splash short, so it cannot skip the message posted to the owner.
    if (!FSplash)
        accept();
    else
        QDialog::mousePressEvent(event);
}

void TAboutDlg::timerTick()
{
    FElapsed += FTimer->interval();
    if (!FSplash) {
        FTimer->stop();
        accept();
        return;
    }
    // Ticks add 100 each, so this holds on the first tick only and the message is posted once per
    // showing.
    if (FElapsed == SplashListReadyAt) {
        // The owner binds the register on this message without coming back to the event
        // loop, so the line is painted now; the next tick comes after the binding.
        lblStatus->setText(PickLangText(u"Подготовка поискового указателя реестра…|Підготовка "
                                        u"пошукового покажчика реєстру…"));
        lblStatus->repaint();
        PostWindowMessage(FOwner, WM_LISTREADY, nullptr, 0);
    } else if (FElapsed == SplashListReadyAt + SplashInterval) {
        lblStatus->clear();
    }
    // The test is strict: 2400 does not pass, so the splash closes on the 25th tick, at 2500.
    if (FElapsed > SplashCloseAfter) {
        FTimer->stop();
        accept();
    }
}

bool ShowAbout(bool splash, QWidget* owner)
{
    TAboutDlg dialog(splash, owner);
    dialog.exec();
    return true;
}

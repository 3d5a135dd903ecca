/*
 * Shows a frameless, always-on-top splash picture; it stays fully visible for a second, then fades
 * out and deletes itself. The picture is painted once into a pixmap whose grey background is
 * turned transparent. The constructor wires Timer1 to start Timer2. Timer1 is a one-shot second
 * started by showEvent. Timer2 then ticks every 21 ms, calling fadeStep until the window closes.
 */
#include "catalogue/main/frm_logo.h"

#include "common/application.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

namespace {

// This is the key colour: anything drawn in exactly this grey also becomes see-through.
constexpr QRgb TransparentGrey = qRgb(128, 128, 128);

// The picture: a title plate on grey, the grey being see-through.
QPixmap makePicture()
{
    // The image is ARGB32 so the grey pixels can later get zero alpha.
    QImage img(600, 200, QImage::Format_ARGB32);
    img.fill(TransparentGrey);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 20, 0, 180);
    g.setColorAt(0, QColor(24, 52, 110));
    g.setColorAt(1, QColor(8, 20, 48));
    p.setPen(QPen(QColor(230, 190, 90), 3));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(20, 20, 560, 160), 24, 24);
    // Two tape reels.
    p.setPen(QPen(QColor(230, 190, 90), 4));
    p.setBrush(Qt::NoBrush);
    for (int x : {80, 150}) {
        p.drawEllipse(QPointF(x, 100), 28, 28);
        p.drawEllipse(QPointF(x, 100), 8, 8);
    }
    p.setPen(QColor(255, 255, 255));
    QFont title(QStringLiteral("Verdana"), 40, QFont::Bold);
    p.setFont(title);
    p.drawText(QRect(200, 40, 370, 70), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Zelmo"));
    QFont sub(QStringLiteral("Verdana"), 15);
    p.setFont(sub);
    p.setPen(QColor(230, 190, 90));
    p.drawText(QRect(200, 110, 370, 40), Qt::AlignLeft | Qt::AlignVCenter, AppTitle);
    p.end();
    // Grey is the window's transparent colour.
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (line[x] == TransparentGrey)
                line[x] = qRgba(0, 0, 0, 0);
    }
    return QPixmap::fromImage(img);
}

} // namespace

Tfrm_Logo::Tfrm_Logo(QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::SplashScreen)
{
    setObjectName(QStringLiteral("frm_Logo"));
    // The cleared pixels show through only with a translucent background.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing the splash never ends the program, even before any other window is visible.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(600, 200);
    picture_ = makePicture();
    // With no primary screen, the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    Timer1->setSingleShot(true);
    Timer2 = new QTimer(this);
    Timer2->setInterval(21);
    connect(Timer1, &QTimer::timeout, this, [this] {
        Timer1->stop();
        Timer2->start();
    });
    connect(Timer2, &QTimer::timeout, this, &Tfrm_Logo::fadeStep);
}

bool Tfrm_Logo::fadeStep()
{
    // Each tick lowers opacity by 10 on a 0–255 scale. Starting from 255, the 23rd tick reaches 25
    // and closes the window, about 0.48 s.
    opacity_ -= 10;
    setWindowOpacity(opacity_ / 255.0);
    if (opacity_ <= 33) {
        Timer2->stop();
        close();
        return true;
    }
    return false;
}

void Tfrm_Logo::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The timer starts here, not in the constructor, so the full second counts from when the
    // picture is visible.
    Timer1->start();
}

void Tfrm_Logo::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Source mode copies the pixmap's alpha as it is instead of blending it over what lies
    // beneath.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawPixmap(0, 0, picture_);
}

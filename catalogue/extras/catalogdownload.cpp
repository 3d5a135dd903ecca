/*
 * Downloads one URL into a target file through a QSaveFile and checks the transfer as bytes
 * arrive. start() opens the save file, sends the GET and starts the stall, deadline and rate
 * timers. readBody() appends each chunk under a size cap. done() runs when the reply finishes: it
 * drains the body, checks for a network error, status 200 and the announced length, then commits.
 * Every failure goes through fail(), which guarded by finished_ acts only once, stops the timers,
 * discards the save file, aborts the reply and emits finished(false).
 */
#include "catalogue/extras/catalogdownload.h"

#include "catalogue/extras/programcatalogue.h"
#include "common/errors.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

#include <cerrno>

// The stall limit defaults to 30 s and the size cap to the programs' archive limit; setLimits()
// and setDeadline() only take effect when called before start(), which reads these fields.
CatalogueDownload::CatalogueDownload(const QUrl& url, const QString& targetFile, QObject* parent)
    : QObject(parent), url_(url), target_(targetFile), maxBytes_(programs::MaxArchiveBytes),
      stallMs_(30000)
{
    // Single-shot, but restarted on every progress signal, so it fires only after stallMs_ with no
    // data; the message gives whole seconds, e.g. 30000 ms gives 30.
    stall_.setSingleShot(true);
    connect(&stall_, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("A kiszolgáló %1 másodperce nem küld adatot.").arg(stallMs_ / 1000));
    });
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        // qMax keeps a deadline under one second from reading as 0 seconds.
        fail(QStringLiteral("A letöltés %1 másodperc alatt sem ért véget.")
                 .arg(qMax(1, deadlineMs_ / 1000)));
    });
    // Not single-shot, so checkRate() runs once per window until fail() or done() stops it.
    connect(&rate_, &QTimer::timeout, this, &CatalogueDownload::checkRate);
}

CatalogueDownload::~CatalogueDownload()
{
    // Disconnecting first keeps the finished signal that abort() raises from reaching done() on an
    // object being destroyed.
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
}

void CatalogueDownload::setLimits(qint64 maxBytes, int stallMs)
{
    maxBytes_ = maxBytes;
    stallMs_ = stallMs;
}

void CatalogueDownload::setDeadline(int deadlineMs, qint64 minimumRate, int rateWindowMs)
{
    deadlineMs_ = deadlineMs;
    minimumRate_ = minimumRate;
    rateWindowMs_ = rateWindowMs;
}

bool CatalogueDownload::start()
{
    file_ = std::make_unique<QSaveFile>(target_);
    // Unbuffered, so that a full disk shows at the write that meets it.
    if (!file_->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error_ = WriteFailureText(errno, file_->errorString());
        failure_ = Failure::Disk;
        file_.reset();
        return false;
    }
    // A manager per start(), owned here; the reply is watched through a QPointer because it is
    // freed with deleteLater.
    network_ = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(url_);
    // A redirect may move within the maker's site, never to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    reply_ = network_->get(request);
    connect(reply_, &QIODevice::readyRead, this, &CatalogueDownload::readBody);
    connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        stall_.start(stallMs_);
        // An unknown length comes as -1 and passes, so an announced size above the cap fails
        // before any body is read.
        if (total > maxBytes_)
            fail(QStringLiteral("Az archívum túl nagy (%1 bájt).").arg(total));
        else
            Q_EMIT progress(received, total);
    });
    connect(reply_, &QNetworkReply::finished, this, &CatalogueDownload::done);
    stall_.start(stallMs_);
    deadline_.start(deadlineMs_);
    // Each rate window is measured from this baseline.
    receivedAtWindow_ = 0;
    rate_.start(rateWindowMs_);
    return true;
}

void CatalogueDownload::stop()
{
    fail(QStringLiteral("A letöltés leállítva."), Failure::Stopped);
}

// The stall timer alone restarts on every byte, however few: the rate is
// judged over a window.
void CatalogueDownload::checkRate()
{
    // With the defaults, 1024 bytes/s over 15000 ms, brought * 1000 must reach 15,360,000, so a
    // window that brings fewer than 15360 bytes fails.
    const qint64 brought = received_ - receivedAtWindow_;
    receivedAtWindow_ = received_;
    if (brought * 1000 < minimumRate_ * rateWindowMs_)
        fail(QStringLiteral("A kiszolgáló túl lassan küldi az adatot (%1 bájt %2 másodperc alatt).")
                 .arg(brought)
                 .arg(qMax(1, rateWindowMs_ / 1000)));
}

void CatalogueDownload::failWriting()
{
    // Qt tells a full disk apart from other write errors.
    const QString why = file_->error() == QFileDevice::ResourceError
                            ? QStringLiteral("Betelt a lemez.")
                            : WriteFailureText(errno, file_->errorString());
    fail(QStringLiteral("%1\n%2").arg(why, QDir::toNativeSeparators(target_)), Failure::Disk);
}

void CatalogueDownload::readBody()
{
    // done() calls this too, and bytes may still be queued after a failure.
    if (!reply_ || finished_)
        return;
    const QByteArray chunk = reply_->readAll();
    received_ += chunk.size();
    // Checked before writing, so nothing past the cap reaches the file.
    if (received_ > maxBytes_) {
        fail(QStringLiteral("Az archívum túl nagy (több mint %1 bájt).").arg(maxBytes_));
        return;
    }
    // Cleared so failWriting() reports the errno of this write, not an older one.
    errno = 0;
    if (!programs::WriteWhole(*file_, chunk.constData(), chunk.size()))
        failWriting();
}

void CatalogueDownload::fail(const QString& why, Failure kind)
{
    // The first failure wins; a timer or signal arriving after it changes nothing.
    if (finished_)
        return;
    finished_ = true;
    stall_.stop();
    deadline_.stop();
    rate_.stop();
    error_ = why;
    failure_ = kind;
    // cancelWriting() drops the temporary file, so an existing target keeps its old content.
    if (file_)
        file_->cancelWriting();
    file_.reset();
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        // deleteLater, as fail() may run inside one of the reply's own signals.
        reply_->deleteLater();
    }
    Q_EMIT finished(false);
}

void CatalogueDownload::done()
{
    if (finished_ || !reply_)
        return;
    // Reads any bytes that arrived without a readyRead before finishing.
    readBody();
    if (finished_)
        return;
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply_->error() != QNetworkReply::NoError) {
        fail(reply_->errorString());
        return;
    }
    if (status != 200) {
        fail(QStringLiteral("A kiszolgáló válasza: %1").arg(status));
        return;
    }
    // A cut transfer: fewer bytes than the server announced.
    const qint64 announced = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    // A missing Content-Length reads as 0 and skips this check.
    if (announced > 0 && received_ != announced) {
        fail(QStringLiteral("Megszakadt átvitel: %1 / %2 bájt.").arg(received_).arg(announced));
        return;
    }
    errno = 0;
    // commit() moves the finished temporary file into the target's place.
    if (!file_->commit()) {
        failWriting();
        return;
    }
    file_.reset();
    // Marked finished so that any late timer or signal does nothing.
    finished_ = true;
    succeeded_ = true;
    stall_.stop();
    deadline_.stop();
    rate_.stop();
    reply_->deleteLater();
    Q_EMIT finished(true);
}

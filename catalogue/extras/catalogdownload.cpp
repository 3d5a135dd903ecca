#include "catalogue/extras/catalogdownload.h"

#include "catalogue/extras/programcatalogue.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

CatalogueDownload::CatalogueDownload(const QUrl& url, const QString& targetFile, QObject* parent)
    : QObject(parent), url_(url), target_(targetFile), maxBytes_(programs::MaxArchiveBytes),
      stallMs_(30000)
{
    stall_.setSingleShot(true);
    connect(&stall_, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("A kiszolgáló %1 másodperce nem küld adatot.").arg(stallMs_ / 1000));
    });
}

CatalogueDownload::~CatalogueDownload()
{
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

bool CatalogueDownload::start()
{
    file_ = std::make_unique<QSaveFile>(target_);
    if (!file_->open(QIODevice::WriteOnly)) {
        error_ = file_->errorString();
        file_.reset();
        return false;
    }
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
        if (total > maxBytes_)
            fail(QStringLiteral("Az archívum túl nagy (%1 bájt).").arg(total));
        else
            Q_EMIT progress(received, total);
    });
    connect(reply_, &QNetworkReply::finished, this, &CatalogueDownload::done);
    stall_.start(stallMs_);
    return true;
}

void CatalogueDownload::readBody()
{
    if (!reply_ || finished_)
        return;
    const QByteArray chunk = reply_->readAll();
    received_ += chunk.size();
    if (received_ > maxBytes_) {
        fail(QStringLiteral("Az archívum túl nagy (több mint %1 bájt).").arg(maxBytes_));
        return;
    }
    if (file_->write(chunk) != chunk.size())
        fail(file_->errorString());
}

void CatalogueDownload::fail(const QString& why)
{
    if (finished_)
        return;
    finished_ = true;
    stall_.stop();
    error_ = why;
    if (file_)
        file_->cancelWriting();
    file_.reset();
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
    Q_EMIT finished(false);
}

void CatalogueDownload::done()
{
    if (finished_ || !reply_)
        return;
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
    if (announced > 0 && received_ != announced) {
        fail(QStringLiteral("Megszakadt átvitel: %1 / %2 bájt.").arg(received_).arg(announced));
        return;
    }
    if (!file_->commit()) {
        fail(file_->errorString());
        return;
    }
    file_.reset();
    finished_ = true;
    succeeded_ = true;
    stall_.stop();
    reply_->deleteLater();
    Q_EMIT finished(true);
}

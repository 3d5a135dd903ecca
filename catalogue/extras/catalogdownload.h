#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;

// One HTTP GET of the catalogue archive into a file, with progress. The body is
// written under a temporary name and put in place only when the transfer is
// complete. A transfer larger than `maxBytes`, one that stalls for
// `stallMs`, one not done by its deadline, one slower than the minimum rate,
// or a redirect to another host fails instead of going on: a server that
// trickles a byte now and then must not hold the window for ever.
class CatalogueDownload : public QObject
{
    Q_OBJECT
public:
    enum class Failure
    {
        None,
        Network, // the server, the connection, or what was sent
        Disk,    // the file could not be written
        Stopped, // stop() was called
    };

    // The whole transfer's time, and the least it must bring in each window
    // of rateWindowMs (the real archive is about 230 KB).
    static constexpr int DefaultDeadlineMs = 60000;
    static constexpr qint64 DefaultMinimumRate = 1024; // bytes per second
    static constexpr int DefaultRateWindowMs = 15000;

    CatalogueDownload(const QUrl& url, const QString& targetFile, QObject* parent = nullptr);
    ~CatalogueDownload() override;

    void setLimits(qint64 maxBytes, int stallMs);
    void setDeadline(int deadlineMs, qint64 minimumRate, int rateWindowMs);
    // False when the target file cannot be created (nothing is sent then).
    bool start();
    // Ends the transfer at once; the target stays as it was.
    void stop();
    bool isFinished() const { return finished_; }
    bool succeeded() const { return succeeded_; }
    Failure failure() const { return failure_; }
    QString errorText() const { return error_; }

Q_SIGNALS:
    // `total` is -1 when the server sends no length.
    void progress(qint64 received, qint64 total);
    void finished(bool ok);

private:
    void readBody();
    void fail(const QString& why, Failure kind = Failure::Network);
    void failWriting();
    void checkRate();
    void done();

    QUrl url_;
    QString target_;
    qint64 maxBytes_;
    int stallMs_;
    std::unique_ptr<QNetworkAccessManager> network_;
    QPointer<QNetworkReply> reply_;
    std::unique_ptr<QSaveFile> file_;
    QTimer stall_;
    int deadlineMs_ = DefaultDeadlineMs;
    qint64 minimumRate_ = DefaultMinimumRate;
    int rateWindowMs_ = DefaultRateWindowMs;
    QTimer deadline_;
    QTimer rate_;
    qint64 receivedAtWindow_ = 0;
    qint64 received_ = 0;
    bool finished_ = false;
    bool succeeded_ = false;
    Failure failure_ = Failure::None;
    QString error_;
};

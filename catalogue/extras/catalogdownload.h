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
// `stallMs`, or a redirect to another host fails instead of going on.
class CatalogueDownload : public QObject
{
    Q_OBJECT
public:
    CatalogueDownload(const QUrl& url, const QString& targetFile, QObject* parent = nullptr);
    ~CatalogueDownload() override;

    void setLimits(qint64 maxBytes, int stallMs);
    // False when the target file cannot be created (nothing is sent then).
    bool start();
    bool isFinished() const { return finished_; }
    bool succeeded() const { return succeeded_; }
    QString errorText() const { return error_; }

Q_SIGNALS:
    // `total` is -1 when the server sends no length.
    void progress(qint64 received, qint64 total);
    void finished(bool ok);

private:
    void readBody();
    void fail(const QString& why);
    void done();

    QUrl url_;
    QString target_;
    qint64 maxBytes_;
    int stallMs_;
    std::unique_ptr<QNetworkAccessManager> network_;
    QPointer<QNetworkReply> reply_;
    std::unique_ptr<QSaveFile> file_;
    QTimer stall_;
    qint64 received_ = 0;
    bool finished_ = false;
    bool succeeded_ = false;
    QString error_;
};

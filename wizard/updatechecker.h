// Asks the maker's product-update web service whether a newer installer exists. The
// checker runs its question on a thread of its own (the request blocks) and answers through
// one of two signals; queryUpdateUrl is the question itself.
#pragma once

#include <QObject>
#include <QString>

// Where the product-update web service answers: always HTTPS, on the maker's web-services
// host unless a caller names another (a test server).
struct UpdateService
{
    QString host;
    quint16 port = 443;

    static UpdateService maker();
};

// The download address of a newer installer for the product, as the web service answers
// it ("WebUrl"), or empty text when the service offers none or cannot be asked.
QString queryUpdateUrl(const QString &productId, const QString &platform, const QString &version,
                       const UpdateService &service = UpdateService::maker());

// Whether an address from the web service may be offered to the user: an https address
// with a host. Anything else (plain http, a file, a program) counts as no update.
bool isOfferableUpdateUrl(const QString &url);

class UpdateChecker : public QObject
{
    Q_OBJECT

public:
    UpdateChecker(const QString &productId, const QString &version,
                  const UpdateService &service = UpdateService::maker());

public slots:
    // Asks the service (blocking) and emits foundUpdate with an offerable address, else
    // noUpdate.
    void checkForUpdates();

signals:
    void foundUpdate(const QString &url);
    void noUpdate();

private:
    QString m_productId;
    QString m_version;
    UpdateService m_service;
};

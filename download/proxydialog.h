// Asks the user how to reach the Internet (Internet Explorer settings, or another
// proxy), or, in credentials mode, for the user name and password that a proxy or a
// web server asks for.
#pragma once

#include "download/proxyhandler.h"

#include <QDialog>
#include <QString>

class QAuthenticator;
class QDialogButtonBox;
class QFrame;
class QLabel;
class QLineEdit;
class QNetworkProxy;
class QRadioButton;

namespace QtDownloader {

class ProxyDialog : public QDialog
{
    Q_OBJECT

public:
    // Flags 0: a dialog with a title bar, a system menu and a close button only.
    explicit ProxyDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Switches to credentials mode: host and port fixed, only user name and password
    // can be typed; the realm is shown when the server sent one.
    void SetCredentialsInfo(const QString &host, int port, const QString &realm);

    // Answers a web server's credentials request; Cancel leaves the authenticator
    // as it was, so the request fails with an authentication error.
    static void AskCredentials(QWidget *parent, const QString &host, quint16 port,
                               QAuthenticator *authenticator);
    // Answers a proxy's credentials request. Accepted credentials are also stored in
    // the handler's entries for that proxy, so that later requests carry them.
    static void AskProxyCredentials(QWidget *parent, const ProxyHandlerPtr &handler,
                                    const QNetworkProxy &proxy, QAuthenticator *authenticator);

    ProxyHandler::eProxyType SelectedProxy() const { return m_selectedType; }
    QString ProxyHost() const { return m_host; }
    int ProxyPort() const { return m_port; }
    QString Username() const { return m_user; }
    QString Password() const { return m_password; }

public slots:
    void SetInfoText(const QString &text);
    void SetSelectedProxy(QtDownloader::ProxyHandler::eProxyType proxy);
    void SetProxyHost(const QString &proxy);
    void SetProxyPort(int port);
    void SetUsername(const QString &user);
    void SetPassword(const QString &password);

private slots:
    void SelectSystemProxy(bool selected);
    void SelectNoProxy(bool selected);
    void SelectOtherProxy(bool selected);
    void OnSetSelectedProxy(QtDownloader::ProxyHandler::eProxyType proxy);
    void OnSetProxyHost(const QString &proxy);
    void OnSetProxyPort(const QString &port);
    void OnSetUsername(const QString &user);
    void OnSetPassword(const QString &password);

private:
    QLabel *m_infoLabel = nullptr;
    QLabel *m_realmLabel = nullptr;
    QRadioButton *m_systemProxyButton = nullptr;
    QRadioButton *m_noProxyButton = nullptr;
    QRadioButton *m_otherProxyButton = nullptr;
    QFrame *m_otherProxyFrame = nullptr;
    QLineEdit *m_hostEdit = nullptr;
    QLineEdit *m_portEdit = nullptr;
    QFrame *m_credentialsFrame = nullptr;
    QLineEdit *m_userEdit = nullptr;
    QLineEdit *m_passwordEdit = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;

    QString m_host;
    QString m_user;
    QString m_password;
    ProxyHandler::eProxyType m_selectedType = 0;
    int m_port = 0;
};

} // namespace QtDownloader

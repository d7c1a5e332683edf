/*
 * Builds a proxy choice dialog whose widgets never hold the answer themselves. Each radio button
 * and the host, port, user and password edits feed a private slot that copies the value into a
 * member, and the getters read those members. The public setters write into the widgets, and the
 * edits' textChanged then carries the value on to the members. SetCredentialsInfo turns the same
 * form into a user-name and password prompt. The two static Ask functions run it modally and copy
 * the result into a QAuthenticator only when it is accepted.
 */
#include "download/proxydialog.h"

#include <QAuthenticator>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace QtDownloader {

namespace {

// Any non-zero flags pass through as given; only the default of zero gets the fixed dialog set.
Qt::WindowFlags dialogFlags(Qt::WindowFlags flags)
{
    if (flags != Qt::WindowFlags())
        return flags;
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
}

// Names each edit after its role, so "Host" becomes "ProxyDialog::LineEdit::Host".
QLineEdit *makeEdit(QWidget *parent, const char *role)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("ProxyDialog::LineEdit::") + QLatin1String(role));
    return edit;
}

} // namespace

ProxyDialog::ProxyDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, dialogFlags(flags))
{
    setMinimumSize(200, 100);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(5);
    layout->setContentsMargins(9, 9, 9, 9);

    // Both labels start hidden; SetInfoText and SetCredentialsInfo show them only with non-empty
    // text.
    m_infoLabel = new QLabel(this);
    m_infoLabel->setObjectName(QStringLiteral("proxylabel"));
    m_infoLabel->setWordWrap(true);
    m_infoLabel->hide();
    layout->addWidget(m_infoLabel);

    m_realmLabel = new QLabel(this);
    m_realmLabel->setObjectName(QStringLiteral("realmlabel"));
    m_realmLabel->setWordWrap(true);
    m_realmLabel->hide();
    layout->addWidget(m_realmLabel);

    m_systemProxyButton = new QRadioButton(tr("Use Internet Explorer settings"), this);
    m_systemProxyButton->setObjectName(QStringLiteral("ProxyDialog::RadioButton::SystemProxy"));
    // Hidden, yet still one of the exclusive buttons, so SetSelectedProxy(NoProxy) can check it
    // and record type 4.
    m_noProxyButton = new QRadioButton(tr("No proxy"), this);
    m_noProxyButton->setObjectName(QStringLiteral("ProxyDialog::RadioButton::NoProxy"));
    m_noProxyButton->hide();
    m_otherProxyButton = new QRadioButton(tr("Use other proxy:"), this);
    m_otherProxyButton->setObjectName(QStringLiteral("ProxyDialog::RadioButton::OtherProxy"));
    layout->addWidget(m_systemProxyButton);
    layout->addWidget(m_noProxyButton);
    layout->addWidget(m_otherProxyButton);
    // toggled fires on unchecking as well as checking; the slots act only on true, so
    // m_selectedType follows the button that ends up checked.
    connect(m_systemProxyButton, &QRadioButton::toggled, this, &ProxyDialog::SelectSystemProxy);
    connect(m_noProxyButton, &QRadioButton::toggled, this, &ProxyDialog::SelectNoProxy);
    connect(m_otherProxyButton, &QRadioButton::toggled, this, &ProxyDialog::SelectOtherProxy);

    layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    m_otherProxyFrame = new QFrame(this);
    m_otherProxyFrame->setObjectName(QStringLiteral("otherproxyframe"));
    m_otherProxyFrame->setFrameShape(QFrame::NoFrame);
    // The host, port and credentials fields stay disabled until the other-proxy button is checked;
    // the connection below tracks that button both ways.
    m_otherProxyFrame->setEnabled(false);
    connect(m_otherProxyButton, &QRadioButton::toggled, m_otherProxyFrame, &QFrame::setEnabled);
    layout->addWidget(m_otherProxyFrame);

    auto *proxyGrid = new QGridLayout(m_otherProxyFrame);
    proxyGrid->setSpacing(5);
    proxyGrid->setContentsMargins(0, 0, 0, 0);
    m_hostEdit = makeEdit(m_otherProxyFrame, "Host");
    auto *hostLabel = new QLabel(tr("Host:"), m_otherProxyFrame);
    hostLabel->setBuddy(m_hostEdit);
    auto *colonLabel = new QLabel(QStringLiteral(":"), m_otherProxyFrame);
    QFont bold = colonLabel->font();
    bold.setBold(true);
    colonLabel->setFont(bold);
    colonLabel->setAlignment(Qt::AlignCenter);
    m_portEdit = makeEdit(m_otherProxyFrame, "Port");
    m_portEdit->setMaximumWidth(50);
    // Set before the textChanged connections below are made, so this text does not reach m_port,
    // which keeps its initial 0.
    m_portEdit->setValidator(new QIntValidator(0, 65535, m_portEdit));
    m_portEdit->setText(QStringLiteral("0"));
    proxyGrid->addWidget(hostLabel, 0, 0);
    proxyGrid->addWidget(m_hostEdit, 0, 1);
    proxyGrid->addWidget(colonLabel, 0, 2);
    proxyGrid->addWidget(m_portEdit, 0, 3);
    // textChanged fires for setText as well as for typing, so SetProxyHost and SetProxyPort also
    // update m_host and m_port.
    connect(m_hostEdit, &QLineEdit::textChanged, this, &ProxyDialog::OnSetProxyHost);
    connect(m_portEdit, &QLineEdit::textChanged, this, &ProxyDialog::OnSetProxyPort);

    // A child of the other-proxy frame, so it is enabled and disabled along with it.
    m_credentialsFrame = new QFrame(m_otherProxyFrame);
    m_credentialsFrame->setObjectName(QStringLiteral("ProxyDialog::Frame::Credentials"));
    m_credentialsFrame->setFrameShape(QFrame::NoFrame);
    proxyGrid->addWidget(m_credentialsFrame, 1, 0, 1, 4);
    auto *credentialsGrid = new QGridLayout(m_credentialsFrame);
    credentialsGrid->setSpacing(5);
    credentialsGrid->setContentsMargins(0, 0, 0, 0);
    m_userEdit = makeEdit(m_credentialsFrame, "UserName");
    auto *userLabel = new QLabel(tr("User name:"), m_credentialsFrame);
    userLabel->setBuddy(m_userEdit);
    m_passwordEdit = makeEdit(m_credentialsFrame, "Password");
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    auto *passwordLabel = new QLabel(tr("Password:"), m_credentialsFrame);
    passwordLabel->setBuddy(m_passwordEdit);
    credentialsGrid->addWidget(userLabel, 0, 0);
    credentialsGrid->addWidget(m_userEdit, 0, 1);
    credentialsGrid->addWidget(passwordLabel, 1, 0);
    credentialsGrid->addWidget(m_passwordEdit, 1, 1);
    connect(m_userEdit, &QLineEdit::textChanged, this, &ProxyDialog::OnSetUsername);
    connect(m_passwordEdit, &QLineEdit::textChanged, this, &ProxyDialog::OnSetPassword);

    layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttonBox->setObjectName(QStringLiteral("proxybuttonbox"));
    m_buttonBox->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ProxyDialog::Button::OK"));
    m_buttonBox->button(QDialogButtonBox::Cancel)
        ->setObjectName(QStringLiteral("ProxyDialog::Button::Cancel"));
    // accept and reject end exec with Accepted or Rejected, which the Ask functions test.
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(m_buttonBox);
}

void ProxyDialog::SetInfoText(const QString &text)
{
    m_infoLabel->setText(text);
    m_infoLabel->setVisible(!text.isEmpty());
}

void ProxyDialog::SetSelectedProxy(ProxyHandler::eProxyType proxy)
{
    // A known type checks its button, and that button's toggled slot stores the type.
    switch (proxy) {
    case ProxyHandler::WindowsSettings:
        m_systemProxyButton->setChecked(true);
        break;
    case ProxyHandler::StoredProxy:
        m_otherProxyButton->setChecked(true);
        break;
    case ProxyHandler::NoProxy:
        m_noProxyButton->setChecked(true);
        break;
    default: {
        // Exclusive buttons cannot all be unchecked while they are exclusive.
        QRadioButton *const buttons[] = {m_systemProxyButton, m_noProxyButton, m_otherProxyButton};
        for (QRadioButton *button : buttons) {
            button->setAutoExclusive(false);
            button->setChecked(false);
            button->setAutoExclusive(true);
        }
        // Unchecking only fires toggled(false), which the Select slots ignore, so the value is
        // stored directly; for example 5 leaves no button checked and SelectedProxy returns 5.
        OnSetSelectedProxy(proxy);
        break;
    }
    }
}

void ProxyDialog::SetProxyHost(const QString &proxy)
{
    m_hostEdit->setText(proxy);
}

void ProxyDialog::SetProxyPort(int port)
{
    // The decimal text goes through textChanged into m_port.
    m_portEdit->setText(QString::number(port));
}

void ProxyDialog::SetUsername(const QString &user)
{
    m_userEdit->setText(user);
}

void ProxyDialog::SetPassword(const QString &password)
{
    m_passwordEdit->setText(password);
}

void ProxyDialog::SelectSystemProxy(bool selected)
{
    if (selected)
        OnSetSelectedProxy(ProxyHandler::WindowsSettings);
}

void ProxyDialog::SelectNoProxy(bool selected)
{
    if (selected)
        OnSetSelectedProxy(ProxyHandler::NoProxy);
}

void ProxyDialog::SelectOtherProxy(bool selected)
{
    if (selected)
        OnSetSelectedProxy(ProxyHandler::StoredProxy);
}

void ProxyDialog::OnSetSelectedProxy(ProxyHandler::eProxyType proxy)
{
    m_selectedType = proxy;
}

void ProxyDialog::OnSetProxyHost(const QString &proxy)
{
    m_host = proxy;
}

void ProxyDialog::OnSetProxyPort(const QString &port)
{
    // Base 10 with no success flag: an empty or non-numeric text, such as after clearing the
    // field, gives 0.
    m_port = port.toInt(nullptr, 10);
}

void ProxyDialog::OnSetUsername(const QString &user)
{
    m_user = user;
}

void ProxyDialog::OnSetPassword(const QString &password)
{
    m_password = password;
}

void ProxyDialog::SetCredentialsInfo(const QString &host, int port, const QString &realm)
{
    SetProxyHost(host);
    SetProxyPort(port);
    // All three buttons are hidden and host and port locked. The frame is enabled directly because
    // no button toggles it in this mode, which leaves only the user name and password editable.
    m_systemProxyButton->hide();
    m_noProxyButton->hide();
    m_otherProxyButton->hide();
    m_hostEdit->setEnabled(false);
    m_portEdit->setEnabled(false);
    m_otherProxyFrame->setEnabled(true);

    // Text or a title set by the caller before this call is kept; the defaults fill only empty
    // ones.
    if (m_infoLabel->text().isEmpty())
        SetInfoText(tr("Type your user name and password."));
    if (windowTitle().isEmpty())
        setWindowTitle(tr("Authentication Required"));
    m_realmLabel->setText(realm);
    m_realmLabel->setVisible(!realm.isEmpty());
}

void ProxyDialog::AskCredentials(QWidget *parent, const QString &host, quint16 port,
                                 QAuthenticator *authenticator)
{
    // Prefilled from the authenticator, so a repeated request shows the values that were tried.
    ProxyDialog dialog(parent);
    dialog.SetCredentialsInfo(host, port, authenticator->realm());
    dialog.SetUsername(authenticator->user());
    dialog.SetPassword(authenticator->password());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Copies the members, which the edits' textChanged kept up to date.
    authenticator->setUser(dialog.Username());
    authenticator->setPassword(dialog.Password());
}

void ProxyDialog::AskProxyCredentials(QWidget *parent, const ProxyHandlerPtr &handler,
                                      const QNetworkProxy &proxy, QAuthenticator *authenticator)
{
    // The authenticator's user and password come first; when its user is empty both fall back to
    // those stored on the proxy, never a mix of the two sources.
    QString user = authenticator->user();
    QString password = authenticator->password();
    if (user.isEmpty()) {
        user = proxy.user();
        password = proxy.password();
    }

    ProxyDialog dialog(parent);
    dialog.SetCredentialsInfo(proxy.hostName(), proxy.port(), authenticator->realm());
    dialog.SetUsername(user);
    dialog.SetPassword(password);
    if (dialog.exec() != QDialog::Accepted)
        return;
    user = dialog.Username();
    password = dialog.Password();
    // A null handler is allowed: the credentials then reach only this authenticator.
    if (handler)
        handler->SetCredentials(proxy.hostName(), proxy.port(), user, password);
    authenticator->setUser(user);
    authenticator->setPassword(password);
}

} // namespace QtDownloader

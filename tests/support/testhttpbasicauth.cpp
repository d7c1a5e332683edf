/*
 * Checks Basic credentials and builds the challenge for one realm, user and password; a
 * default-constructed object requires nothing.
 */
#include "tests/support/testhttpbasicauth.h"

TestHttpBasicAuth::TestHttpBasicAuth(const QString &realm, const QString &user, const QString &password)
    : m_required(true)
    , m_realm(realm)
    , m_user(user)
    , m_password(password)
{
}

bool TestHttpBasicAuth::accepts(const QByteArray &authorization) const
{
    const QByteArray value = authorization.trimmed();
    const int space = value.indexOf(' ');
    if (space < 0 || value.left(space).compare("Basic", Qt::CaseInsensitive) != 0)
        return false;
    const QByteArray expected = (m_user + QLatin1Char(':') + m_password).toUtf8();
    // Strict decoding rejects malformed Base64 instead of comparing a partial result; the decoded
    // bytes must equal user:password in UTF-8 exactly.
    const auto decoded = QByteArray::fromBase64Encoding(value.mid(space + 1).trimmed(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    return decoded && *decoded == expected;
}

QByteArray TestHttpBasicAuth::challenge() const
{
    QByteArray realm = m_realm.toUtf8();
    // Backslashes are escaped first, so the backslashes added before quotes are not doubled.
    realm.replace('\\', "\\\\").replace('"', "\\\"");
    return "Basic realm=\"" + realm + '"';
}

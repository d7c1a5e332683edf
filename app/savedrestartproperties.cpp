/*
 * Saves and restores the run's properties across a restart in the current user's registry
 * settings, sealing secret-named values with the Windows data protection API. save() copies the
 * name/value list, replaces each non-empty secret value by its sealed form, and writes the list
 * only if every seal succeeded. mergeInto() reads the list back, opens sealed values and inserts
 * the pairs into the property map. remove() drops the group after the resumed run has applied it.
 */
#include "app/savedrestartproperties.h"

#include "common/logtext.h"
#include "common/propertymask.h"
#include "platform/dataprotection.h"

#include <QByteArray>
#include <QDebug>

#include <algorithm>
#include <memory>

namespace {
const QString SettingsPath = QStringLiteral("HKEY_CURRENT_USER\\Software\\Quorvane");
const QString ListKey = QStringLiteral("InstallerTemp/RunOnceArguments");
const QString GroupKey = QStringLiteral("InstallerTemp");
const QString ProtectedPrefix = QStringLiteral("@Protected(");
const QChar ProtectedSuffix = QLatin1Char(')');

// CryptProtectData and CryptUnprotectData return their output in LocalAlloc memory, which must be
// released with LocalFree.
struct LocalFreeDeleter
{
    void operator()(void *block) const { LocalFree(block); }
};
using LocalBlock = std::unique_ptr<BYTE, LocalFreeDeleter>;

// The entropy ties a sealed value to its property: moved to another name it no longer opens.
QByteArray entropyFor(const QString &name)
{
    return QByteArrayLiteral("RunOnceArguments:") + name.toUtf8();
}

// The blob points into bytes without copying, so bytes must stay alive and unchanged while the
// blob is in use.
DATA_BLOB blobOf(QByteArray &bytes)
{
    return DATA_BLOB{DWORD(bytes.size()), reinterpret_cast<BYTE *>(bytes.data())};
}

// "@Protected(<base64>)" for value; false with the Windows error when it cannot be sealed.
bool protectValue(const QString &name, const QString &value, QString *stored, DWORD *error)
{
    QByteArray plain = value.toUtf8();
    QByteArray entropy = entropyFor(name);
    DATA_BLOB in = blobOf(plain);
    DATA_BLOB entropyBlob = blobOf(entropy);
    DATA_BLOB out{0, nullptr};
    const bool sealed =
        CryptProtectData(&in, nullptr, &entropyBlob, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
    // The plain UTF-8 copy is wiped whether or not the sealing worked.
    plain.fill('\0');
    if (!sealed) {
        *error = GetLastError();
        return false;
    }
    const LocalBlock owner(out.pbData);
    // fromRawData does not copy, so blob is used only while owner still holds the block; owner is
    // declared first and is therefore destroyed last.
    const QByteArray blob = QByteArray::fromRawData(reinterpret_cast<const char *>(out.pbData), int(out.cbData));
    *stored = ProtectedPrefix + QString::fromLatin1(blob.toBase64()) + ProtectedSuffix;
    return true;
}

// The value sealed in stored ("@Protected(...)"); false when it is damaged or not this user's.
bool unprotectValue(const QString &name, const QString &stored, QString *value)
{
    // The prefix is not checked again here; mergeInto calls this only for values that start with
    // it.
    if (!stored.endsWith(ProtectedSuffix))
        return false;
    // The text between "@Protected(" and the final ")"; for example, "@Protected(xyz)" gives
    // "xyz".
    const QString base64 = stored.mid(ProtectedPrefix.size(), stored.size() - ProtectedPrefix.size() - 1);
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    QByteArray blob = decoded.decoded;
    QByteArray entropy = entropyFor(name);
    DATA_BLOB in = blobOf(blob);
    DATA_BLOB entropyBlob = blobOf(entropy);
    DATA_BLOB out{0, nullptr};
    if (!CryptUnprotectData(&in, nullptr, &entropyBlob, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return false;
    const LocalBlock owner(out.pbData);
    *value = QString::fromUtf8(reinterpret_cast<const char *>(out.pbData), int(out.cbData));
    // The opened plain bytes are wiped before owner frees them; the QString made above is a
    // separate copy.
    std::fill_n(out.pbData, out.cbData, BYTE(0));
    return true;
}

} // namespace

SavedRestartProperties::SavedRestartProperties()
    : m_settings(SettingsPath)
{
}

bool SavedRestartProperties::save(const QStringList &namesAndValues)
{
    QStringList stored = namesAndValues;
    // An empty value tells nothing and stays empty, as in the log.
    for (int i = 1; i < stored.size(); i += 2) {
        const QString &name = stored.at(i - 1);
        if (stored.at(i).isEmpty() || !isSecretPropertyName(name))
            continue;
        DWORD error = 0;
        // Reads from the unchanged input and writes into the copy. On the first failure it returns
        // before any write, so the registry keeps its previous list.
        if (!protectValue(name, namesAndValues.at(i), &stored[i], &error)) {
            qWarning().nospace().noquote() << "Cannot protect the value of " << LogText::quoted(name) << " for the resumed run (error "
                                 << error << "); nothing was saved.";
            return false;
        }
    }
    return m_settings.setStringList(ListKey, stored);
}

int SavedRestartProperties::mergeInto(QMap<QString, QString> &propertyMap) const
{
    const QStringList list = m_settings.stringList(ListKey);
    int pairs = 0;
    for (int i = 0; i < list.size(); i += 2) {
        const QString &name = list.at(i);
        // A trailing name with no value becomes an empty value.
        QString value = i + 1 < list.size() ? list.at(i + 1) : QString();
        // Values saved in clear (before secrets were protected) are taken as they are.
        if (isSecretPropertyName(name) && value.startsWith(ProtectedPrefix)) {
            QString opened;
            if (!unprotectValue(name, value, &opened)) {
                qWarning().nospace().noquote() << "Leaving out the saved property " << LogText::quoted(name)
                                     << ": its protected value cannot be read (damaged, or saved by another user).";
                continue;
            }
            value = opened;
        }
        qDebug().noquote() << "FIELD:" << LogText::quoted(name) << ":"
                           << LogText::quoted(maskedPropertyValue(name, value));
        propertyMap.insert(name, value);
        ++pairs;
    }
    // Only inserted pairs are counted; sealed values that could not be opened are not.
    return pairs;
}

bool SavedRestartProperties::remove()
{
    return m_settings.remove(GroupKey);
}

/*
 * Reads a scripted fault for one engine call from the machine facts' "installerFaults" object.
 * find looks for an entry first by package file name and then by product code, and takes the first
 * one that covers the operation. read parses that entry's result, delay and questions.
 * readQuestion turns each question into either a files-in-use question with its processes, or a
 * message question whose messageType joins the INSTALLMESSAGE kind, the MB_* buttons, the icon and
 * the default button. When the matching entry is malformed, find gives an empty script; it does
 * not go on to the product code.
 */
#include "platform/msiengine/msifaultscript.h"
#include "platform/logescape.h"

#include "platform/machinefacts.h"
#include "platform/msi.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

namespace Platform {

namespace {

QString operationName(MsiFaultScript::Operation operation)
{
    switch (operation) {
    case MsiFaultScript::Operation::Install: return QStringLiteral("install");
    case MsiFaultScript::Operation::Patch: return QStringLiteral("patch");
    case MsiFaultScript::Operation::Reinstall: return QStringLiteral("reinstall");
    case MsiFaultScript::Operation::Remove: return QStringLiteral("remove");
    }
    // Reached only for a value outside the four enumerators; covers() then looks for an empty
    // name.
    return QString();
}

std::optional<UINT> messageKind(const QString &type)
{
    // The keys are matched with case. An unknown type gives nullopt, and readQuestion rejects the
    // question.
    static const QHash<QString, UINT> kinds = {
        {QStringLiteral("fatalExit"), INSTALLMESSAGE_FATALEXIT},
        {QStringLiteral("error"), INSTALLMESSAGE_ERROR},
        {QStringLiteral("warning"), INSTALLMESSAGE_WARNING},
        {QStringLiteral("user"), INSTALLMESSAGE_USER},
        {QStringLiteral("outOfDiskSpace"), INSTALLMESSAGE_OUTOFDISKSPACE},
    };
    const auto kind = kinds.constFind(type);
    return kind == kinds.constEnd() ? std::nullopt : std::optional<UINT>(*kind);
}

std::optional<UINT> buttonStyle(const QString &buttons)
{
    static const QHash<QString, UINT> styles = {
        {QStringLiteral("ok"), MB_OK},
        {QStringLiteral("okCancel"), MB_OKCANCEL},
        {QStringLiteral("abortRetryIgnore"), MB_ABORTRETRYIGNORE},
        {QStringLiteral("yesNoCancel"), MB_YESNOCANCEL},
        {QStringLiteral("yesNo"), MB_YESNO},
        {QStringLiteral("retryCancel"), MB_RETRYCANCEL},
        {QStringLiteral("cancelTryContinue"), MB_CANCELTRYCONTINUE},
    };
    const auto style = styles.constFind(buttons);
    return style == styles.constEnd() ? std::nullopt : std::optional<UINT>(*style);
}

std::optional<UINT> iconStyle(const QString &icon)
{
    // The empty key maps to 0, so a question with no "icon" has no icon style.
    static const QHash<QString, UINT> styles = {
        {QString(), 0},
        {QStringLiteral("none"), 0},
        {QStringLiteral("error"), MB_ICONERROR},
        {QStringLiteral("question"), MB_ICONQUESTION},
        {QStringLiteral("warning"), MB_ICONWARNING},
        {QStringLiteral("information"), MB_ICONINFORMATION},
    };
    const auto style = styles.constFind(icon);
    return style == styles.constEnd() ? std::nullopt : std::optional<UINT>(*style);
}

bool readQuestion(const QJsonObject &object, MsiFaultQuestion *question, QString *error)
{
    const QString type = object.value(QStringLiteral("type")).toString();
    question->text = object.value(QStringLiteral("text")).toString();
    // A missing or negative repeat becomes 0.
    question->repeat = qMax(0, object.value(QStringLiteral("repeat")).toInt());

    if (type == QLatin1String("filesInUse") || type == QLatin1String("rmFilesInUse")) {
        question->kind = type == QLatin1String("filesInUse") ? MsiFaultQuestion::Kind::FilesInUse
                                                               : MsiFaultQuestion::Kind::RmFilesInUse;
        const QJsonArray processes = object.value(QStringLiteral("processes")).toArray();
        for (const QJsonValue &value : processes) {
            const QJsonObject process = value.toObject();
            MsiFaultQuestion::Process entry;
            entry.id = process.value(QStringLiteral("id")).toInt();
            entry.name = process.value(QStringLiteral("name")).toString();
            entry.title = process.value(QStringLiteral("title")).toString();
            // A process without a name rejects the whole question. A missing id reads as 0.
            if (entry.name.isEmpty()) {
                *error = QStringLiteral("a process of a %1 question has no name").arg(type);
                return false;
            }
            question->processes.append(entry);
        }
        // A missing, empty or non-array "processes" is an error.
        if (question->processes.isEmpty()) {
            *error = QStringLiteral("a %1 question lists no processes").arg(type);
            return false;
        }
        return true;
    }

    const std::optional<UINT> kind = messageKind(type);
    // An absent or non-string "buttons" reads as "ok".
    const std::optional<UINT> buttons = buttonStyle(object.value(QStringLiteral("buttons")).toString(QStringLiteral("ok")));
    const std::optional<UINT> icon = iconStyle(object.value(QStringLiteral("icon")).toString());
    // The range 1..3 matches the three MB_DEFBUTTON styles built below.
    const int defaultButton = object.value(QStringLiteral("defaultButton")).toInt(1);
    if (!kind || !buttons || !icon || defaultButton < 1 || defaultButton > 3) {
        *error = QStringLiteral("the question of type \"%1\" has an unknown type, buttons, icon or default button").arg(type);
        return false;
    }
    question->kind = MsiFaultQuestion::Kind::Message;
    // (defaultButton - 1) * MB_DEFBUTTON2 gives 0, MB_DEFBUTTON2 or MB_DEFBUTTON3. For example,
    // type "error", buttons "yesNo", icon "question" and defaultButton 2 give INSTALLMESSAGE_ERROR
    // | MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2.
    question->messageType = *kind | *buttons | *icon | UINT(defaultButton - 1) * MB_DEFBUTTON2;
    return true;
}

QJsonObject entryFor(const QJsonObject &faults, const QString &key)
{
    // A call with no file name or no product code never matches, not even an entry whose key is
    // empty.
    if (key.isEmpty())
        return QJsonObject();
    // When keys differ only in case, the first one in the object's iteration order wins.
    for (auto it = faults.constBegin(); it != faults.constEnd(); ++it) {
        if (it.key().compare(key, Qt::CaseInsensitive) == 0)
            return it.value().toObject();
    }
    return QJsonObject();
}

bool covers(const QJsonObject &entry, MsiFaultScript::Operation operation)
{
    const QJsonValue operations = entry.value(QStringLiteral("operations"));
    // A non-array "operations" reads as an empty array, so the entry then covers no operation.
    if (operations.isUndefined())
        return true;
    return operations.toArray().contains(operationName(operation));
}

} // namespace

MsiFaultScript MsiFaultScript::find(Operation operation, const QString &packageFileName, const QString &productCode)
{
    const QJsonObject faults = MachineFacts::value(QStringLiteral("installerFaults")).toObject();
    // The package file name comes first. An entry that does not cover the operation lets the
    // product code's entry be tried.
    for (const QString &key : {packageFileName, productCode}) {
        const QJsonObject entry = entryFor(faults, key);
        if (entry.isEmpty() || !covers(entry, operation))
            continue;
        MsiFaultScript script;
        QString error;
        // A malformed entry ends the search here, so the call runs with no faults at all.
        if (!script.read(entry, &error)) {
            qWarning("Windows Installer stand-in: the installerFaults entry \"%s\" is ignored: %s",
                     qPrintable(LogEscape::escaped(key)), qPrintable(LogEscape::escaped(error)));
            return MsiFaultScript();
        }
        return script;
    }
    return MsiFaultScript();
}

bool MsiFaultScript::read(const QJsonObject &entry, QString *error)
{
    const QJsonValue result = entry.value(QStringLiteral("result"));
    if (!result.isUndefined()) {
        // A non-numeric or negative "result" is rejected.
        if (!result.isDouble() || result.toInt(-1) < 0) {
            *error = QStringLiteral("\"result\" is not a result code");
            return false;
        }
        // With no "result", m_result stays empty and the call keeps the result it would have had.
        m_result = UINT(result.toInt());
    }
    // A missing or negative delay is 0.
    m_delayMs = qMax(0, entry.value(QStringLiteral("delayMs")).toInt());
    const QJsonArray questions = entry.value(QStringLiteral("questions")).toArray();
    for (const QJsonValue &value : questions) {
        MsiFaultQuestion question;
        // One bad question rejects the whole entry; readQuestion has already written the reason.
        if (!readQuestion(value.toObject(), &question, error))
            return false;
        m_questions.append(question);
    }
    return true;
}

} // namespace Platform

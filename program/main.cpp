// The program's whole life: prepare the process, gather the run's settings, run one mode.
#include "app/adminfile.h"
#include "app/commandline.h"
#include "app/consoleoutput.h"
#include "app/errorcontroller.h"
#include "app/corrimand.h"
#include "app/customerexperience.h"
#include "app/languagetable.h"
#include "app/payloadcleanup.h"
#include "app/savedrestartproperties.h"
#include "app/sessionlog.h"
#include "app/singleinstance.h"
#include "app/startupstate.h"
#include "app/uilanguage.h"
#include "program/wizardassembly.h"
#include "app/wrapperfolder.h"
#include "common/exitcodes.h"
#include "common/logtext.h"
#include "common/preferences.h"
#include "common/versionresource.h"
#include "install/payloadlogline.h"
#include "install/selfextract.h"
#include "platform/processsignals.h"
#include "platform/securefile.h"
#include "platform/terminationwatch.h"
#include "platform/testcertificateauthority.h"
#include "platform/temporaryfolder.h"
#include "platform/winbase.h"
#include "platform/windowspath.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QThreadPool>
#include <QTimer>

#include <openssl/crypto.h>

namespace {

// Batch and unattended runs must work on a server without a display. True when there is
// none and the program chose the offscreen platform itself; a platform named by the caller
// (tests, screenshots) is taken as it is.
bool chooseOffscreenWithoutDisplay()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return false;
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return false;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}

// A window nobody can see would wait for ever for an answer: a run whose UI level shows one
// needs a display. Refused before anything is extracted, installed or cleared.
bool hasDisplayFor(const CStartupState &state, bool noDisplay)
{
    if (!noDisplay || state.listMode || state.extractMode || UiLevel::base(state.uiLevel) == UiLevel::None)
        return true;
    // Named as the administrator gave it, so that it is clear which switch to change.
    QString origin = QStringLiteral("no /q switch was given");
    if (state.uiLevelFromAdminFile)
        origin = QStringLiteral("adminFile.xml beside the program asks for /qb");
    else if (!state.uiSwitch.isEmpty())
        origin = QStringLiteral("%1 was given").arg(LogText::escaped(state.uiSwitch));
    const QString message = QStringLiteral("There is no display for the installer's window (%1). Start it where a "
                                           "display is available, or without a window: /qn.")
                                .arg(origin);
    qCritical().noquote() << message;
    ConsoleOutput::printError(message);
    return false;
}

// The window icon, read as the PNG it is by the built-in reader: a reader left to guess
// loads every image format plug-in (and the libraries they bring) to ask each whether it
// can read the file, and every run, the batch modes too, would wait for that.
QIcon windowIcon()
{
    QImageReader reader(QStringLiteral(":/res/main.png"), "png");
    reader.setAutoDetectImageFormat(false);
    return QIcon(QPixmap::fromImage(reader.read()));
}

// Releases the preference stores when main returns, whichever way it returns.
struct PreferencesGuard
{
    PreferencesGuard() { Preference::InstallDefaultPreferences(); }
    ~PreferencesGuard() { Preference::ReleasePreferences(); }
};

QString defaultPayloadFolder(const QString &productVersionTag)
{
    const QString path = WrapperFolder::path(productVersionTag);
    // Without a temporary folder the name would start at the file-system root.
    if (path.isEmpty()) {
        qCritical() << "There is no temporary folder to hold the payload.";
        return QString();
    }
    const QString folder = QDir(path).absolutePath();
    qDebug().noquote() << "Temp path: " + LogText::escaped(folder);
    return folder;
}

// The default payload folder lies in the temporary folder, which other local users may
// share: it and its parent are made private to this user, and a folder of someone else's
// (or a link planted at its place) is never used. When the fixed name is taken by
// something that is not ours, or by another instance of the program that still installs
// from it (`taken`), the payload goes to a new private folder of a name nobody can take in
// advance, and the log says where; `folder` is then that folder.
bool prepareDefaultPayloadFolder(QString &folder, bool taken = false)
{
    QString error;
    const QString temp = Platform::TemporaryFolder::path();
    if (folder.isEmpty() || temp.isEmpty()) {
        error = QStringLiteral("there is no temporary folder.");
    } else {
        if (taken) {
            error = QStringLiteral("another instance of the installer may still install from it.");
        } else {
            const QString relative = QDir(temp).relativeFilePath(folder);
            if (Platform::SecureFile::makeFolders(temp, relative, Platform::SecureFile::FolderAccess::Private, &error))
                return true;
        }
        qWarning().noquote() << QStringLiteral("Cannot use the payload folder \"%1\": %2")
                                    .arg(LogText::escaped(QDir::toNativeSeparators(folder)), LogText::escaped(error));
        QString fresh;
        const QString leaf = QFileInfo(folder).fileName();
        if (Platform::SecureFile::makeUniqueFolder(temp, QStringLiteral("ZeltoCorrimand_"), &fresh, &error)
            && Platform::SecureFile::makeFolders(fresh, leaf, Platform::SecureFile::FolderAccess::Private, &error)) {
            folder = QDir(fresh).filePath(leaf);
            qWarning().noquote() << QStringLiteral("Using the private payload folder \"%1\" instead.")
                                        .arg(LogText::escaped(QDir::toNativeSeparators(folder)));
            qDebug().noquote() << "Temp path: " + LogText::escaped(folder);
            return true;
        }
    }
    qCritical().noquote() << QStringLiteral("Cannot use the payload folder \"%1\": %2")
                                 .arg(LogText::escaped(QDir::toNativeSeparators(folder)), LogText::escaped(error));
    return false;
}

// The admin file: one named by "--adminfile" must read, one beside the program may.
bool applyAdminFile(CStartupState &state)
{
    if (!state.adminFilePath.isEmpty())
        return loadAdminFile(state.adminFilePath, state.propertyMap);

    const QString besideProgram = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("adminFile.xml"));
    if (QFileInfo(besideProgram).isFile()) {
        qDebug().noquote() << "Reading Admin File:" << LogText::escaped(besideProgram);
        if (loadAdminFile(besideProgram, state.propertyMap)) {
            state.uiLevel = UiLevel::Basic;
            state.uiLevelFromAdminFile = true;
        }
    }
    return true;
}

// "--outdir" and TARGETDIR may name a Windows folder ("C:\\Temp\\X"): it lives on the
// drive. A folder that has no place on this machine (another drive, a network path, an
// empty text) is refused: taken as it stands it would become a folder literally named
// "D:\\X" in the current directory, or the current directory itself.
bool mapPayloadFolder(CStartupState &state)
{
    const QString localFolder = Platform::WindowsPath::toLocal(state.payloadFolder);
    if (localFolder.isEmpty()) {
        qCritical().noquote() << QStringLiteral("Invalid command line: the payload folder \"%1\" is not on this machine.")
                                     .arg(LogText::escaped(state.payloadFolder));
        return false;
    }
    state.payloadFolder = localFolder;
    return true;
}

int finish(int exitCode)
{
    ExitCode::log(exitCode);
    return exitCode;
}

// "--list": the payload table, one line per entry.
int listPayload(const QString &archivePath)
{
    qDebug().noquote() << QStringLiteral("Contents of ") + LogText::escaped(archivePath) + QLatin1Char(':');
    QList<CSelfExtract::FileEntry> entries;
    if (!CSelfExtract::instance()->readFileList(entries))
        return ExitCode::Failure;
    PayloadLogLine logLine;
    for (int index = 0; index < entries.size(); ++index)
        logLine.logListed(index, entries.at(index));
    return ExitCode::Success;
}

// "--extract": every entry, or the entries named by "--file" in their order, stopping at
// the first that fails.
int extractPayload(const CStartupState &state)
{
    CSelfExtract *reader = CSelfExtract::instance();
    const QDir destination(state.payloadFolder);
    if (state.fileNames.isEmpty()) {
        const bool extracted = reader->extractAll(destination);
        qDebug() << reader->getFileList();
        return extracted ? ExitCode::Success : ExitCode::Failure;
    }
    for (const QString &name : state.fileNames) {
        if (!reader->extractFileByName(name, destination, true))
            return ExitCode::Failure;
    }
    return ExitCode::Success;
}

// A program folder that carries the unpacked packages ("Windows\\Education Bundle\\...")
// installs from there, unless a payload folder was named. A run resumed after a restart names
// the folder it installed from: when that is the layout beside the program, the resumed run
// is a layout run as well, and the layout is the administrator's to keep.
void applyLayoutMode(CStartupState &state)
{
    const QDir programFolder = QFileInfo(state.archivePath).absoluteDir();
    const QString layoutFolder = programFolder.filePath(QStringLiteral("Windows"));
    if (!QFileInfo(layoutFolder + QStringLiteral("/Education Bundle/EducationBundle.txt")).isFile())
        return;
    if (state.outdirGiven) {
        const QString named = QFileInfo(state.payloadFolder).canonicalFilePath();
        if (!state.resume || named.isEmpty() || named != QFileInfo(layoutFolder).canonicalFilePath())
            return;
        state.outdirGiven = false;
    }
    state.layoutMode = true;
    state.payloadFolder = layoutFolder;
}

// The payload table and where its entries went.
PayloadRun payloadRun(const CStartupState &state, const QString &extractionFolder)
{
    PayloadRun run;
    // The table is read afresh from the file: the process's reader drops the entries it
    // extracted one by one (the suite's version file), which must go as well.
    CSelfExtract(state.archivePath).readFileList(run.entries);
    run.payloadFolder = state.payloadFolder;
    run.extractionFolder = extractionFolder;
    run.layoutMode = state.layoutMode;
    return run;
}

// The extracted packages go at the end of the run, unless the installation goes on after a
// restart or a broken download keeps them for the next run. A layout's own packages stay,
// and when the payload folder could not be written, the folder the packages went to
// instead is cleaned.
void cleanUpPayload(const CStartupState &state, const CCorrimand &wizard)
{
    if (wizard.isContinueAfterRestart() || wizard.isKeepPayloadFiles())
        return;
    removeRunPayload(payloadRun(state, wizard.getExtractionFolder()), Platform::TemporaryFolder::path(),
                     {state.resume, state.outdirGiven});
}

// The properties saved before a restart serve the run that resumes the installation, and
// go once that run has ended, whichever way it ends. A run killed on the way leaves them,
// so that the RunOnce command, started again, resumes with the same selection. A run that
// saved properties of its own for a further restart keeps those.
class SavedPropertiesRemoval
{
public:
    ~SavedPropertiesRemoval() { removeNow(); }
    void arm() { m_armed = true; }
    void disarm() { m_armed = false; }
    void removeNow()
    {
        if (m_armed)
            SavedRestartProperties().remove();
        m_armed = false;
    }

private:
    bool m_armed = false;
};

// The payload reader lives from here to the end of main, whichever way main ends.
struct PayloadReaderGuard
{
    explicit PayloadReaderGuard(const QString &archivePath) { CSelfExtract::createInstance(archivePath); }
    ~PayloadReaderGuard() { CSelfExtract::destroyInstance(); }
};

} // namespace

int main(int argc, char *argv[])
{
    // A size limit on files is an ordinary write error, never a silent end of the program.
    Platform::ProcessSignals::reportFileSizeLimitAsWriteError();
    const bool noDisplay = chooseOffscreenWithoutDisplay();
    // Before Qt asks for its temporary or runtime folder: one folder for the whole run.
    const QString missingTemporaryFolder = Platform::TemporaryFolder::resolveAtStart();
    QApplication application(argc, argv);

    // Windows must never restart us by itself; OpenSSL must not read a config file.
    RegisterApplicationRestart(u"", RESTART_NO_CRASH | RESTART_NO_HANG | RESTART_NO_PATCH | RESTART_NO_REBOOT);
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);

    // One instance per product version; the log and banner use the dotted version.
    const QString productVersion = QString::fromStdWString(zeltolib::utils::GetProductVersion(std::wstring()).ToString());
    const QString productVersionTag = WrapperFolder::versionTag(productVersion);
    SingleInstance singleInstance(QStringLiteral("Corrimand_") + productVersionTag);
    QApplication::setWindowIcon(windowIcon());
    PreferencesGuard preferences;

    // The session log, opened as early as possible so that everything after it is logged.
    CustomerExperience::setCepProductVersion(productVersion.toStdWString());
    SessionLog sessionLog(productVersion);
    sessionLog.open();
    SessionLog::writeBanner(productVersion);
    // SIGINT and SIGTERM still end the run where it stands (the next run takes back what a
    // package left half done), but the log says so in its last line.
    const Platform::TerminationWatch terminationWatch([](int signal) {
        SessionLog::writeSignalEnding(QString::fromLatin1(Platform::TerminationWatch::signalName(signal)),
                                      Platform::TerminationWatch::exitStatusOf(signal));
    });
    if (!sessionLog.takenFileName().isEmpty())
        qWarning().noquote() << QStringLiteral("The log file name \"%1\" is taken; this run logs to \"%2\".")
                                    .arg(LogText::escaped(sessionLog.takenFileName()), LogText::escaped(sessionLog.fileName()));
    // The single instance was set up before the log opened.
    for (const QString &problem : singleInstance.problems())
        qWarning().noquote() << problem;
    if (!missingTemporaryFolder.isEmpty())
        qWarning().noquote() << QStringLiteral("The temporary folder \"%1\" named by TMPDIR does not exist; using \"%2\" instead.")
                                    .arg(LogText::escaped(missingTemporaryFolder), Platform::TemporaryFolder::systemFolder());

    // Test runs that serve HTTPS with their own CA name it; verification stays on.
    if (!Platform::trustTestCertificateAuthority())
        qWarning() << "CORRIMAND_TEST_CA_FILE names no certificate; only the system's certificate authorities are trusted.";

    // A request for help only prints the switches, whatever else the command line says.
    if (CommandLine::asksForHelp(QCoreApplication::arguments())) {
        qDebug() << "Help requested: the switches are printed, nothing is installed.";
        ConsoleOutput::printOut(CommandLine::helpText(QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
        return finish(ExitCode::Success);
    }

    // A second start only brings the first one to the front. When the first does not
    // answer, this run goes on, but never in the payload folder the first may still use.
    bool anotherInstanceUnanswered = false;
    if (singleInstance.isRunning()) {
        AllowSetForegroundWindow(ASFW_ANY);
        if (singleInstance.sendMessage(QStringLiteral("bump"), 5000)) {
            qDebug() << "Another instance is running, quitting.";
            QCoreApplication::quit();
            return finish(ExitCode::AnotherInstance);
        }
        anotherInstanceUnanswered = true;
        qWarning() << "Another instance is running but did not answer within 5 seconds; this run goes on with a "
                      "payload folder of its own.";
    }

    // Language, start-up state and command line. A command line that cannot be run
    // as given ends the run before anything is read or extracted.
    CStartupState state;
    languageFromSystemLocale(state.language);
    state.archivePath = QCoreApplication::applicationFilePath();
    const QString defaultFolder = defaultPayloadFolder(productVersionTag);
    state.payloadFolder = defaultFolder;
    const bool commandLineComplete = CommandLine::apply(QCoreApplication::arguments(), state);
    for (const QString &argument : qAsConst(state.ignoredArguments))
        ConsoleOutput::printError(CommandLine::ignoredArgumentMessage(argument));
    if (!commandLineComplete)
        return finish(ExitCode::InvalidCommandLine);
    const bool usesDefaultFolder = state.payloadFolder == defaultFolder;
    if (!usesDefaultFolder && !mapPayloadFolder(state))
        return finish(ExitCode::InvalidCommandLine);

    // An admin file named on the command line that cannot be read ends the run.
    if (!applyAdminFile(state))
        return finish(ExitCode::Failure);
    // The UI level is settled (an admin file beside the program may have raised it).
    if (!hasDisplayFor(state, noDisplay))
        return finish(ExitCode::ProductFailed);

    // The properties saved before a restart win over everything else. Listing or
    // extracting the payload leaves them for the run that resumes the installation; this
    // run removes them when it ends.
    SavedRestartProperties().mergeInto(state.propertyMap);
    SavedPropertiesRemoval savedPropertiesRemoval;
    if (!state.listMode && !state.extractMode)
        savedPropertiesRemoval.arm();
    qDebug() << "UI level:" << state.uiLevel;

    // The payload reader, and the batch modes (list, extract) that end with it.
    PayloadReaderGuard payloadReader(state.archivePath);
    if (state.listMode)
        return finish(listPayload(state.archivePath));
    if (state.extractMode) {
        // A folder the payload cannot go to fails the extraction like any entry that fails.
        if (usesDefaultFolder && !prepareDefaultPayloadFolder(state.payloadFolder, anotherInstanceUnanswered))
            return finish(ExitCode::Failure);
        return finish(extractPayload(state));
    }

    // The translation of the chosen language, for the rest of the run.
    UiLanguage uiLanguage(state.language);
    // Packages laid out beside the program; otherwise the payload goes to the default
    // folder, which must be this user's own.
    applyLayoutMode(state);
    if (usesDefaultFolder && !state.layoutMode
        && !prepareDefaultPayloadFolder(state.payloadFolder, anotherInstanceUnanswered))
        return finish(ExitCode::ProductFailed);

    int exitCode = ExitCode::Success;
    {
        // The wizard, brought to the front by a second start, and its pages and products.
        CCorrimand wizard(state.archivePath, QDir(state.payloadFolder), state.language, state.uiLevel, state.resume,
                          true, true);
        singleInstance.setActivationWindow(&wizard, true);
        wizard.setLogBasePath(sessionLog.basePath());
        wizard.setLayoutRun(state.layoutMode);
        // A run that must end at once (a damaged installer found while the products are
        // detected) still takes away what it made in the temporary folder.
        wizard.setEarlyExitCleanup([&state, &savedPropertiesRemoval] {
            removeRunPayload(payloadRun(state, QString()), Platform::TemporaryFolder::path(),
                             {state.resume, state.outdirGiven});
            // The process ends without unwinding main.
            savedPropertiesRemoval.removeNow();
        });
        qDebug().noquote() << "System OS:" << wizard.osName();
        initializeZWQWrapper(&wizard, state.archivePath, state.payloadFolder, state.uiLevel, state.propertyMap,
                             state.dryRun);
        // A report with a fixed message, to try the report path on a working machine.
        if (state.debugErrorReport && wizard.getErrorController())
            wizard.getErrorController()->showDebugReport();

        // The run. It ends when the last window closes, and also when the wizard
        // finishes: a run that never shows a window gets no lastWindowClosed.
        QTimer::singleShot(0, &wizard, &CCorrimand::startInstallWizard);
        QObject::connect(&application, &QApplication::lastWindowClosed, &application, &QCoreApplication::quit);
        QObject::connect(&wizard, &QDialog::finished, &application, &QCoreApplication::quit, Qt::QueuedConnection);
        application.exec();

        // The extracted payload goes, then whatever still runs in the thread pool is waited for.
        cleanUpPayload(state, wizard);
        QThreadPool::globalInstance()->waitForDone();
        exitCode = wizard.getExitCode();
        singleInstance.setActivationWindow(nullptr, false);
        // Saved anew for the run after the coming restart: those stay.
        if (wizard.isContinueAfterRestart() && !wizard.isDryRun())
            savedPropertiesRemoval.disarm();
    }

    // The wizard has gone; the payload reader goes when main returns.
    finish(exitCode);
    SessionLog::writeFooter();
    return exitCode;
}

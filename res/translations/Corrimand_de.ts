<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CBaseProduct</name>
    <message>
        <source>The installation didn&apos;t succeed (exit code %1). Start the installation again.</source>
        <translation>Die Installation war nicht erfolgreich (Exitcode %1). Starten Sie die Installation erneut.</translation>
    </message>
</context>
<context>
    <name>CCorrimand</name>
    <message>
        <source>QT_LAYOUT_DIRECTION</source>
        <translation>LTR</translation>
    </message>
    <message>
        <source>The system needs to be restarted in order to continue with the installation. Do you want to restart now?</source>
        <translation>Das System muss neu gestartet werden, damit die Installation fortgesetzt werden kann. Möchten Sie jetzt neu starten?</translation>
    </message>
    <message>
        <source>Your changes will take effect after you restart your computer. Do you want to restart now?</source>
        <translation>Ihre Änderungen werden wirksam, nachdem Sie den Computer neu gestartet haben. Möchten Sie jetzt neu starten?</translation>
    </message>
    <message>
        <source>You&apos;re not able to cancel the installation at this time.</source>
        <translation>Die Installation kann zurzeit nicht abgebrochen werden.</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the installation?</source>
        <translation>Möchten Sie die Installation wirklich abbrechen?</translation>
    </message>
    <message>
        <source>The installation wizard has detected pending system changes that require your system to restart. Restart your system, and then run this installation.</source>
        <translation>Der Installations-Assistent hat ausstehende Systemänderungen erkannt, die einen Neustart des Systems erfordern. Starten Sie das System neu und führen Sie diese Installation dann aus.</translation>
    </message>
    <message>
        <source>This installer requires Administrator rights. Log on as an Administrator and run this installer again.</source>
        <translation>Dieses Installationsprogramm erfordert Administratorrechte. Melden Sie sich als Administrator an und führen Sie das Installationsprogramm erneut aus.</translation>
    </message>
    <message>
        <source>The Installation Wizard has detected that Windows Update is busy and may affect the installation. Restart the Installation Wizard after Windows Update is complete.</source>
        <translation>Der Installations-Assistent hat festgestellt, dass Windows Update aktiv ist und die Installation beeinträchtigen kann. Starten Sie den Installations-Assistenten erneut, wenn Windows Update abgeschlossen ist.</translation>
    </message>
    <message>
        <source>The computer must be restarted before the installation wizard can continue. Please restart the computer and then run the installation again.</source>
        <translation>Der Computer muss neu gestartet werden, bevor der Installations-Assistent fortfahren kann. Starten Sie den Computer neu und führen Sie die Installation dann erneut aus.</translation>
    </message>
    <message>
        <source>Error reports contain information about the state of Zelto software at the moment of the error and general details about the operating system and computer hardware.</source>
        <translation>Fehlerberichte enthalten Informationen über den Zustand der Zelto-Software zum Zeitpunkt des Fehlers sowie allgemeine Angaben zum Betriebssystem und zur Hardware des Computers.</translation>
    </message>
    <message>
        <source>Zelto does not seek to collect personally identifiable information. An error report may contain data from open files or small areas of memory. Zelto processes and stores this data in accordance with its &lt;a href=&quot;%1&quot;&gt;privacy policy&lt;/a&gt; and does not use it for marketing.</source>
        <translation>Zelto ist nicht bestrebt, personenbezogene Daten zu erfassen. Ein Fehlerbericht kann Daten aus geöffneten Dateien oder kleinen Speicherbereichen enthalten. Zelto verarbeitet und speichert diese Daten gemäß seiner &lt;a href=&quot;%1&quot;&gt;Datenschutzrichtlinie&lt;/a&gt; und verwendet sie nicht für Marketingzwecke.</translation>
    </message>
    <message>
        <source>All data is sent over a secure connection and is used only for improving our software.</source>
        <translation>Alle Daten werden über eine sichere Verbindung gesendet und nur zur Verbesserung unserer Software verwendet.</translation>
    </message>
    <message>
        <source>Help Zelto improve the software by allowing collection of anonymous usage statistics.</source>
        <translation>Helfen Sie Zelto, die Software zu verbessern, indem Sie das Erfassen anonymer Nutzungsstatistiken erlauben.</translation>
    </message>
    <message>
        <source>The Zelto Customer Experience Program collects anonymous information about your computing environment and how often you use Zelto software and its features, and sends it to Zelto and its analytics providers. You can turn it off at any time.</source>
        <translation>Das Zelto-Programm zur Verbesserung der Benutzerfreundlichkeit erfasst anonyme Informationen über Ihre Computerumgebung und darüber, wie oft Sie Zelto-Software und ihre Funktionen verwenden, und sendet sie an Zelto und seine Analyseanbieter. Sie können es jederzeit deaktivieren.</translation>
    </message>
    <message>
        <source>Zelto Error Reports</source>
        <translation>Zelto-Fehlerberichte</translation>
    </message>
    <message>
        <source>Zelto Customer Experience Program</source>
        <translation>Zelto-Programm zur Verbesserung der Benutzerfreundlichkeit</translation>
    </message>
</context>
<context>
    <name>CDriverCDWrapper</name>
    <message>
        <source>Zelto Korrand</source>
        <translation>Zelto Korrand</translation>
    </message>
    <message>
        <source>Setup has detected a previous version of Tavlo software on your computer. By installing Zelto Korrand you will be removing the older version, do you want to continue?</source>
        <translation>Das Setup hat eine frühere Version der Software Tavlo auf Ihrem Computer gefunden. Wenn Sie Zelto Korrand installieren, wird die ältere Version entfernt. Möchten Sie fortfahren?</translation>
    </message>
    <message>
        <source>Zelto Orvinta software is installed on your computer. If you continue this installation, Zelto Orvinta software and any features that were installed by it will be removed from your computer. Do you want to continue this installation?</source>
        <translation>Auf Ihrem Computer ist die Software Zelto Orvinta installiert. Wenn Sie diese Installation fortsetzen, werden Zelto Orvinta und alle damit installierten Funktionen von Ihrem Computer entfernt. Möchten Sie diese Installation fortsetzen?</translation>
    </message>
    <message>
        <source>There is conflicting software on your system. Uninstall Zelto collaboration meeting software before installing Zelto Plumet.</source>
        <translation>Auf Ihrem System ist Software installiert, die in Konflikt steht. Deinstallieren Sie die Zelto-Software für gemeinsame Besprechungen, bevor Sie Zelto Plumet installieren.</translation>
    </message>
    <message>
        <source>There is conflicting software on your system. Uninstall Trelvast software before installing Zelto Plumet.</source>
        <translation>Auf Ihrem System ist Software installiert, die in Konflikt steht. Deinstallieren Sie die Software Trelvast, bevor Sie Zelto Plumet installieren.</translation>
    </message>
</context>
<context>
    <name>CGalleryWrapper</name>
    <message>
        <source>Zelto Bruvo</source>
        <translation>Zelto Bruvo</translation>
    </message>
</context>
<context>
    <name>CHWRPage</name>
    <message>
        <source>Select Languages</source>
        <translation>Sprachen auswählen</translation>
    </message>
    <message>
        <source>Install handwriting recognition for the selected languages.</source>
        <translation>Handschrifterkennung für die ausgewählten Sprachen installieren.</translation>
    </message>
    <message>
        <source>Available languages</source>
        <translation>Verfügbare Sprachen</translation>
    </message>
    <message>
        <source>Selected languages</source>
        <translation>Ausgewählte Sprachen</translation>
    </message>
    <message>
        <source>&amp;Show native names</source>
        <translation>&amp;Namen in der Landessprache anzeigen</translation>
    </message>
    <message>
        <source>Note: Language names in &lt;b&gt;bold&lt;/b&gt; will be downloaded.</source>
        <translation>Hinweis: Sprachen, deren Namen &lt;b&gt;fett&lt;/b&gt; dargestellt sind, werden heruntergeladen.</translation>
    </message>
    <message>
        <source>Note: Language names in &lt;b&gt;bold&lt;/b&gt; need to be downloaded. Check your Internet connection and restart the installer to enable them.</source>
        <translation>Hinweis: Sprachen, deren Namen &lt;b&gt;fett&lt;/b&gt; dargestellt sind, müssen heruntergeladen werden. Prüfen Sie Ihre Internetverbindung und starten Sie das Installationsprogramm neu, um sie zu aktivieren.</translation>
    </message>
    <message>
        <source>English (United States)</source>
        <translation>Englisch (USA)</translation>
    </message>
</context>
<context>
    <name>CHWRWrapper</name>
    <message>
        <source>Arabic</source>
        <translation>Arabisch</translation>
    </message>
    <message>
        <source>Portuguese (Brazil)</source>
        <translation>Portugiesisch (Brasilien)</translation>
    </message>
    <message>
        <source>Chinese (Simplified)</source>
        <translation>Chinesisch (vereinfacht)</translation>
    </message>
    <message>
        <source>Chinese (Traditional)</source>
        <translation>Chinesisch (traditionell)</translation>
    </message>
    <message>
        <source>Czech</source>
        <translation>Tschechisch</translation>
    </message>
    <message>
        <source>Danish</source>
        <translation>Dänisch</translation>
    </message>
    <message>
        <source>Dutch</source>
        <translation>Niederländisch</translation>
    </message>
    <message>
        <source>Estonian</source>
        <translation>Estnisch</translation>
    </message>
    <message>
        <source>Finnish</source>
        <translation>Finnisch</translation>
    </message>
    <message>
        <source>French</source>
        <translation>Französisch</translation>
    </message>
    <message>
        <source>German</source>
        <translation>Deutsch</translation>
    </message>
    <message>
        <source>Greek</source>
        <translation>Griechisch</translation>
    </message>
    <message>
        <source>Hebrew</source>
        <translation>Hebräisch</translation>
    </message>
    <message>
        <source>Hungarian</source>
        <translation>Ungarisch</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>Italienisch</translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation>Japanisch</translation>
    </message>
    <message>
        <source>Korean</source>
        <translation>Koreanisch</translation>
    </message>
    <message>
        <source>Latvian</source>
        <translation>Lettisch</translation>
    </message>
    <message>
        <source>Lithuanian</source>
        <translation>Litauisch</translation>
    </message>
    <message>
        <source>Malay</source>
        <translation>Malaiisch</translation>
    </message>
    <message>
        <source>Norwegian (Bokmal)</source>
        <translation>Norwegisch (Bokmål)</translation>
    </message>
    <message>
        <source>Polish</source>
        <translation>Polnisch</translation>
    </message>
    <message>
        <source>Romanian</source>
        <translation>Rumänisch</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>Russisch</translation>
    </message>
    <message>
        <source>Slovak</source>
        <translation>Slowakisch</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>Spanisch</translation>
    </message>
    <message>
        <source>Swedish</source>
        <translation>Schwedisch</translation>
    </message>
    <message>
        <source>Turkish</source>
        <translation>Türkisch</translation>
    </message>
    <message>
        <source>Ukrainian</source>
        <translation>Ukrainisch</translation>
    </message>
    <message>
        <source>English (United Kingdom)</source>
        <translation>Englisch (Vereinigtes Königreich)</translation>
    </message>
    <message>
        <source>%1 handwriting resources</source>
        <translation>Handschrifterkennung für %1</translation>
    </message>
    <message>
        <source>Handwriting Recognition Installation</source>
        <translation>Installation der Handschrifterkennung</translation>
    </message>
    <message>
        <source>Welcome to the Installation Wizard for Handwriting Recognition</source>
        <translation>Willkommen beim Installations-Assistenten für die Handschrifterkennung</translation>
    </message>
    <message>
        <source>Portuguese (Brazilian)</source>
        <translation>Portugiesisch (brasilianisch)</translation>
    </message>
    <message>
        <source>Norwegian</source>
        <translation>Norwegisch</translation>
    </message>
    <message>
        <source>Malaysian</source>
        <translation>Malaysisch</translation>
    </message>
    <message>
        <source>English (British)</source>
        <translation>Englisch (britisch)</translation>
    </message>
</context>
<context>
    <name>CInkWrapper</name>
    <message>
        <source>Drillo</source>
        <translation>Drillo</translation>
    </message>
    <message>
        <source>You require an Internet connection to install Microsoft .NET Framework 4.5.1 for Drillo. Ensure that you&apos;re connected to the Internet before you continue the installation.</source>
        <translation>Für die Installation von Microsoft .NET Framework 4.5.1 für Drillo ist eine Internetverbindung erforderlich. Stellen Sie sicher, dass Sie mit dem Internet verbunden sind, bevor Sie die Installation fortsetzen.</translation>
    </message>
</context>
<context>
    <name>CInstallConfirmPage</name>
    <message>
        <source>QT_LAYOUT_DIRECTION</source>
        <translation>LTR</translation>
    </message>
    <message>
        <source>Ready to Install the Program</source>
        <translation>Bereit zur Installation des Programms</translation>
    </message>
    <message>
        <source>&amp;Install</source>
        <translation>&amp;Installieren</translation>
    </message>
    <message>
        <source>The following products will be downloaded and installed:</source>
        <translation>Die folgenden Produkte werden heruntergeladen und installiert:</translation>
    </message>
    <message>
        <source>Click Install to begin.</source>
        <translation>Klicken Sie auf Installieren, um zu beginnen.</translation>
    </message>
    <message>
        <source>The following products will be installed:</source>
        <translation>Die folgenden Produkte werden installiert:</translation>
    </message>
    <message>
        <source>%1 handwriting resource package(s)</source>
        <translation>%1 Handschrift-Ressourcenpaket(e)</translation>
    </message>
</context>
<context>
    <name>CInstallDirGroup</name>
    <message>
        <source>&amp;Change...</source>
        <translation>Ä&amp;ndern...</translation>
    </message>
    <message>
        <source>Install %1 to:</source>
        <translation>%1 installieren in:</translation>
    </message>
    <message>
        <source>Install the software to:</source>
        <translation>Software installieren in:</translation>
    </message>
</context>
<context>
    <name>CInstallDirPage</name>
    <message>
        <source>Program Installation Location(s)</source>
        <translation>Installationsort der Programme</translation>
    </message>
    <message>
        <source>Programs will be installed in subdirectories of this location.</source>
        <translation>Die Programme werden in Unterordner dieses Ortes installiert.</translation>
    </message>
    <message>
        <source>Change Current Destination Folder</source>
        <translation>Aktuellen Zielordner ändern</translation>
    </message>
    <message>
        <source>The path &quot;%1&quot; is invalid. Type a valid path for %2.</source>
        <translation>Der Pfad &quot;%1&quot; ist ungültig. Geben Sie einen gültigen Pfad für %2 ein.</translation>
    </message>
</context>
<context>
    <name>CInstallerPage</name>
    <message>
        <source>The installation was cancelled.</source>
        <translation>Die Installation wurde abgebrochen.</translation>
    </message>
    <message>
        <source>Learn about our maintenance plan:</source>
        <translation>Informationen zu unserem Wartungsplan:</translation>
    </message>
    <message>
        <source>Learn about Zelto Plumet software:</source>
        <translation>Informationen zur Software Zelto Plumet:</translation>
    </message>
    <message>
        <source>Learn about Skellen:</source>
        <translation>Informationen zu Skellen:</translation>
    </message>
    <message>
        <source>For techs by techs, Zelto Ravelcast on-demand technical videos:</source>
        <translation>Von Technikern für Techniker: Zelto Ravelcast, technische Videos auf Abruf:</translation>
    </message>
    <message>
        <source>Get technical information about your Zelto products:</source>
        <translation>Technische Informationen zu Ihren Zelto-Produkten:</translation>
    </message>
    <message>
        <source>Solve common issues for your Zelto products:</source>
        <translation>Häufige Probleme mit Ihren Zelto-Produkten lösen:</translation>
    </message>
    <message>
        <source>While you&apos;re waiting...</source>
        <translation>Während Sie warten …</translation>
    </message>
    <message>
        <source>The Installation Wizard has detected that Windows Update is busy and may affect the installation. Restart the Installation Wizard after Windows Update is complete.</source>
        <translation>Der Installations-Assistent hat festgestellt, dass Windows Update aktiv ist und die Installation beeinträchtigen kann. Starten Sie den Installations-Assistenten erneut, wenn Windows Update abgeschlossen ist.</translation>
    </message>
    <message>
        <source>Creating System Restore Point</source>
        <translation>Systemwiederherstellungspunkt wird erstellt</translation>
    </message>
    <message>
        <source>Uninstalling %1</source>
        <translation>%1 wird deinstalliert</translation>
    </message>
    <message>
        <source>Installing %1</source>
        <translation>%1 wird installiert</translation>
    </message>
    <message>
        <source>Removing outdated products...</source>
        <translation>Veraltete Produkte werden entfernt …</translation>
    </message>
    <message>
        <source>Cleaning up...</source>
        <translation>Aufräumen …</translation>
    </message>
    <message>
        <source>Installing the Software</source>
        <translation>Die Software wird installiert</translation>
    </message>
    <message>
        <source>The Wizard is installing the program features you selected.</source>
        <translation>Der Assistent installiert die ausgewählten Programmfunktionen.</translation>
    </message>
    <message>
        <source>Checking requirements...</source>
        <translation>Voraussetzungen werden geprüft …</translation>
    </message>
    <message>
        <source>Extracting files...</source>
        <translation>Dateien werden entpackt …</translation>
    </message>
    <message>
        <source>Downloading software...</source>
        <translation>Software wird heruntergeladen …</translation>
    </message>
    <message>
        <source>Verifying files...</source>
        <translation>Dateien werden überprüft …</translation>
    </message>
    <message>
        <source>Cannot continue the installation. The Installation Wizard has encountered a problem with an extracted or downloaded file. Try rerunning the Installation Wizard. If the problem persists, download a new copy of the software and try again.</source>
        <translation>Die Installation kann nicht fortgesetzt werden. Der Installations-Assistent hat ein Problem mit einer entpackten oder heruntergeladenen Datei festgestellt. Führen Sie den Installations-Assistenten erneut aus. Wenn das Problem weiterhin besteht, laden Sie eine neue Kopie der Software herunter und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Installing the software...</source>
        <translation>Die Software wird installiert …</translation>
    </message>
    <message>
        <source>The installation wizard could not install the software. Please restart the computer and then run the installation again.</source>
        <translation>Der Installations-Assistent konnte die Software nicht installieren. Starten Sie den Computer neu und führen Sie die Installation dann erneut aus.</translation>
    </message>
    <message>
        <source>Installation failed</source>
        <translation>Installation fehlgeschlagen</translation>
    </message>
    <message>
        <source>Administrators: Visit &lt;a href=&apos;%1&apos;&gt;%1&lt;/a&gt; to make sure Dornik will work properly on student and teacher networks.</source>
        <translation>Administratoren: Besuchen Sie &lt;a href=&apos;%1&apos;&gt;%1&lt;/a&gt;, um sicherzustellen, dass Dornik in Schüler- und Lehrernetzwerken einwandfrei funktioniert.</translation>
    </message>
    <message>
        <source>The system needs to be restarted in order to continue with the installation.</source>
        <translation>Das System muss neu gestartet werden, um die Installation fortzusetzen.</translation>
    </message>
    <message>
        <source>Finished</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Finished:</source>
        <translation>Fertig:</translation>
    </message>
    <message>
        <source>All done! You can close this window and start using Zelto software.</source>
        <translation>Alles erledigt! Sie können dieses Fenster schließen und mit der Zelto-Software arbeiten.</translation>
    </message>
    <message>
        <source>&amp;Help Zelto improve the software by allowing collection of &lt;a href=&apos;showCustomerExperience()&apos;&gt;anonymous usage statistics&lt;/a&gt;.</source>
        <translation>&amp;Helfen Sie Zelto, die Software zu verbessern, indem Sie das Erfassen &lt;a href=&apos;showCustomerExperience()&apos;&gt;anonymer Nutzungsstatistiken&lt;/a&gt; erlauben.</translation>
    </message>
    <message>
        <source>Unable to open %1 for writing.</source>
        <translation>%1 kann nicht zum Schreiben geöffnet werden.</translation>
    </message>
    <message>
        <source>Downloaded %1 of %2 MB, %3 minutes remaining.</source>
        <translation>%1 von %2 MB heruntergeladen, noch %3 Minuten.</translation>
    </message>
    <message>
        <source>Downloaded %1 of %2 MB, %3 seconds remaining.</source>
        <translation>%1 von %2 MB heruntergeladen, noch %3 Sekunden.</translation>
    </message>
    <message>
        <source>Could not download the file:
%1
Make sure the computer has an active Internet connection.</source>
        <translation>Die Datei konnte nicht heruntergeladen werden:
%1
Stellen Sie sicher, dass der Computer mit dem Internet verbunden ist.</translation>
    </message>
    <message>
        <source>%1 was not removed: the installer cannot note on this computer that it removes %1 to install it again. Make sure that the disk has free space, then start the installation again.</source>
        <translation>%1 wurde nicht entfernt: Das Installationsprogramm kann auf diesem Computer nicht vermerken, dass es %1 entfernt, um es erneut zu installieren. Stellen Sie sicher, dass auf dem Datenträger genügend Speicherplatz frei ist, und starten Sie die Installation dann erneut.</translation>
    </message>
    <message>
        <source>These products were removed to be installed again and are not installed now: %1. Start the installation again to put them back.</source>
        <translation>Diese Produkte wurden entfernt, um sie erneut zu installieren, und sind jetzt nicht installiert: %1. Starten Sie die Installation erneut, um sie wiederherzustellen.</translation>
    </message>
</context>
<context>
    <name>CIntroPage</name>
    <message>
        <source>Standard upgrade includes:</source>
        <translation>Das Standard-Upgrade umfasst:</translation>
    </message>
    <message>
        <source>Standard installation includes:</source>
        <translation>Die Standardinstallation umfasst:</translation>
    </message>
    <message>
        <source>I have read and accept the &lt;a href=&apos;showLicenseAgreement()&apos;&gt;&amp;terms of use&lt;/a&gt;.</source>
        <translation>Ich habe die &lt;a href=&apos;showLicenseAgreement()&apos;&gt;&amp;Nutzungsbedingungen&lt;/a&gt; gelesen und akzeptiere sie.</translation>
    </message>
    <message>
        <source>&amp;Customize</source>
        <translation>&amp;Anpassen</translation>
    </message>
    <message>
        <source>* Your computer must be connected to the Internet to download and install these items.</source>
        <translation>* Ihr Computer muss mit dem Internet verbunden sein, um diese Elemente herunterzuladen und zu installieren.</translation>
    </message>
    <message>
        <source>A newer version of the software is available. Do you want to download it now?</source>
        <translation>Eine neuere Version der Software ist verfügbar. Möchten Sie sie jetzt herunterladen?</translation>
    </message>
    <message>
        <source>Dornik</source>
        <translation>Dornik</translation>
    </message>
    <message>
        <source>Quenza 2</source>
        <translation>Quenza 2</translation>
    </message>
    <message>
        <source>Zelto Mellary 17.1</source>
        <translation>Zelto Mellary 17.1</translation>
    </message>
</context>
<context>
    <name>CLicensePage</name>
    <message>
        <source>License Agreement</source>
        <translation>Lizenzvereinbarung</translation>
    </message>
    <message>
        <source>Please read the following license agreement carefully.</source>
        <translation>Bitte lesen Sie die folgende Lizenzvereinbarung sorgfältig durch.</translation>
    </message>
</context>
<context>
    <name>CPlumetWrapper</name>
    <message>
        <source>Zelto Plumet</source>
        <translation>Zelto Plumet</translation>
    </message>
    <message>
        <source>You require an Internet connection to install Microsoft .NET Framework 4.5.1 for Zelto Plumet software. Ensure that you&apos;re connected to the Internet before you continue the installation.</source>
        <translation>Für die Installation von Microsoft .NET Framework 4.5.1 für die Software Zelto Plumet ist eine Internetverbindung erforderlich. Stellen Sie sicher, dass Sie mit dem Internet verbunden sind, bevor Sie die Installation fortsetzen.</translation>
    </message>
    <message>
        <source>This installation will update Quenza software to the new Quenza 2 assessment tool.&lt;br&gt;&lt;br&gt;Please read about the features of Quenza 2 to make sure the upgrade won&apos;t disrupt teachers&apos; work. You might also need to back up existing assessment data. &lt;a href=&apos;%1&apos;&gt;Learn more&lt;/a&gt;.&lt;br&gt;&lt;br&gt;Do you want to continue with the installation?</source>
        <translation>Diese Installation aktualisiert die Software Quenza auf das neue Bewertungswerkzeug Quenza 2.&lt;br&gt;&lt;br&gt;Informieren Sie sich über die Funktionen von Quenza 2, damit die Aktualisierung die Arbeit der Lehrkräfte nicht stört. Eventuell müssen Sie vorhandene Bewertungsdaten sichern. &lt;a href=&apos;%1&apos;&gt;Weitere Informationen&lt;/a&gt;.&lt;br&gt;&lt;br&gt;Möchten Sie die Installation fortsetzen?</translation>
    </message>
    <message>
        <source>Zelto Plumet software requires a Pentium 4 or equivalent processor.</source>
        <translation>Die Software Zelto Plumet erfordert einen Pentium 4 oder einen gleichwertigen Prozessor.</translation>
    </message>
    <message>
        <source>Setup has detected a previous version of Tavlo software on your computer. By installing Zelto Plumet you will be removing the older version, do you want to continue?</source>
        <translation>Das Setup hat eine frühere Version der Software Tavlo auf Ihrem Computer gefunden. Wenn Sie Zelto Plumet installieren, wird die ältere Version entfernt. Möchten Sie fortfahren?</translation>
    </message>
    <message>
        <source>Zelto Orvinta software is installed on your computer. If you continue this installation, Zelto Orvinta software and any features that were installed by it will be removed from your computer. Do you want to continue this installation?</source>
        <translation>Auf Ihrem Computer ist die Software Zelto Orvinta installiert. Wenn Sie diese Installation fortsetzen, werden Zelto Orvinta und alle damit installierten Funktionen von Ihrem Computer entfernt. Möchten Sie diese Installation fortsetzen?</translation>
    </message>
    <message>
        <source>There is conflicting software on your system. Uninstall Zelto collaboration meeting software before installing Zelto Plumet.</source>
        <translation>Auf Ihrem System ist Software installiert, die in Konflikt steht. Deinstallieren Sie die Zelto-Software für gemeinsame Besprechungen, bevor Sie Zelto Plumet installieren.</translation>
    </message>
    <message>
        <source>There is conflicting software on your system. Uninstall Trelvast software before installing Zelto Plumet.</source>
        <translation>Auf Ihrem System ist Software installiert, die in Konflikt steht. Deinstallieren Sie die Software Trelvast, bevor Sie Zelto Plumet installieren.</translation>
    </message>
</context>
<context>
    <name>CProductPage</name>
    <message>
        <source>You require an Internet connection to install the selected Zelto software. Ensure that you&apos;re connected to the Internet before you continue the installation.</source>
        <translation>Für die Installation der ausgewählten Zelto-Software ist eine Internetverbindung erforderlich. Stellen Sie sicher, dass Sie mit dem Internet verbunden sind, bevor Sie die Installation fortsetzen.</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
</context>
<context>
    <name>CProductSelectionPage</name>
    <message>
        <source>QT_LAYOUT_DIRECTION</source>
        <translation>LTR</translation>
    </message>
    <message>
        <source>Select Products</source>
        <translation>Produkte auswählen</translation>
    </message>
    <message>
        <source>&amp;Zelto Plumet</source>
        <translation>Zelto &amp;Plumet</translation>
    </message>
    <message>
        <source>3D Tools</source>
        <translation>3D-Werkzeuge</translation>
    </message>
    <message>
        <source>Zelto &amp;Korrand</source>
        <translation>Zelto &amp;Korrand</translation>
    </message>
    <message>
        <source>&amp;Fendolin*</source>
        <translation>&amp;Fendolin*</translation>
    </message>
    <message>
        <source>&amp;Fendolin</source>
        <translation>&amp;Fendolin</translation>
    </message>
    <message>
        <source>&amp;Drillo</source>
        <translation>&amp;Drillo</translation>
    </message>
    <message>
        <source>Note: Quenza 2 assessment tool is now included in the installation and replaces Quenza.</source>
        <translation>Hinweis: Das Bewertungswerkzeug Quenza 2 ist jetzt in der Installation enthalten und ersetzt Quenza.</translation>
    </message>
    <message>
        <source>Download and installation of these items requires an Internet connection.</source>
        <translation>Für Download und Installation dieser Elemente ist eine Internetverbindung erforderlich.</translation>
    </message>
    <message>
        <source>Your computer must be connected to the Internet to download and install these items.</source>
        <translation>Ihr Computer muss mit dem Internet verbunden sein, um diese Elemente herunterzuladen und zu installieren.</translation>
    </message>
    <message>
        <source>* Download and installation of these items requires an Internet connection.</source>
        <translation>* Für Download und Installation dieser Elemente ist eine Internetverbindung erforderlich.</translation>
    </message>
    <message>
        <source>* Your computer must be connected to the Internet to download and install these items.</source>
        <translation>* Ihr Computer muss mit dem Internet verbunden sein, um diese Elemente herunterzuladen und zu installieren.</translation>
    </message>
    <message>
        <source>A newer version of this software is on your computer. Installing components from an older installation package is not recommended and could lead to compatibility issues. Do you want to continue?</source>
        <translation>Auf Ihrem Computer befindet sich eine neuere Version dieser Software. Komponenten aus einem älteren Installationspaket zu installieren wird nicht empfohlen und kann zu Kompatibilitätsproblemen führen. Möchten Sie fortfahren?</translation>
    </message>
    <message>
        <source>B&amp;ruvo*</source>
        <translation>&amp;Bruvo*</translation>
    </message>
    <message>
        <source>B&amp;ruvo</source>
        <translation>&amp;Bruvo</translation>
    </message>
</context>
<context>
    <name>CReqCheckPage</name>
    <message>
        <source>Requirements check</source>
        <translation>Anforderungsprüfung</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Please read the errors and warnings before proceeding. Acknowledge the errors and warnings by selecting the check boxes, and then click Next.</source>
        <translation>Lesen Sie die Fehler und Warnungen, bevor Sie fortfahren. Bestätigen Sie die Fehler und Warnungen, indem Sie die Kontrollkästchen aktivieren, und klicken Sie dann auf „Weiter“.</translation>
    </message>
</context>
<context>
    <name>CSelfExtract</name>
    <message>
        <source>The wizard is unable to extract required files. Start the installation again.</source>
        <translation>Der Assistent kann die benötigten Dateien nicht entpacken. Starten Sie die Installation erneut.</translation>
    </message>
</context>
<context>
    <name>CStartupOptionsPage</name>
    <message>
        <source>Options and Notes</source>
        <translation>Optionen und Hinweise</translation>
    </message>
    <message>
        <source>Select product settings to apply to the computer.</source>
        <translation>Wählen Sie die Produkteinstellungen für diesen Computer aus.</translation>
    </message>
    <message>
        <source>&amp;Start Zelto System Menu at logon</source>
        <translation>Zelto-Systemmenü bei der Anmeldung &amp;starten</translation>
    </message>
    <message>
        <source>Note: If you want to embed or save ink in Microsoft Office documents, make sure that Tablet PC Components are turned on. To check, go to Windows Control Panel and select Programs &gt; Turn Windows features on or off.</source>
        <translation>Hinweis: Wenn Sie Freihandeingaben in Microsoft Office-Dokumente einbetten oder darin speichern möchten, müssen die Tablet PC-Komponenten aktiviert sein. Öffnen Sie dazu die Windows-Systemsteuerung und wählen Sie Programme &gt; Windows-Features aktivieren oder deaktivieren.</translation>
    </message>
    <message>
        <source>Select Startup Option(s)</source>
        <translation>Startoptionen auswählen</translation>
    </message>
    <message>
        <source>Administrators: Visit &lt;a href=&apos;%1&apos;&gt;%1&lt;/a&gt; to make sure Dornik will work properly on student and teacher networks.</source>
        <translation>Administratoren: Besuchen Sie &lt;a href=&apos;%1&apos;&gt;%1&lt;/a&gt;, um sicherzustellen, dass Dornik in Schüler- und Lehrernetzwerken richtig funktioniert.</translation>
    </message>
    <message>
        <source>Drillo Options</source>
        <translation>Drillo-Optionen</translation>
    </message>
</context>
<context>
    <name>CZHQWrapper</name>
    <message>
        <source>Zelto Fendolin</source>
        <translation>Zelto Fendolin</translation>
    </message>
</context>
<context>
    <name>DriveFolderDialog</name>
    <message>
        <source>&amp;Folder:</source>
        <translation>&amp;Ordner:</translation>
    </message>
    <message>
        <source>The software can only be installed on drive C:. The folder &quot;%1&quot; is not on it; choose a folder on drive C:.</source>
        <translation>Die Software kann nur auf Laufwerk C: installiert werden. Der Ordner "%1" liegt nicht darauf; wählen Sie einen Ordner auf Laufwerk C:.</translation>
    </message>
</context>
<context>
    <name>EducationBundle</name>
    <message>
        <source>Zelto Plumet software and supporting components</source>
        <translation>Zelto Plumet software and supporting components</translation>
    </message>
    <message>
        <source>Zelto Mellary 17.1</source>
        <translation>Zelto Mellary 17.1</translation>
    </message>
    <message>
        <source>The contents in this update file aren&apos;t correct. Please download the update file again.</source>
        <translation>Der Inhalt dieser Aktualisierungsdatei ist nicht korrekt. Laden Sie die Aktualisierungsdatei erneut herunter.</translation>
    </message>
    <message>
        <source>This software does not support your operating system. Click OK to exit the wizard.</source>
        <translation>Diese Software unterstützt Ihr Betriebssystem nicht. Klicken Sie auf OK, um den Assistenten zu beenden.</translation>
    </message>
    <message>
        <source>Zelto Mellary</source>
        <translation>Zelto Mellary</translation>
    </message>
    <message>
        <source>The installer cannot write its files to %1. Make sure that the disk has free space and that the folder can be written to, then start the installation again.</source>
        <translation>Das Installationsprogramm kann seine Dateien nicht in %1 schreiben. Stellen Sie sicher, dass auf dem Datenträger Platz frei ist und in den Ordner geschrieben werden kann, und starten Sie die Installation dann erneut.</translation>
    </message>
    <message>
        <source>Zelto Orvinta software is installed on your computer. If you continue this installation, Zelto Orvinta software and any features that were installed by it will be removed from your computer. Do you want to continue this installation?</source>
        <translation>Auf Ihrem Computer ist die Software Zelto Orvinta installiert. Wenn Sie diese Installation fortsetzen, werden Zelto Orvinta und alle damit installierten Funktionen von Ihrem Computer entfernt. Möchten Sie diese Installation fortsetzen?</translation>
    </message>
</context>
<context>
    <name>ErrorContents</name>
    <message>
        <source>Report contents:</source>
        <translation>Inhalt des Berichts:</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Wert</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Anzeigen</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
</context>
<context>
    <name>ErrorController</name>
    <message>
        <source>Product</source>
        <translation>Produkt</translation>
    </message>
    <message>
        <source>Product Version</source>
        <translation>Produktversion</translation>
    </message>
    <message>
        <source>File Version</source>
        <translation>Dateiversion</translation>
    </message>
    <message>
        <source>Windows Version</source>
        <translation>Windows-Version</translation>
    </message>
    <message>
        <source>CPU</source>
        <translation>Prozessor</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Meldung</translation>
    </message>
    <message>
        <source>Preparing report...</source>
        <translation>Bericht wird vorbereitet …</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Sending report...</source>
        <translation>Bericht wird gesendet …</translation>
    </message>
</context>
<context>
    <name>ErrorHandler</name>
    <message>
        <source>An error occurred during installation.</source>
        <translation>Bei der Installation ist ein Fehler aufgetreten.</translation>
    </message>
    <message>
        <source>Help Zelto to improve future releases by sending us an error report. The report is anonymous and confidential.</source>
        <translation>Helfen Sie Zelto, künftige Versionen zu verbessern, indem Sie uns einen Fehlerbericht senden. Der Bericht ist anonym und vertraulich.</translation>
    </message>
    <message>
        <source>For further assistance, please contact Zelto Support (%1).</source>
        <translation>Weitere Hilfe erhalten Sie beim Zelto-Support (%1).</translation>
    </message>
    <message>
        <source>View Report</source>
        <translation>Bericht anzeigen</translation>
    </message>
    <message>
        <source>Send Report</source>
        <translation>Bericht senden</translation>
    </message>
    <message>
        <source>Don&apos;t Send</source>
        <translation>Nicht senden</translation>
    </message>
</context>
<context>
    <name>FilesInUseDialog</name>
    <message>
        <source>The following applications should be closed before continuing the install:</source>
        <translation>Die folgenden Anwendungen sollten geschlossen werden, bevor die Installation fortgesetzt wird:</translation>
    </message>
    <message>
        <source>Automatically &amp;close applications and attempt to restart them after setup is complete.</source>
        <translation>Anwendungen automatisch &amp;schließen und nach Abschluss der Installation neu zu starten versuchen.</translation>
    </message>
    <message>
        <source>Do &amp;not close applications. (A Reboot may be required.)</source>
        <translation>Anwendungen &amp;nicht schließen. (Möglicherweise ist ein Neustart erforderlich.)</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>QGuiApplication</name>
    <message>
        <source>QT_LAYOUT_DIRECTION</source>
        <translation>LTR</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>QtDownloader::ProxyDialog</name>
    <message>
        <source>Use Internet Explorer settings</source>
        <translation>Einstellungen von Internet Explorer verwenden</translation>
    </message>
    <message>
        <source>No proxy</source>
        <translation>Kein Proxy</translation>
    </message>
    <message>
        <source>Use other proxy:</source>
        <translation>Anderen Proxy verwenden:</translation>
    </message>
    <message>
        <source>Host:</source>
        <translation>Host:</translation>
    </message>
    <message>
        <source>User name:</source>
        <translation>Benutzername:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Kennwort:</translation>
    </message>
    <message>
        <source>Type your user name and password.</source>
        <translation>Geben Sie Ihren Benutzernamen und Ihr Kennwort ein.</translation>
    </message>
    <message>
        <source>Authentication Required</source>
        <translation>Anmeldung erforderlich</translation>
    </message>
</context>
<context>
    <name>QtDownloader::QHttpManager</name>
    <message>
        <source>No target file or buffer for %1.</source>
        <translation>Keine Zieldatei und kein Puffer für %1.</translation>
    </message>
    <message>
        <source>Unable to open %1 for writing.</source>
        <translation>%1 kann nicht zum Schreiben geöffnet werden.</translation>
    </message>
    <message>
        <source>Unable to open source file for reading.</source>
        <translation>Die Quelldatei kann nicht zum Lesen geöffnet werden.</translation>
    </message>
    <message>
        <source>Canceled</source>
        <translation>Abgebrochen</translation>
    </message>
</context>
<context>
    <name>QtDownloader::QHttpWithResume</name>
    <message>
        <source>Internet access is disabled by the system administrator.</source>
        <translation>Der Internetzugang wurde vom Systemadministrator deaktiviert.</translation>
    </message>
    <message>
        <source>Unable to open %1 for writing.</source>
        <translation>%1 kann nicht zum Schreiben geöffnet werden.</translation>
    </message>
    <message>
        <source>Unable to write to %1.</source>
        <translation>In %1 kann nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>The server reported %1 as unchanged, but there is no earlier copy of it.</source>
        <translation>Der Server meldet %1 als unverändert, es gibt aber keine frühere Kopie davon.</translation>
    </message>
    <message>
        <source>The server sent a part of %1 that does not continue the partial download.</source>
        <translation>Der Server hat einen Teil von %1 gesendet, der den unvollständigen Download nicht fortsetzt.</translation>
    </message>
    <message>
        <source>No file was received from %1.</source>
        <translation>Von %1 wurde keine Datei empfangen.</translation>
    </message>
    <message>
        <source>Download incomplete. Received %1 bytes, expected %2 bytes.</source>
        <translation>Download unvollständig. %1 Bytes empfangen, %2 Bytes erwartet.</translation>
    </message>
    <message>
        <source>Unable to rename %1 to %2.</source>
        <translation>%1 kann nicht in %2 umbenannt werden.</translation>
    </message>
    <message>
        <source>The server sent no data for %1 seconds; the download timed out.</source>
        <translation>Der Server hat %1 Sekunden lang keine Daten gesendet; das Zeitlimit des Downloads ist abgelaufen.</translation>
    </message>
    <message>
        <source>The download timed out: %1 bytes arrived in the last %2 seconds, fewer than %3.</source>
        <translation>Das Zeitlimit des Downloads ist abgelaufen: In den letzten %2 Sekunden kamen %1 Byte an, weniger als %3.</translation>
    </message>
</context>
<context>
    <name>SystemRestoreInstall</name>
    <message>
        <source>Installing %1</source>
        <translation>%1 wird installiert</translation>
    </message>
    <message>
        <source>Uninstalling %1</source>
        <translation>%1 wird deinstalliert</translation>
    </message>
</context>
<context>
    <name>SystemRestoreProduct</name>
    <message>
        <source>Creating System Restore Point</source>
        <translation>Systemwiederherstellungspunkt wird erstellt</translation>
    </message>
</context>
<context>
    <name>ViewButton</name>
    <message>
        <source>View</source>
        <translation>Anzeigen</translation>
    </message>
</context>
<context>
    <name>ViewFileDialog</name>
    <message>
        <source>Contents of %1:</source>
        <translation>Inhalt von %1:</translation>
    </message>
</context>
<context>
    <name>ZWQReqCheckPage</name>
    <message>
        <source>Plumet software will not function unless you install the Windows KB2670838 update (&lt;a href=&apos;%1&apos;&gt;see this knowledge base article&lt;/a&gt;). Click Cancel to exit this installer, install KB2670838, and then run this installer again.</source>
        <translation>Die Plumet-Software funktioniert nur, wenn Sie das Windows-Update KB2670838 installieren (&lt;a href=&apos;%1&apos;&gt;siehe diesen Knowledge-Base-Artikel&lt;/a&gt;). Klicken Sie auf „Abbrechen“, um dieses Installationsprogramm zu beenden, installieren Sie KB2670838, und führen Sie dieses Installationsprogramm dann erneut aus.</translation>
    </message>
    <message>
        <source>A required Microsoft Windows update is not installed on your computer (&lt;a href=&apos;%1&apos;&gt;see this knowledge base article&lt;/a&gt;). Without this update the Tavlo interactive display will not respond to touch and may not function correctly.&lt;br&gt;&lt;br&gt;We strongly recommend that you click Cancel to exit this installer, install Windows update KB3033929, restart your computer, and then run this installer again.</source>
        <translation>Ein erforderliches Microsoft Windows-Update ist auf Ihrem Computer nicht installiert (&lt;a href=&apos;%1&apos;&gt;siehe diesen Knowledge-Base-Artikel&lt;/a&gt;). Ohne dieses Update reagiert das interaktive Tavlo-Display nicht auf Berührungen und funktioniert möglicherweise nicht richtig.&lt;br&gt;&lt;br&gt;Wir empfehlen dringend, auf „Abbrechen“ zu klicken, um dieses Installationsprogramm zu beenden, das Windows-Update KB3033929 zu installieren, den Computer neu zu starten und dieses Installationsprogramm dann erneut auszuführen.</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>QGuiApplication</name>
    <message>
        <source>QT_LAYOUT_DIRECTION</source>
        <comment>Translate this string to the string 'LTR' in left-to-right languages or to 'RTL' in right-to-left languages (such as Hebrew and Arabic) to get proper widget layout.</comment>
        <translation>LTR</translation>
    </message>
    <message>
        <source>QT_LAYOUT_DIRECTION</source>
        <translation>LTR</translation>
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
        <translation>&amp;Zelto Plumet</translation>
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
        <source>&amp;Bruvo*</source>
        <translation>&amp;Bruvo*</translation>
    </message>
    <message>
        <source>&amp;Bruvo</source>
        <translation>&amp;Bruvo</translation>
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
        <source>You require an Internet connection to install the selected Zelto software. Ensure that you're connected to the Internet before you continue the installation.</source>
        <translation>Für die Installation der ausgewählten Zelto-Software ist eine Internetverbindung erforderlich. Stellen Sie sicher, dass Sie mit dem Internet verbunden sind, bevor Sie die Installation fortsetzen.</translation>
    </message>
    <message>
        <source>A newer version of this software is on your computer. Installing components from an older installation package is not recommended and could lead to compatibility issues. Do you want to continue?</source>
        <translation>Auf Ihrem Computer befindet sich eine neuere Version dieser Software. Komponenten aus einem älteren Installationspaket zu installieren wird nicht empfohlen und kann zu Kompatibilitätsproblemen führen. Möchten Sie fortfahren?</translation>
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
        <source>Administrators: Visit &lt;a href='%1'&gt;%1&lt;/a&gt; to make sure Dornik will work properly on student and teacher networks.</source>
        <translation>Administratoren: Besuchen Sie &lt;a href='%1'&gt;%1&lt;/a&gt;, um sicherzustellen, dass Dornik in Schüler- und Lehrernetzwerken richtig funktioniert.</translation>
    </message>
    <message>
        <source>Drillo Options</source>
        <translation>Drillo-Optionen</translation>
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
<context>
    <name>CInstallerPage</name>
    <message>
        <source>The installation was cancelled.</source>
        <translation>Die Installation wurde abgebrochen.</translation>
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
        <source>You require an Internet connection to install the selected Zelto software. Ensure that you&apos;re connected to the Internet before you continue the installation.</source>
        <translation>Für die Installation der ausgewählten Zelto-Software ist eine Internetverbindung erforderlich. Stellen Sie sicher, dass Sie mit dem Internet verbunden sind, bevor Sie die Installation fortsetzen.</translation>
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
    <name>QObject</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
</TS>

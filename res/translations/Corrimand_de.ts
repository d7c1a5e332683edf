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
</context>
<context>
    <name>CInstallConfirmPage</name>
    <message>
        <source>QT_LAYOUT_DIRECTION</source>
        <translation>LTR</translation>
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
</TS>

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
</TS>

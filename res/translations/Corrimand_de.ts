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
</TS>

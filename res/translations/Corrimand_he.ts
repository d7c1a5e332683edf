<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="he_IL">
<context>
    <name>QGuiApplication</name>
    <message>
        <source>QT_LAYOUT_DIRECTION</source>
        <comment>Translate this string to the string 'LTR' in left-to-right languages or to 'RTL' in right-to-left languages (such as Hebrew and Arabic) to get proper widget layout.</comment>
        <translation>RTL</translation>
    </message>
    <message>
        <source>QT_LAYOUT_DIRECTION</source>
        <translation>RTL</translation>
    </message>
</context>
<context>
    <name>CCorrimand</name>
    <message>
        <source>QT_LAYOUT_DIRECTION</source>
        <translation>RTL</translation>
    </message>
    <message>
        <source>The system needs to be restarted in order to continue with the installation. Do you want to restart now?</source>
        <translation>יש להפעיל מחדש את המערכת כדי להמשיך בהתקנה. להפעיל מחדש עכשיו?</translation>
    </message>
    <message>
        <source>Your changes will take effect after you restart your computer. Do you want to restart now?</source>
        <translation>השינויים ייכנסו לתוקף לאחר הפעלה מחדש של המחשב. להפעיל מחדש עכשיו?</translation>
    </message>
</context>
<context>
    <name>CProductSelectionPage</name>
    <message>
        <source>QT_LAYOUT_DIRECTION</source>
        <translation>RTL</translation>
    </message>
</context>
<context>
    <name>CInstallConfirmPage</name>
    <message>
        <source>QT_LAYOUT_DIRECTION</source>
        <translation>RTL</translation>
    </message>
</context>
</TS>

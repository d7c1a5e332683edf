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
<context>
    <name>CIntroPage</name>
    <message>
        <source>Standard upgrade includes:</source>
        <translation>השדרוג הרגיל כולל:</translation>
    </message>
    <message>
        <source>Standard installation includes:</source>
        <translation>ההתקנה הרגילה כוללת:</translation>
    </message>
    <message>
        <source>I have read and accept the &lt;a href=&apos;showLicenseAgreement()&apos;&gt;&amp;terms of use&lt;/a&gt;.</source>
        <translation>קראתי את &lt;a href=&apos;showLicenseAgreement()&apos;&gt;&amp;תנאי השימוש&lt;/a&gt; ואני מקבל אותם.</translation>
    </message>
    <message>
        <source>&amp;Customize</source>
        <translation>&amp;התאמה אישית</translation>
    </message>
    <message>
        <source>* Your computer must be connected to the Internet to download and install these items.</source>
        <translation>* המחשב שלך חייב להיות מחובר לאינטרנט כדי להוריד ולהתקין פריטים אלה.</translation>
    </message>
    <message>
        <source>You require an Internet connection to install the selected Zelto software. Ensure that you&apos;re connected to the Internet before you continue the installation.</source>
        <translation>נדרש חיבור לאינטרנט כדי להתקין את תוכנת Zelto שנבחרה. ודא שאתה מחובר לאינטרנט לפני שתמשיך בהתקנה.</translation>
    </message>
    <message>
        <source>A newer version of the software is available. Do you want to download it now?</source>
        <translation>גרסה חדשה יותר של התוכנה זמינה. האם ברצונך להוריד אותה כעת?</translation>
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
        <translation>הסכם רישיון</translation>
    </message>
    <message>
        <source>Please read the following license agreement carefully.</source>
        <translation>אנא קרא בעיון את הסכם הרישיון הבא.</translation>
    </message>
</context>
</TS>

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
    <name>CReqCheckPage</name>
    <message>
        <source>Requirements check</source>
        <translation>בדיקת דרישות</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>ביטול</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>המשך</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>שגיאה</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>אזהרה</translation>
    </message>
    <message>
        <source>Please read the errors and warnings before proceeding. Acknowledge the errors and warnings by selecting the check boxes, and then click Next.</source>
        <translation>קרא את השגיאות והאזהרות לפני שתמשיך. אשר את השגיאות והאזהרות על ידי סימון תיבות הסימון, ולאחר מכן לחץ על &quot;הבא&quot;.</translation>
    </message>
</context>
<context>
    <name>ZWQReqCheckPage</name>
    <message>
        <source>Plumet software will not function unless you install the Windows KB2670838 update (&lt;a href=&apos;%1&apos;&gt;see this knowledge base article&lt;/a&gt;). Click Cancel to exit this installer, install KB2670838, and then run this installer again.</source>
        <translation>תוכנת Plumet לא תפעל אלא אם תתקין את עדכון Windows KB2670838 (&lt;a href=&apos;%1&apos;&gt;ראה מאמר זה במאגר הידע&lt;/a&gt;). לחץ על &quot;ביטול&quot; כדי לצאת מתוכנית ההתקנה, התקן את KB2670838 ולאחר מכן הפעל שוב את תוכנית ההתקנה.</translation>
    </message>
    <message>
        <source>A required Microsoft Windows update is not installed on your computer (&lt;a href=&apos;%1&apos;&gt;see this knowledge base article&lt;/a&gt;). Without this update the Tavlo interactive display will not respond to touch and may not function correctly.&lt;br&gt;&lt;br&gt;We strongly recommend that you click Cancel to exit this installer, install Windows update KB3033929, restart your computer, and then run this installer again.</source>
        <translation>עדכון נדרש של Microsoft Windows אינו מותקן במחשב שלך (&lt;a href=&apos;%1&apos;&gt;ראה מאמר זה במאגר הידע&lt;/a&gt;). ללא עדכון זה התצוגה האינטראקטיבית של Tavlo לא תגיב למגע וייתכן שלא תפעל כראוי.&lt;br&gt;&lt;br&gt;אנו ממליצים בחום ללחוץ על &quot;ביטול&quot; כדי לצאת מתוכנית ההתקנה, להתקין את עדכון Windows KB3033929, להפעיל מחדש את המחשב ולאחר מכן להפעיל שוב את תוכנית ההתקנה.</translation>
    </message>
</context>
<context>
    <name>CInstallerPage</name>
    <message>
        <source>The installation was cancelled.</source>
        <translation>ההתקנה בוטלה.</translation>
    </message>
</context>
</TS>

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
    <message>
        <source>Select Products</source>
        <translation>בחירת מוצרים</translation>
    </message>
    <message>
        <source>&amp;Zelto Plumet</source>
        <translation>&amp;Zelto Plumet</translation>
    </message>
    <message>
        <source>3D Tools</source>
        <translation>כלי תלת-ממד</translation>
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
        <translation>הערה: כלי ההערכה Quenza 2 כלול כעת בהתקנה ומחליף את Quenza.</translation>
    </message>
    <message>
        <source>Download and installation of these items requires an Internet connection.</source>
        <translation>הורדה והתקנה של פריטים אלה דורשות חיבור לאינטרנט.</translation>
    </message>
    <message>
        <source>Your computer must be connected to the Internet to download and install these items.</source>
        <translation>המחשב חייב להיות מחובר לאינטרנט כדי להוריד ולהתקין פריטים אלה.</translation>
    </message>
    <message>
        <source>* Download and installation of these items requires an Internet connection.</source>
        <translation>* הורדה והתקנה של פריטים אלה דורשות חיבור לאינטרנט.</translation>
    </message>
    <message>
        <source>* Your computer must be connected to the Internet to download and install these items.</source>
        <translation>* המחשב חייב להיות מחובר לאינטרנט כדי להוריד ולהתקין פריטים אלה.</translation>
    </message>
    <message>
        <source>You require an Internet connection to install the selected Zelto software. Ensure that you're connected to the Internet before you continue the installation.</source>
        <translation>נדרש חיבור לאינטרנט כדי להתקין את תוכנת Zelto שנבחרה. ודא שאתה מחובר לאינטרנט לפני שתמשיך בהתקנה.</translation>
    </message>
    <message>
        <source>A newer version of this software is on your computer. Installing components from an older installation package is not recommended and could lead to compatibility issues. Do you want to continue?</source>
        <translation>גרסה חדשה יותר של תוכנה זו נמצאת במחשב. התקנת רכיבים מחבילת התקנה ישנה יותר אינה מומלצת ועלולה לגרום לבעיות תאימות. להמשיך?</translation>
    </message>
</context>
<context>
    <name>CInstallConfirmPage</name>
    <message>
        <source>QT_LAYOUT_DIRECTION</source>
        <translation>RTL</translation>
    </message>
    <message>
        <source>Ready to Install the Program</source>
        <translation>מוכן להתקנת התוכנית</translation>
    </message>
    <message>
        <source>&amp;Install</source>
        <translation>&amp;התקן</translation>
    </message>
    <message>
        <source>The following products will be downloaded and installed:</source>
        <translation>המוצרים הבאים יורדו ויותקנו:</translation>
    </message>
    <message>
        <source>Click Install to begin.</source>
        <translation>לחץ על התקן כדי להתחיל.</translation>
    </message>
    <message>
        <source>The following products will be installed:</source>
        <translation>המוצרים הבאים יותקנו:</translation>
    </message>
    <message>
        <source>%1 handwriting resource package(s)</source>
        <translation>%1 חבילות משאבי כתב יד</translation>
    </message>
</context>
<context>
    <name>CInstallDirPage</name>
    <message>
        <source>Program Installation Location(s)</source>
        <translation>מיקום התקנת התוכניות</translation>
    </message>
    <message>
        <source>Programs will be installed in subdirectories of this location.</source>
        <translation>התוכניות יותקנו בתיקיות משנה של מיקום זה.</translation>
    </message>
    <message>
        <source>Change Current Destination Folder</source>
        <translation>שינוי תיקיית היעד הנוכחית</translation>
    </message>
    <message>
        <source>The path &quot;%1&quot; is invalid. Type a valid path for %2.</source>
        <translation>הנתיב &quot;%1&quot; אינו חוקי. הקלד נתיב חוקי עבור %2.</translation>
    </message>
</context>
<context>
    <name>CInstallDirGroup</name>
    <message>
        <source>&amp;Change...</source>
        <translation>&amp;שינוי...</translation>
    </message>
    <message>
        <source>Install %1 to:</source>
        <translation>התקן את %1 אל:</translation>
    </message>
    <message>
        <source>Install the software to:</source>
        <translation>התקן את התוכנה אל:</translation>
    </message>
</context>
<context>
    <name>CStartupOptionsPage</name>
    <message>
        <source>Options and Notes</source>
        <translation>אפשרויות והערות</translation>
    </message>
    <message>
        <source>Select product settings to apply to the computer.</source>
        <translation>בחר את הגדרות המוצר שיחולו על המחשב.</translation>
    </message>
    <message>
        <source>&amp;Start Zelto System Menu at logon</source>
        <translation>&amp;הפעל את תפריט המערכת של Zelto בעת הכניסה</translation>
    </message>
    <message>
        <source>Note: If you want to embed or save ink in Microsoft Office documents, make sure that Tablet PC Components are turned on. To check, go to Windows Control Panel and select Programs &gt; Turn Windows features on or off.</source>
        <translation>הערה: כדי להטביע או לשמור דיו במסמכי Microsoft Office, ודא שרכיבי Tablet PC מופעלים. לבדיקה, פתח את לוח הבקרה של Windows ובחר תוכניות &gt; הפעל או בטל תכונות של Windows.</translation>
    </message>
    <message>
        <source>Select Startup Option(s)</source>
        <translation>בחירת אפשרויות הפעלה</translation>
    </message>
    <message>
        <source>Administrators: Visit &lt;a href='%1'&gt;%1&lt;/a&gt; to make sure Dornik will work properly on student and teacher networks.</source>
        <translation>מנהלי מערכת: בקרו בכתובת &lt;a href='%1'&gt;%1&lt;/a&gt; כדי לוודא ש-Dornik יפעל כראוי ברשתות של תלמידים ומורים.</translation>
    </message>
    <message>
        <source>Drillo Options</source>
        <translation>אפשרויות Drillo</translation>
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
<context>
    <name>CHWRPage</name>
    <message>
        <source>Select Languages</source>
        <translation>בחירת שפות</translation>
    </message>
    <message>
        <source>Install handwriting recognition for the selected languages.</source>
        <translation>התקנת זיהוי כתב יד עבור השפות שנבחרו.</translation>
    </message>
    <message>
        <source>Available languages</source>
        <translation>שפות זמינות</translation>
    </message>
    <message>
        <source>Selected languages</source>
        <translation>שפות שנבחרו</translation>
    </message>
    <message>
        <source>&amp;Show native names</source>
        <translation>&amp;הצגת שמות בשפת המקור</translation>
    </message>
    <message>
        <source>Note: Language names in &lt;b&gt;bold&lt;/b&gt; will be downloaded.</source>
        <translation>הערה: שפות ששמן מופיע ב&lt;b&gt;גופן מודגש&lt;/b&gt; יורדו מהאינטרנט.</translation>
    </message>
    <message>
        <source>Note: Language names in &lt;b&gt;bold&lt;/b&gt; need to be downloaded. Check your Internet connection and restart the installer to enable them.</source>
        <translation>הערה: יש להוריד את השפות ששמן מופיע ב&lt;b&gt;גופן מודגש&lt;/b&gt;. בדקו את החיבור לאינטרנט והפעילו מחדש את תוכנית ההתקנה כדי לאפשר אותן.</translation>
    </message>
    <message>
        <source>English (United States)</source>
        <translation>אנגלית (ארצות הברית)</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Cancel</source>
        <translation>ביטול</translation>
    </message>
</context>
</TS>

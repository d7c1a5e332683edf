<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="he_IL">
<context>
    <name>CBaseProduct</name>
    <message>
        <source>The installation didn&apos;t succeed (exit code %1). Start the installation again.</source>
        <translation>ההתקנה לא הצליחה (קוד יציאה %1). הפעילו את ההתקנה מחדש.</translation>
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
    <message>
        <source>You&apos;re not able to cancel the installation at this time.</source>
        <translation>לא ניתן לבטל את ההתקנה בשלב זה.</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the installation?</source>
        <translation>האם אתם בטוחים שברצונכם לבטל את ההתקנה?</translation>
    </message>
    <message>
        <source>The installation wizard has detected pending system changes that require your system to restart. Restart your system, and then run this installation.</source>
        <translation>אשף ההתקנה זיהה שינויי מערכת ממתינים המחייבים הפעלה מחדש של המערכת. הפעילו מחדש את המערכת ולאחר מכן הפעילו התקנה זו.</translation>
    </message>
    <message>
        <source>This installer requires Administrator rights. Log on as an Administrator and run this installer again.</source>
        <translation>תוכנית התקנה זו דורשת הרשאות מנהל מערכת. היכנסו כמנהל מערכת והפעילו שוב את תוכנית ההתקנה.</translation>
    </message>
    <message>
        <source>The Installation Wizard has detected that Windows Update is busy and may affect the installation. Restart the Installation Wizard after Windows Update is complete.</source>
        <translation>אשף ההתקנה זיהה ש-Windows Update פעיל ועלול להשפיע על ההתקנה. הפעילו מחדש את אשף ההתקנה לאחר ש-Windows Update יסתיים.</translation>
    </message>
    <message>
        <source>The computer must be restarted before the installation wizard can continue. Please restart the computer and then run the installation again.</source>
        <translation>יש להפעיל מחדש את המחשב לפני שאשף ההתקנה יוכל להמשיך. הפעילו מחדש את המחשב ולאחר מכן הפעילו שוב את ההתקנה.</translation>
    </message>
    <message>
        <source>Error reports contain information about the state of Zelto software at the moment of the error and general details about the operating system and computer hardware.</source>
        <translation>דוחות שגיאה כוללים מידע על מצב תוכנת Zelto בעת השגיאה ופרטים כלליים על מערכת ההפעלה ועל חומרת המחשב.</translation>
    </message>
    <message>
        <source>Zelto does not seek to collect personally identifiable information. An error report may contain data from open files or small areas of memory. Zelto processes and stores this data in accordance with its &lt;a href=&quot;%1&quot;&gt;privacy policy&lt;/a&gt; and does not use it for marketing.</source>
        <translation>Zelto אינה שואפת לאסוף מידע מזהה אישי. דוח שגיאה עשוי לכלול נתונים מקבצים פתוחים או מאזורים קטנים של הזיכרון. Zelto מעבדת ושומרת נתונים אלה בהתאם ל&lt;a href=&quot;%1&quot;&gt;מדיניות הפרטיות&lt;/a&gt; שלה ואינה משתמשת בהם לשיווק.</translation>
    </message>
    <message>
        <source>All data is sent over a secure connection and is used only for improving our software.</source>
        <translation>כל הנתונים נשלחים בחיבור מאובטח ומשמשים רק לשיפור התוכנה שלנו.</translation>
    </message>
    <message>
        <source>Help Zelto improve the software by allowing collection of anonymous usage statistics.</source>
        <translation>עזרו ל-Zelto לשפר את התוכנה על ידי מתן אישור לאיסוף נתונים סטטיסטיים אנונימיים על השימוש.</translation>
    </message>
    <message>
        <source>The Zelto Customer Experience Program collects anonymous information about your computing environment and how often you use Zelto software and its features, and sends it to Zelto and its analytics providers. You can turn it off at any time.</source>
        <translation>תוכנית חוויית הלקוח של Zelto אוספת מידע אנונימי על סביבת המחשוב שלכם ועל תדירות השימוש בתוכנת Zelto ובתכונותיה, ושולחת אותו ל-Zelto ולספקי הניתוח שלה. ניתן לבטל אותה בכל עת.</translation>
    </message>
    <message>
        <source>Zelto Error Reports</source>
        <translation>דוחות שגיאה של Zelto</translation>
    </message>
    <message>
        <source>Zelto Customer Experience Program</source>
        <translation>תוכנית חוויית הלקוח של Zelto</translation>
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
        <translation>ההתקנה זיהתה גרסה קודמת של תוכנת Tavlo במחשב שלכם. התקנת Zelto Korrand תסיר את הגרסה הישנה. האם להמשיך?</translation>
    </message>
    <message>
        <source>Zelto Orvinta software is installed on your computer. If you continue this installation, Zelto Orvinta software and any features that were installed by it will be removed from your computer. Do you want to continue this installation?</source>
        <translation>תוכנת Zelto Orvinta מותקנת במחשב שלכם. אם תמשיכו בהתקנה זו, תוכנת Zelto Orvinta וכל הרכיבים שהותקנו על ידה יוסרו מהמחשב. האם להמשיך בהתקנה זו?</translation>
    </message>
    <message>
        <source>There is conflicting software on your system. Uninstall Zelto collaboration meeting software before installing Zelto Plumet.</source>
        <translation>קיימת במערכת שלכם תוכנה מתנגשת. הסירו את תוכנת הפגישות השיתופיות של Zelto לפני התקנת Zelto Plumet.</translation>
    </message>
    <message>
        <source>There is conflicting software on your system. Uninstall Trelvast software before installing Zelto Plumet.</source>
        <translation>קיימת במערכת שלכם תוכנה מתנגשת. הסירו את תוכנת Trelvast לפני התקנת Zelto Plumet.</translation>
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
    <name>CHWRWrapper</name>
    <message>
        <source>Arabic</source>
        <translation>ערבית</translation>
    </message>
    <message>
        <source>Portuguese (Brazil)</source>
        <translation>פורטוגזית (ברזיל)</translation>
    </message>
    <message>
        <source>Chinese (Simplified)</source>
        <translation>סינית (פשוטה)</translation>
    </message>
    <message>
        <source>Chinese (Traditional)</source>
        <translation>סינית (מסורתית)</translation>
    </message>
    <message>
        <source>Czech</source>
        <translation>צ&apos;כית</translation>
    </message>
    <message>
        <source>Danish</source>
        <translation>דנית</translation>
    </message>
    <message>
        <source>Dutch</source>
        <translation>הולנדית</translation>
    </message>
    <message>
        <source>Estonian</source>
        <translation>אסטונית</translation>
    </message>
    <message>
        <source>Finnish</source>
        <translation>פינית</translation>
    </message>
    <message>
        <source>French</source>
        <translation>צרפתית</translation>
    </message>
    <message>
        <source>German</source>
        <translation>גרמנית</translation>
    </message>
    <message>
        <source>Greek</source>
        <translation>יוונית</translation>
    </message>
    <message>
        <source>Hebrew</source>
        <translation>עברית</translation>
    </message>
    <message>
        <source>Hungarian</source>
        <translation>הונגרית</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>איטלקית</translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation>יפנית</translation>
    </message>
    <message>
        <source>Korean</source>
        <translation>קוריאנית</translation>
    </message>
    <message>
        <source>Latvian</source>
        <translation>לטבית</translation>
    </message>
    <message>
        <source>Lithuanian</source>
        <translation>ליטאית</translation>
    </message>
    <message>
        <source>Malay</source>
        <translation>מלאית</translation>
    </message>
    <message>
        <source>Norwegian (Bokmal)</source>
        <translation>נורווגית (בוקמול)</translation>
    </message>
    <message>
        <source>Polish</source>
        <translation>פולנית</translation>
    </message>
    <message>
        <source>Romanian</source>
        <translation>רומנית</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>רוסית</translation>
    </message>
    <message>
        <source>Slovak</source>
        <translation>סלובקית</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>ספרדית</translation>
    </message>
    <message>
        <source>Swedish</source>
        <translation>שוודית</translation>
    </message>
    <message>
        <source>Turkish</source>
        <translation>טורקית</translation>
    </message>
    <message>
        <source>Ukrainian</source>
        <translation>אוקראינית</translation>
    </message>
    <message>
        <source>English (United Kingdom)</source>
        <translation>אנגלית (בריטניה)</translation>
    </message>
    <message>
        <source>%1 handwriting resources</source>
        <translation>משאבי זיהוי כתב יד עבור %1</translation>
    </message>
    <message>
        <source>Handwriting Recognition Installation</source>
        <translation>התקנת זיהוי כתב יד</translation>
    </message>
    <message>
        <source>Welcome to the Installation Wizard for Handwriting Recognition</source>
        <translation>ברוכים הבאים לאשף ההתקנה של זיהוי כתב יד</translation>
    </message>
    <message>
        <source>Portuguese (Brazilian)</source>
        <translation>פורטוגזית (ברזילאית)</translation>
    </message>
    <message>
        <source>Norwegian</source>
        <translation>נורווגית</translation>
    </message>
    <message>
        <source>Malaysian</source>
        <translation>מלזית</translation>
    </message>
    <message>
        <source>English (British)</source>
        <translation>אנגלית (בריטית)</translation>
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
        <translation>נדרש חיבור לאינטרנט כדי להתקין את Microsoft .NET Framework 4.5.1 עבור Drillo. ודאו שאתם מחוברים לאינטרנט לפני שתמשיכו בהתקנה.</translation>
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
    <name>CInstallerPage</name>
    <message>
        <source>The installation was cancelled.</source>
        <translation>ההתקנה בוטלה.</translation>
    </message>
    <message>
        <source>Learn about our maintenance plan:</source>
        <translation>מידע על תוכנית התחזוקה שלנו:</translation>
    </message>
    <message>
        <source>Learn about Zelto Plumet software:</source>
        <translation>מידע על תוכנת Zelto Plumet:</translation>
    </message>
    <message>
        <source>Learn about Skellen:</source>
        <translation>מידע על Skellen:</translation>
    </message>
    <message>
        <source>For techs by techs, Zelto Ravelcast on-demand technical videos:</source>
        <translation>מטכנאים לטכנאים: Zelto Ravelcast, סרטוני הדרכה טכניים לפי דרישה:</translation>
    </message>
    <message>
        <source>Get technical information about your Zelto products:</source>
        <translation>מידע טכני על מוצרי Zelto שלכם:</translation>
    </message>
    <message>
        <source>Solve common issues for your Zelto products:</source>
        <translation>פתרון בעיות נפוצות במוצרי Zelto שלכם:</translation>
    </message>
    <message>
        <source>While you&apos;re waiting...</source>
        <translation>בזמן שאתם ממתינים...</translation>
    </message>
    <message>
        <source>The Installation Wizard has detected that Windows Update is busy and may affect the installation. Restart the Installation Wizard after Windows Update is complete.</source>
        <translation>אשף ההתקנה זיהה ש-Windows Update פעיל ועלול להשפיע על ההתקנה. הפעילו מחדש את אשף ההתקנה לאחר ש-Windows Update יסתיים.</translation>
    </message>
    <message>
        <source>Creating System Restore Point</source>
        <translation>יוצר נקודת שחזור מערכת</translation>
    </message>
    <message>
        <source>Uninstalling %1</source>
        <translation>מסיר את %1</translation>
    </message>
    <message>
        <source>Installing %1</source>
        <translation>מתקין את %1</translation>
    </message>
    <message>
        <source>Removing outdated products...</source>
        <translation>מסיר מוצרים מיושנים...</translation>
    </message>
    <message>
        <source>Cleaning up...</source>
        <translation>מנקה...</translation>
    </message>
    <message>
        <source>Installing the Software</source>
        <translation>התקנת התוכנה</translation>
    </message>
    <message>
        <source>The Wizard is installing the program features you selected.</source>
        <translation>האשף מתקין את רכיבי התוכנה שבחרתם.</translation>
    </message>
    <message>
        <source>Checking requirements...</source>
        <translation>בודק דרישות...</translation>
    </message>
    <message>
        <source>Extracting files...</source>
        <translation>מחלץ קבצים...</translation>
    </message>
    <message>
        <source>Downloading software...</source>
        <translation>מוריד תוכנה...</translation>
    </message>
    <message>
        <source>Verifying files...</source>
        <translation>מאמת קבצים...</translation>
    </message>
    <message>
        <source>Cannot continue the installation. The Installation Wizard has encountered a problem with an extracted or downloaded file. Try rerunning the Installation Wizard. If the problem persists, download a new copy of the software and try again.</source>
        <translation>לא ניתן להמשיך בהתקנה. אשף ההתקנה נתקל בבעיה בקובץ שחולץ או שהורד. נסו להפעיל שוב את אשף ההתקנה. אם הבעיה נמשכת, הורידו עותק חדש של התוכנה ונסו שוב.</translation>
    </message>
    <message>
        <source>Installing the software...</source>
        <translation>מתקין את התוכנה...</translation>
    </message>
    <message>
        <source>The installation wizard could not install the software. Please restart the computer and then run the installation again.</source>
        <translation>אשף ההתקנה לא הצליח להתקין את התוכנה. הפעילו מחדש את המחשב ולאחר מכן הפעילו שוב את ההתקנה.</translation>
    </message>
    <message>
        <source>Installation failed</source>
        <translation>ההתקנה נכשלה</translation>
    </message>
    <message>
        <source>Administrators: Visit &lt;a href=&apos;%1&apos;&gt;%1&lt;/a&gt; to make sure Dornik will work properly on student and teacher networks.</source>
        <translation>מנהלי מערכת: בקרו בכתובת &lt;a href=&apos;%1&apos;&gt;%1&lt;/a&gt; כדי לוודא ש-Dornik יפעל כראוי ברשתות של תלמידים ומורים.</translation>
    </message>
    <message>
        <source>The system needs to be restarted in order to continue with the installation.</source>
        <translation>יש להפעיל מחדש את המערכת כדי להמשיך בהתקנה.</translation>
    </message>
    <message>
        <source>Finished</source>
        <translation>הסתיים</translation>
    </message>
    <message>
        <source>Finished:</source>
        <translation>הסתיים:</translation>
    </message>
    <message>
        <source>All done! You can close this window and start using Zelto software.</source>
        <translation>הכול מוכן! אפשר לסגור חלון זה ולהתחיל להשתמש בתוכנת Zelto.</translation>
    </message>
    <message>
        <source>&amp;Help Zelto improve the software by allowing collection of &lt;a href=&apos;showCustomerExperience()&apos;&gt;anonymous usage statistics&lt;/a&gt;.</source>
        <translation>&amp;עזרו ל-Zelto לשפר את התוכנה על ידי מתן אישור לאיסוף &lt;a href=&apos;showCustomerExperience()&apos;&gt;נתונים סטטיסטיים אנונימיים על השימוש&lt;/a&gt;.</translation>
    </message>
    <message>
        <source>Unable to open %1 for writing.</source>
        <translation>לא ניתן לפתוח את %1 לכתיבה.</translation>
    </message>
    <message>
        <source>Downloaded %1 of %2 MB, %3 minutes remaining.</source>
        <translation>הורדו %1 מתוך %2 MB, נותרו %3 דקות.</translation>
    </message>
    <message>
        <source>Downloaded %1 of %2 MB, %3 seconds remaining.</source>
        <translation>הורדו %1 מתוך %2 MB, נותרו %3 שניות.</translation>
    </message>
    <message>
        <source>Could not download the file:
%1
Make sure the computer has an active Internet connection.</source>
        <translation>לא ניתן היה להוריד את הקובץ:
%1
ודאו שלמחשב יש חיבור פעיל לאינטרנט.</translation>
    </message>
    <message>
        <source>%1 was not removed: the installer cannot note on this computer that it removes %1 to install it again. Make sure that the disk has free space, then start the installation again.</source>
        <translation>%1 לא הוסר: תוכנית ההתקנה אינה יכולה לרשום במחשב זה שהיא מסירה את %1 כדי להתקין אותו מחדש. ודא שיש מקום פנוי בדיסק, ולאחר מכן הפעל שוב את ההתקנה.</translation>
    </message>
    <message>
        <source>These products were removed to be installed again and are not installed now: %1. Start the installation again to put them back.</source>
        <translation>מוצרים אלה הוסרו כדי להתקין אותם מחדש ואינם מותקנים כעת: %1. הפעל שוב את ההתקנה כדי להחזיר אותם.</translation>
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
    <name>CPlumetWrapper</name>
    <message>
        <source>Zelto Plumet</source>
        <translation>Zelto Plumet</translation>
    </message>
    <message>
        <source>You require an Internet connection to install Microsoft .NET Framework 4.5.1 for Zelto Plumet software. Ensure that you&apos;re connected to the Internet before you continue the installation.</source>
        <translation>נדרש חיבור לאינטרנט כדי להתקין את Microsoft .NET Framework 4.5.1 עבור תוכנת Zelto Plumet. ודאו שאתם מחוברים לאינטרנט לפני שתמשיכו בהתקנה.</translation>
    </message>
    <message>
        <source>This installation will update Quenza software to the new Quenza 2 assessment tool.&lt;br&gt;&lt;br&gt;Please read about the features of Quenza 2 to make sure the upgrade won&apos;t disrupt teachers&apos; work. You might also need to back up existing assessment data. &lt;a href=&apos;%1&apos;&gt;Learn more&lt;/a&gt;.&lt;br&gt;&lt;br&gt;Do you want to continue with the installation?</source>
        <translation>התקנה זו תעדכן את תוכנת Quenza לכלי ההערכה החדש Quenza 2.&lt;br&gt;&lt;br&gt;קראו על התכונות של Quenza 2 כדי לוודא שהשדרוג לא יפריע לעבודת המורים. ייתכן שתצטרכו גם לגבות נתוני הערכה קיימים. &lt;a href=&apos;%1&apos;&gt;מידע נוסף&lt;/a&gt;.&lt;br&gt;&lt;br&gt;האם להמשיך בהתקנה?</translation>
    </message>
    <message>
        <source>Zelto Plumet software requires a Pentium 4 or equivalent processor.</source>
        <translation>תוכנת Zelto Plumet דורשת מעבד Pentium 4 או מעבד שווה ערך.</translation>
    </message>
    <message>
        <source>Setup has detected a previous version of Tavlo software on your computer. By installing Zelto Plumet you will be removing the older version, do you want to continue?</source>
        <translation>ההתקנה זיהתה גרסה קודמת של תוכנת Tavlo במחשב שלכם. התקנת Zelto Plumet תסיר את הגרסה הישנה. האם להמשיך?</translation>
    </message>
    <message>
        <source>Zelto Orvinta software is installed on your computer. If you continue this installation, Zelto Orvinta software and any features that were installed by it will be removed from your computer. Do you want to continue this installation?</source>
        <translation>תוכנת Zelto Orvinta מותקנת במחשב שלכם. אם תמשיכו בהתקנה זו, תוכנת Zelto Orvinta וכל הרכיבים שהותקנו על ידה יוסרו מהמחשב. האם להמשיך בהתקנה זו?</translation>
    </message>
    <message>
        <source>There is conflicting software on your system. Uninstall Zelto collaboration meeting software before installing Zelto Plumet.</source>
        <translation>קיימת במערכת שלכם תוכנה מתנגשת. הסירו את תוכנת הפגישות השיתופיות של Zelto לפני התקנת Zelto Plumet.</translation>
    </message>
    <message>
        <source>There is conflicting software on your system. Uninstall Trelvast software before installing Zelto Plumet.</source>
        <translation>קיימת במערכת שלכם תוכנה מתנגשת. הסירו את תוכנת Trelvast לפני התקנת Zelto Plumet.</translation>
    </message>
</context>
<context>
    <name>CProductPage</name>
    <message>
        <source>You require an Internet connection to install the selected Zelto software. Ensure that you&apos;re connected to the Internet before you continue the installation.</source>
        <translation>נדרש חיבור לאינטרנט כדי להתקין את תוכנת Zelto שנבחרה. ודאו שאתם מחוברים לאינטרנט לפני שתמשיכו בהתקנה.</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>עזרה</translation>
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
        <source>A newer version of this software is on your computer. Installing components from an older installation package is not recommended and could lead to compatibility issues. Do you want to continue?</source>
        <translation>גרסה חדשה יותר של תוכנה זו נמצאת במחשב. התקנת רכיבים מחבילת התקנה ישנה יותר אינה מומלצת ועלולה לגרום לבעיות תאימות. להמשיך?</translation>
    </message>
    <message>
        <source>B&amp;ruvo*</source>
        <translation>B&amp;ruvo*</translation>
    </message>
    <message>
        <source>B&amp;ruvo</source>
        <translation>B&amp;ruvo</translation>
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
    <name>CSelfExtract</name>
    <message>
        <source>The wizard is unable to extract required files. Start the installation again.</source>
        <translation>האשף אינו מצליח לחלץ את הקבצים הדרושים. הפעילו את ההתקנה מחדש.</translation>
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
        <source>Administrators: Visit &lt;a href=&apos;%1&apos;&gt;%1&lt;/a&gt; to make sure Dornik will work properly on student and teacher networks.</source>
        <translation>מנהלי מערכת: בקרו בכתובת &lt;a href=&apos;%1&apos;&gt;%1&lt;/a&gt; כדי לוודא ש-Dornik יפעל כראוי ברשתות של תלמידים ומורים.</translation>
    </message>
    <message>
        <source>Drillo Options</source>
        <translation>אפשרויות Drillo</translation>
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
        <translation>&amp;תיקייה:</translation>
    </message>
    <message>
        <source>The software can only be installed on drive C:. The folder &quot;%1&quot; is not on it; choose a folder on drive C:.</source>
        <translation>ניתן להתקין את התוכנה רק בכונן C:‏. התיקייה "%1" אינה נמצאת בו; בחר תיקייה בכונן C:‏.</translation>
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
        <translation>תוכן קובץ העדכון אינו תקין. הורידו את קובץ העדכון שוב.</translation>
    </message>
    <message>
        <source>This software does not support your operating system. Click OK to exit the wizard.</source>
        <translation>תוכנה זו אינה תומכת במערכת ההפעלה שלכם. לחצו על אישור כדי לצאת מהאשף.</translation>
    </message>
    <message>
        <source>Zelto Mellary</source>
        <translation>Zelto Mellary</translation>
    </message>
    <message>
        <source>The installer cannot write its files to %1. Make sure that the disk has free space and that the folder can be written to, then start the installation again.</source>
        <translation>תוכנית ההתקנה אינה יכולה לכתוב את הקבצים שלה אל %1. ודא שיש מקום פנוי בדיסק ושניתן לכתוב לתיקייה, ולאחר מכן התחל את ההתקנה שוב.</translation>
    </message>
    <message>
        <source>Zelto Orvinta software is installed on your computer. If you continue this installation, Zelto Orvinta software and any features that were installed by it will be removed from your computer. Do you want to continue this installation?</source>
        <translation>תוכנת Zelto Orvinta מותקנת במחשב שלכם. אם תמשיכו בהתקנה זו, תוכנת Zelto Orvinta וכל הרכיבים שהותקנו על ידה יוסרו מהמחשב. האם להמשיך בהתקנה זו?</translation>
    </message>
</context>
<context>
    <name>ErrorContents</name>
    <message>
        <source>Report contents:</source>
        <translation>תוכן הדוח:</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>ערך</translation>
    </message>
    <message>
        <source>View</source>
        <translation>הצגה</translation>
    </message>
    <message>
        <source>File</source>
        <translation>קובץ</translation>
    </message>
</context>
<context>
    <name>ErrorController</name>
    <message>
        <source>Product</source>
        <translation>מוצר</translation>
    </message>
    <message>
        <source>Product Version</source>
        <translation>גרסת המוצר</translation>
    </message>
    <message>
        <source>File Version</source>
        <translation>גרסת הקובץ</translation>
    </message>
    <message>
        <source>Windows Version</source>
        <translation>גרסת Windows</translation>
    </message>
    <message>
        <source>CPU</source>
        <translation>מעבד</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>הודעה</translation>
    </message>
    <message>
        <source>Preparing report...</source>
        <translation>מכין דוח...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>ביטול</translation>
    </message>
    <message>
        <source>Sending report...</source>
        <translation>שולח דוח...</translation>
    </message>
</context>
<context>
    <name>ErrorHandler</name>
    <message>
        <source>An error occurred during installation.</source>
        <translation>אירעה שגיאה במהלך ההתקנה.</translation>
    </message>
    <message>
        <source>Help Zelto to improve future releases by sending us an error report. The report is anonymous and confidential.</source>
        <translation>עזרו ל-Zelto לשפר גרסאות עתידיות על ידי שליחת דוח שגיאה. הדוח אנונימי וחסוי.</translation>
    </message>
    <message>
        <source>For further assistance, please contact Zelto Support (%1).</source>
        <translation>לעזרה נוספת, פנו לתמיכה של Zelto (%1).</translation>
    </message>
    <message>
        <source>View Report</source>
        <translation>הצגת הדוח</translation>
    </message>
    <message>
        <source>Send Report</source>
        <translation>שליחת הדוח</translation>
    </message>
    <message>
        <source>Don&apos;t Send</source>
        <translation>לא לשלוח</translation>
    </message>
</context>
<context>
    <name>FilesInUseDialog</name>
    <message>
        <source>The following applications should be closed before continuing the install:</source>
        <translation>יש לסגור את היישומים הבאים לפני המשך ההתקנה:</translation>
    </message>
    <message>
        <source>Automatically &amp;close applications and attempt to restart them after setup is complete.</source>
        <translation>&amp;סגירה אוטומטית של היישומים וניסיון להפעיל אותם מחדש בסיום ההתקנה.</translation>
    </message>
    <message>
        <source>Do &amp;not close applications. (A Reboot may be required.)</source>
        <translation>&amp;לא לסגור את היישומים. (ייתכן שתידרש הפעלה מחדש.)</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>אישור</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>ביטול</translation>
    </message>
</context>
<context>
    <name>QGuiApplication</name>
    <message>
        <source>QT_LAYOUT_DIRECTION</source>
        <translation>RTL</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Cancel</source>
        <translation>ביטול</translation>
    </message>
</context>
<context>
    <name>QtDownloader::ProxyDialog</name>
    <message>
        <source>Use Internet Explorer settings</source>
        <translation>שימוש בהגדרות של Internet Explorer</translation>
    </message>
    <message>
        <source>No proxy</source>
        <translation>ללא שרת proxy</translation>
    </message>
    <message>
        <source>Use other proxy:</source>
        <translation>שימוש בשרת proxy אחר:</translation>
    </message>
    <message>
        <source>Host:</source>
        <translation>שרת:</translation>
    </message>
    <message>
        <source>User name:</source>
        <translation>שם משתמש:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>סיסמה:</translation>
    </message>
    <message>
        <source>Type your user name and password.</source>
        <translation>הקלידו את שם המשתמש והסיסמה שלכם.</translation>
    </message>
    <message>
        <source>Authentication Required</source>
        <translation>נדרש אימות</translation>
    </message>
</context>
<context>
    <name>QtDownloader::QHttpManager</name>
    <message>
        <source>No target file or buffer for %1.</source>
        <translation>אין קובץ יעד או מאגר עבור %1.</translation>
    </message>
    <message>
        <source>Unable to open %1 for writing.</source>
        <translation>לא ניתן לפתוח את %1 לכתיבה.</translation>
    </message>
    <message>
        <source>Unable to open source file for reading.</source>
        <translation>לא ניתן לפתוח את קובץ המקור לקריאה.</translation>
    </message>
    <message>
        <source>Canceled</source>
        <translation>בוטל</translation>
    </message>
</context>
<context>
    <name>QtDownloader::QHttpWithResume</name>
    <message>
        <source>Internet access is disabled by the system administrator.</source>
        <translation>הגישה לאינטרנט הושבתה על ידי מנהל המערכת.</translation>
    </message>
    <message>
        <source>Unable to open %1 for writing.</source>
        <translation>לא ניתן לפתוח את %1 לכתיבה.</translation>
    </message>
    <message>
        <source>Unable to write to %1.</source>
        <translation>לא ניתן לכתוב אל %1.</translation>
    </message>
    <message>
        <source>The server reported %1 as unchanged, but there is no earlier copy of it.</source>
        <translation>השרת דיווח ש-%1 לא השתנה, אך אין ממנו עותק קודם.</translation>
    </message>
    <message>
        <source>The server sent a part of %1 that does not continue the partial download.</source>
        <translation>השרת שלח חלק של %1 שאינו ממשיך את ההורדה החלקית.</translation>
    </message>
    <message>
        <source>No file was received from %1.</source>
        <translation>לא התקבל קובץ מ-%1.</translation>
    </message>
    <message>
        <source>Download incomplete. Received %1 bytes, expected %2 bytes.</source>
        <translation>ההורדה לא הושלמה. התקבלו %1 בתים, היו צפויים %2 בתים.</translation>
    </message>
    <message>
        <source>Unable to rename %1 to %2.</source>
        <translation>לא ניתן לשנות את השם של %1 ל-%2.</translation>
    </message>
    <message>
        <source>The server sent no data for %1 seconds; the download timed out.</source>
        <translation>השרת לא שלח נתונים במשך %1 שניות; זמן ההורדה תם.</translation>
    </message>
    <message>
        <source>The download timed out: %1 bytes arrived in the last %2 seconds, fewer than %3.</source>
        <translation>זמן ההורדה תם: ב-%2 השניות האחרונות הגיעו %1 בתים, פחות מ-%3.</translation>
    </message>
</context>
<context>
    <name>SystemRestoreInstall</name>
    <message>
        <source>Installing %1</source>
        <translation>מתקין את %1</translation>
    </message>
    <message>
        <source>Uninstalling %1</source>
        <translation>מסיר את %1</translation>
    </message>
</context>
<context>
    <name>SystemRestoreProduct</name>
    <message>
        <source>Creating System Restore Point</source>
        <translation>יוצר נקודת שחזור מערכת</translation>
    </message>
</context>
<context>
    <name>ViewButton</name>
    <message>
        <source>View</source>
        <translation>הצגה</translation>
    </message>
</context>
<context>
    <name>ViewFileDialog</name>
    <message>
        <source>Contents of %1:</source>
        <translation>התוכן של %1:</translation>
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
</TS>

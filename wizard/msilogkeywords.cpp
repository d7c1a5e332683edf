/*
 * Builds the table that MsiActionTimings reads installer lines with. For each locale code it holds
 * the phrase that marks an action's start, the phrase that marks its end, and the phrase that
 * introduces the return value on an end line. Each phrase is matched as a substring, so a keyword
 * may carry right-to-left marks in front where a row needs them. The table is built fresh on each
 * call and returned by value, and callers keep it as a constant.
 */
#include "wizard/msilogkeywords.h"

#include "ui/layoutdirection.h"

namespace {

// Right-to-left languages write this mark into their action lines; it belongs to the keyword.
const QString Rlm(QChar(LayoutDirection::RightToLeftMark));

// One row before conversion; locale is plain ASCII text, converted with fromLatin1 when the row
// goes into the map.
struct KeywordRow
{
    const char *locale;
    QString startKeyword;
    QString endKeyword;
    QString returnKeyword;
};

} // namespace

// QMap orders the result by locale code, and a lookup with an absent code yields a default-built
// MsiLogKeywords.
QMap<QString, MsiLogKeywords> buildMsiKeywordTable()
{
    // Keys must match the wizard language codes exactly, such as "pt_BR" or "zh_TW". "en_US" must
    // stay, since it is the fallback for every unknown language and for every language or content
    // pack. en_US and en_GB share the same phrases.
    const KeywordRow rows[] = {
        {"ar", Rlm + Rlm + QStringLiteral("بدء الإجراء"), Rlm + QStringLiteral("تم انتهاء الإجراء"),
         QStringLiteral("إرجاع القيمة")},
        {"cs", QStringLiteral("Začátek akce"), Rlm + QStringLiteral("Akce ukončena"), QStringLiteral("Vrácená hodnota")},
        {"da", QStringLiteral("Handling startet"), QStringLiteral("Handling afsluttet"), QStringLiteral("Returværdi")},
        {"de", QStringLiteral("Aktion gestartet um"), QStringLiteral("Aktion beendet um"), QStringLiteral("Rückgabewert")},
        {"el", QStringLiteral("Έναρξη ενέργειας"), QStringLiteral("Τερματισμός ενέργειας"),
         QStringLiteral("Επιστρεφόμενη τιμή")},
        {"en_US", QStringLiteral("Action start"), QStringLiteral("Action ended"), QStringLiteral("Return value")},
        {"en_GB", QStringLiteral("Action start"), QStringLiteral("Action ended"), QStringLiteral("Return value")},
        {"es", QStringLiteral("La acción se inició a las"), QStringLiteral("La acción terminó a las"),
         QStringLiteral("Valor devuelto")},
        {"et", QStringLiteral("Toiming algas"), QStringLiteral("Toiming lõppes"), QStringLiteral("Tagastusväärtus")},
        {"fi", QStringLiteral("Toiminta alkoi"), QStringLiteral("Toiminta loppui"), QStringLiteral("Paluuarvo")},
        {"fr", QStringLiteral("Début de l\u2019action"), QStringLiteral("Fin de l\u2019action"),
         QStringLiteral("Valeur renvoyée")},
        {"he", QStringLiteral("תחילת הפעולה"), QStringLiteral("הפעולה הסתיימה"), QStringLiteral("ערך החזרה")},
        {"hu", QStringLiteral("Művelet kezdete"), QStringLiteral("Művelet vége"), QStringLiteral("Visszatérési érték")},
        {"it", QStringLiteral("Inizio operazione"), QStringLiteral("Fine operazione"), QStringLiteral("Valore restituito")},
        {"ja", QStringLiteral("操作開始"), QStringLiteral("操作終了"), QStringLiteral("戻り値")},
        {"ko", QStringLiteral("작업 시작"), QStringLiteral("작업 끝"), QStringLiteral("반환 값")},
        {"lt", QStringLiteral("Veiksmo pradžia"), QStringLiteral("Veiksmo pabaiga"), QStringLiteral("Grįžtamoji reikšmė")},
        {"lv", QStringLiteral("Darbība sākta"), QStringLiteral("Darbība pabeigta"), QStringLiteral("Atgriezta vērtība")},
        {"nb", QStringLiteral("Hendelse startet"), QStringLiteral("Hendelse stoppet"), QStringLiteral("Returverdi")},
        {"nl", QStringLiteral("Actie gestart"), QStringLiteral("Actie beëindigd"), QStringLiteral("Retourwaarde")},
        {"pl", QStringLiteral("Uruchomienie akcji"), QStringLiteral("Zakończenie akcji"), QStringLiteral("Wartość zwrócona")},
        {"pt_BR", QStringLiteral("Ação iniciada"), QStringLiteral("Ação concluída"), QStringLiteral("Valor de retorno")},
        {"ro", QStringLiteral("Început acțiune"), QStringLiteral("Sfârșit acțiune"), QStringLiteral("Valoare returnată")},
        {"ru", QStringLiteral("Начало действия"), QStringLiteral("Действие закончено"), QStringLiteral("Код возврата")},
        {"sk", QStringLiteral("Začiatok akcie"), QStringLiteral("Koniec akcie"), QStringLiteral("Vrátená hodnota")},
        {"sv", QStringLiteral("Åtgärd inleds"), QStringLiteral("Åtgärd slutförs"), QStringLiteral("Returvärde")},
        {"tr", QStringLiteral("Eylem başladı"), QStringLiteral("Eylem bitti"), QStringLiteral("Dönen değer")},
        {"zh_CN", QStringLiteral("操作开始"), QStringLiteral("操作结束"), QStringLiteral("返回值")},
        {"zh_TW", QStringLiteral("動作開始"), QStringLiteral("動作結束"), QStringLiteral("傳回值")},
    };

    // QMap::insert replaces an existing key, so a repeated locale code would keep only its last
    // row.
    QMap<QString, MsiLogKeywords> table;
    for (const KeywordRow &row : rows)
        table.insert(QString::fromLatin1(row.locale), {row.startKeyword, row.endKeyword, row.returnKeyword});
    return table;
}

// The licence agreement dialog the intro page shows: the agreement in English or in the
// language of any handwriting language pack that has a text, opened on the user-interface
// language, with right-to-left languages shown right-to-left. The texts are kept in the
// program's resources, one "License.txt" per language folder.
#pragma once

#include <QDialog>
#include <QDir>
#include <QList>

class CBaseProduct;
class CCorrimand;
class QComboBox;
class QTextEdit;

class CLicensePage : public QDialog
{
    Q_OBJECT

public:
    // The wizard is the dialog's parent. languagePacks are the handwriting packs (products
    // that are language packs); others are passed over.
    CLicensePage(const QList<CBaseProduct *> &languagePacks, CCorrimand *wizard);

    // Offers English and each pack's language that has a text, sorted by name, and shows
    // the user-interface language's text, else English, else the first. Runs once.
    void fillLanguages();

    QComboBox *languageBox() const { return m_languageBox; }
    QTextEdit *textView() const { return m_textView; }
    QDir licenceDir() const { return m_licenceDir; }

    // Reads a licence text: Unicode as its byte-order mark says, else UTF-8, never the
    // system's code page.
    static QString readText(const QString &path);

public slots:
    void onLanguageSelectionChanged(int index);

private:
    // Extracts the licence texts from the payload into the bundle's source folder and reads
    // them there; used when the resources lack the English text.
    void extractLicenceTexts();
    bool hasText(const QString &code) const;

    CCorrimand *m_wizard;
    QTextEdit *m_textView = nullptr;
    QComboBox *m_languageBox = nullptr;
    QList<CBaseProduct *> m_languagePacks;
    QDir m_licenceDir;
    bool m_filled = false;
};

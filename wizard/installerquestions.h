// Answers the questions Windows Installer asks while a package runs: at the reduced and
// full UI levels the user answers in a message box; at the levels none and basic, where the
// installer shows no window, the answer is chosen at once without asking.
#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

class InstallerQuestions
{
public:
    // The boxes take titleSource's window title; uiLevel carries its flag bits.
    InstallerQuestions(QWidget *titleSource, int uiLevel);

    // The one button that answers the question (none for an empty set at the quiet levels).
    QMessageBox::StandardButtons answer(const QString &text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::Icon icon) const;

    // The answer that lets the installation go on where it can: the first of Ignore,
    // YesToAll, Yes, Ok, Abort, Cancel, NoToAll, No, Retry and Close in the set, else
    // Discard when the set has it, else no button.
    static QMessageBox::StandardButtons automaticAnswer(QMessageBox::StandardButtons buttons);
    // The buttons' names for the log ("Retry, Cancel"); "none" for an empty set.
    static QString buttonNames(QMessageBox::StandardButtons buttons);
    // Whether the level shows no installer windows (none or basic).
    static bool answersItself(int uiLevel);

private:
    QMessageBox::StandardButtons askUser(const QString &text, QMessageBox::StandardButtons buttons,
                                         QMessageBox::Icon icon) const;

    QWidget *m_titleSource;
    int m_uiLevel;
};

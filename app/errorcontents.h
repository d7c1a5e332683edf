// What an error report holds: its facts (label and value) and its files, and the dialog
// that lists them, each file with a button that shows it.
#pragma once

#include "app/secretmask.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

class QTableWidget;

class ErrorContents : public QDialog
{
    Q_OBJECT

public:
    using File = QPair<QString, qint64>;    // absolute local path in native form, skip
    using Pair = QPair<QString, QString>;   // label, value

    explicit ErrorContents(QWidget *parent = nullptr);

    // Forgets the facts and files of the last report; the table is filled afresh.
    void clear();
    void addPair(const QString &label, const QString &value);
    // Lists the file when it exists; skip is the number of leading bytes left out.
    void addFile(const QString &path, qint64 skip);
    // The viewers show files as the report sends them.
    void setSecretMask(const SecretMask &mask) { m_mask = mask; }

    QList<File> files() const { return m_files; }
    QList<Pair> pairs() const { return m_pairs; }
    QTableWidget *table() const { return m_table; }

public slots:
    // Fills the table when the report's rows are not in it yet, then runs the dialog.
    void execErrorContents();

private:
    void fillTable();

    QList<File> m_files;
    QList<Pair> m_pairs;
    QTableWidget *m_table;
    bool m_filled = false;
    SecretMask m_mask;
};

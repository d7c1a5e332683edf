// The program's own wizard over the demo payload, assembled as the program's start assembles
// it, with a payload folder of its own. For tests whose target defines CORRIMAND_DEMO_DIR.
#pragma once

#include "app/corrimand.h"
#include "program/wizardassembly.h"
#include "common/uilevel.h"
#include "install/selfextract.h"

#include <QDir>
#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class AssembledWizard
{
public:
    // commandLine: the properties given on the program's command line; language: the run's
    // UI language code.
    explicit AssembledWizard(const QMap<QString, QString> &commandLine = {}, int uiLevel = UiLevel::Full,
                             const QString &language = QStringLiteral("en_US"))
    {
        const QString archive = QStringLiteral(CORRIMAND_DEMO_DIR "/Corrimand");
        CSelfExtract::createInstance(archive);
        QVERIFY(m_payload.isValid());
        wizard = std::make_unique<CCorrimand>(archive, QDir(m_payload.path()), language, uiLevel,
                                              false, true, true);
        initializeZWQWrapper(wizard.get(), archive, m_payload.path(), uiLevel, commandLine, false);
    }

private:
    // Made before the wizard and gone after it.
    QTemporaryDir m_payload;

public:
    std::unique_ptr<CCorrimand> wizard;
};

// The settings a run starts with, gathered from the command line, the admin file and
// the properties saved before a restart, and handed on by main.
#pragma once

#include "common/uilevel.h"

#include <QMap>
#include <QString>
#include <QStringList>

struct CStartupState
{
    QString archivePath;   // the file that carries the payload: the program itself by default
    QString payloadFolder; // where the payload is extracted
    bool outdirGiven = false;
    bool layoutMode = false; // packages come from an unpacked folder beside the program
    QString language;
    int uiLevel = UiLevel::Full;
    QString uiSwitch;                  // the "/q" switch that set uiLevel, as given; empty when none did
    bool uiLevelFromAdminFile = false; // an admin file beside the program raised uiLevel to basic
    QMap<QString, QString> propertyMap; // public property name -> value
    bool resume = false;
    bool dryRun = false;
    bool listMode = false;
    bool extractMode = false;
    bool debugErrorReport = false;
    QString adminFilePath;
    QString outputFile; // accepted for compatibility, used by nothing
    QStringList fileNames; // entries to extract, in the order given
    QStringList ignoredArguments; // arguments that matched no switch, in the order given
};

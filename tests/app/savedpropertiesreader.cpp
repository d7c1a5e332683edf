// Reads the saved restart properties as the resumed run does and prints them on standard
// output as a JSON array of [name, value] pairs.
#include "app/savedrestartproperties.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QMap<QString, QString> properties;
    SavedRestartProperties().mergeInto(properties);
    QJsonArray pairs;
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
        pairs.append(QJsonArray{it.key(), it.value()});
    const QByteArray json = QJsonDocument(pairs).toJson(QJsonDocument::Compact);
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    return 0;
}

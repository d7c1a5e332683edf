// A WQL data query of the form the stand-in answers:
//   select <property>[, <property>...] | * from <class> [where <property> = '<text>']
// Keywords, class and property names are case-insensitive; the text may be quoted with
// ' or " and takes backslash escapes.
#pragma once

#include <QString>
#include <QStringList>

namespace Platform {

class WqlQuery
{
public:
    // False, leaving the query empty, when the text does not have that form.
    bool parse(const QString &text);

    // The selected properties as written; empty for "*".
    QStringList properties() const { return m_properties; }
    bool selectsAll() const { return m_properties.isEmpty(); }
    QString className() const { return m_className; }

    bool hasCondition() const { return !m_conditionProperty.isEmpty(); }
    QString conditionProperty() const { return m_conditionProperty; }
    QString conditionValue() const { return m_conditionValue; }

private:
    QStringList m_properties;
    QString m_className;
    QString m_conditionProperty;
    QString m_conditionValue;
};

} // namespace Platform

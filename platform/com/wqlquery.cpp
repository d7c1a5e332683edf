/*
 * Parses a WQL select statement in two passes: tokenize splits the text into names, quoted texts
 * and three symbols, then a TokenReader walks that list while parse matches select, a property
 * list or *, from, a class and an optional where condition. Each take call advances the reader
 * only on a match. parse fills a local query and copies it into *this only once every token is
 * used, so any failure leaves the object empty.
 */
#include "platform/com/wqlquery.h"

#include <QVector>

namespace Platform {

namespace {

// Text holds a quoted value with its quotes removed and escapes resolved; Symbol holds one
// character.
struct Token
{
    enum Kind { Name, Text, Symbol };
    Kind kind;
    QString value;
};

// A name starts with a letter or underscore, so "_a1" is one Name token while "1a" fails tokenize,
// since a digit can start no token.
bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Splits the query into names, quoted texts and the symbols "*", "," and "=".
bool tokenize(const QString &text, QVector<Token> &tokens)
{
    int i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (isNameStart(c)) {
            const int start = i;
            while (i < text.size() && isNamePart(text.at(i)))
                ++i;
            tokens.append({Token::Name, text.mid(start, i - start)});
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString value;
            ++i;
            for (;;) {
                if (i >= text.size())
                    return false; // unterminated text
                const QChar d = text.at(i++);
                if (d == c)
                    break;
                // A backslash keeps the next character literally: 'it\'s' yields it's, and a
                // backslash as the last character counts as unterminated text.
                if (d == QLatin1Char('\\')) {
                    if (i >= text.size())
                        return false;
                    value.append(text.at(i++));
                } else {
                    value.append(d);
                }
            }
            tokens.append({Token::Text, value});
        } else if (c == QLatin1Char('*') || c == QLatin1Char(',') || c == QLatin1Char('=')) {
            tokens.append({Token::Symbol, QString(c)});
            ++i;
        } else {
            // Any other character, such as '(' or '<', makes the whole query invalid.
            return false;
        }
    }
    return true;
}

class TokenReader
{
public:
    explicit TokenReader(const QVector<Token> &tokens)
        : m_tokens(tokens)
    {
    }

    bool atEnd() const { return m_next >= m_tokens.size(); }

    // Only a Name token can match, compared without regard to case: SELECT passes, a quoted
    // 'select' never does.
    bool takeKeyword(const char *keyword)
    {
        if (atEnd() || m_tokens.at(m_next).kind != Token::Name
            || m_tokens.at(m_next).value.compare(QLatin1String(keyword), Qt::CaseInsensitive) != 0)
            return false;
        ++m_next;
        return true;
    }

    bool takeSymbol(char symbol)
    {
        if (atEnd() || m_tokens.at(m_next).kind != Token::Symbol
            || m_tokens.at(m_next).value != QLatin1Char(symbol))
            return false;
        ++m_next;
        return true;
    }

    bool take(Token::Kind kind, QString &value)
    {
        if (atEnd() || m_tokens.at(m_next).kind != kind)
            return false;
        value = m_tokens.at(m_next++).value;
        return true;
    }

private:
    // Refers to the caller's vector, which must outlive the reader; parse keeps both in one scope.
    const QVector<Token> &m_tokens;
    int m_next = 0;
};

// Keywords cannot serve as property or class names, so "select from from x" fails instead of
// selecting a property called from.
bool isKeyword(const QString &name)
{
    for (const char *keyword : {"select", "from", "where"}) {
        if (name.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

bool WqlQuery::parse(const QString &text)
{
    *this = WqlQuery();

    QVector<Token> tokens;
    if (!tokenize(text, tokens))
        return false;
    TokenReader reader(tokens);
    WqlQuery query;

    if (!reader.takeKeyword("select"))
        return false;
    // Either a lone * or a comma-separated list; "select a, from c" fails because after the comma
    // the next name is the keyword from.
    if (!reader.takeSymbol('*')) {
        do {
            QString property;
            if (!reader.take(Token::Name, property) || isKeyword(property))
                return false;
            query.m_properties.append(property);
        } while (reader.takeSymbol(','));
    }
    if (!reader.takeKeyword("from") || !reader.take(Token::Name, query.m_className)
        || isKeyword(query.m_className))
        return false;
    // One condition only, and its value must be quoted: "where Name = x" fails because x is a Name
    // token, not Text.
    if (reader.takeKeyword("where")) {
        if (!reader.take(Token::Name, query.m_conditionProperty)
            || isKeyword(query.m_conditionProperty) || !reader.takeSymbol('=')
            || !reader.take(Token::Text, query.m_conditionValue))
            return false;
    }
    // Trailing tokens, such as "and" with a second condition, make the query invalid.
    if (!reader.atEnd())
        return false;

    *this = query;
    return true;
}

} // namespace Platform

#include "gateway/rest_parser.h"

namespace backend::rest {

namespace {

QString unquote(const QString &s)
{
    if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"'))) {
        QString out;
        for (int i = 1; i < s.size() - 1; ++i) {
            if (s[i] == QLatin1Char('\\') && i + 1 < s.size() - 1)
                ++i;
            out.append(s[i]);
        }
        return out;
    }
    return s;
}

// Splits at top-level separators, honouring double quotes and nested brackets.
QStringList splitTop(const QString &s, QChar sep)
{
    QStringList out;
    QString cur;
    int depth = 0;
    bool quoted = false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (quoted) {
            cur.append(c);
            if (c == QLatin1Char('\\') && i + 1 < s.size())
                cur.append(s[++i]);
            else if (c == QLatin1Char('"'))
                quoted = false;
            continue;
        }
        if (c == QLatin1Char('"'))
            quoted = true;
        else if (c == QLatin1Char('(') || c == QLatin1Char('{') || c == QLatin1Char('['))
            ++depth;
        else if (c == QLatin1Char(')') || c == QLatin1Char('}') || c == QLatin1Char(']'))
            --depth;
        if (c == sep && depth == 0) {
            out.append(cur);
            cur.clear();
            continue;
        }
        cur.append(c);
    }
    if (quoted || depth != 0)
        throw ParseError(QStringLiteral("unbalanced quotes or parentheses"), s);
    out.append(cur);
    return out;
}

QString stripSpaces(const QString &s)
{
    QString out;
    bool quoted = false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('"') && (i == 0 || s[i - 1] != QLatin1Char('\\')))
            quoted = !quoted;
        if (!quoted && c.isSpace())
            continue;
        out.append(c);
    }
    return out;
}

// Index of the alias colon: a ':' that is not part of '::'.
int aliasColon(const QString &s)
{
    bool quoted = false;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('"'))
            quoted = !quoted;
        if (quoted || s[i] != QLatin1Char(':'))
            continue;
        if (i + 1 < s.size() && s[i + 1] == QLatin1Char(':'))
            return -1;
        return i;
    }
    return -1;
}

bool isName(const QString &s)
{
    return !s.isEmpty();
}

} // namespace

QString Field::key() const
{
    if (!alias.isEmpty())
        return alias;
    if (!path.isEmpty())
        return path.last().key;
    return column;
}

Field parseField(const QString &input)
{
    Field f;
    QString text = input;
    const int colon = aliasColon(text);
    if (colon > 0) {
        f.alias = unquote(text.left(colon));
        text = text.mid(colon + 1);
    }
    const int cast = text.lastIndexOf(QLatin1String("::"));
    if (cast > 0 && !text.mid(cast).contains(QLatin1Char('"'))) {
        f.cast = text.mid(cast + 2);
        text = text.left(cast);
        if (f.cast.isEmpty())
            throw ParseError(QStringLiteral("failed to parse select parameter (%1)").arg(input));
    }
    const int arrow = text.startsWith(QLatin1Char('"'))
                          ? text.indexOf(QLatin1String("->"), text.indexOf(QLatin1Char('"'), 1))
                          : text.indexOf(QLatin1String("->"));
    f.column = unquote(arrow < 0 ? text : text.left(arrow));
    if (arrow >= 0) {
        QString rest = text.mid(arrow);
        while (!rest.isEmpty()) {
            JsonStep step;
            if (rest.startsWith(QLatin1String("->>"))) {
                step.asText = true;
                rest = rest.mid(3);
            } else if (rest.startsWith(QLatin1String("->"))) {
                rest = rest.mid(2);
            } else {
                throw ParseError(QStringLiteral("failed to parse json path (%1)").arg(input));
            }
            const int next = rest.indexOf(QLatin1String("->"));
            step.key = unquote(next < 0 ? rest : rest.left(next));
            rest = next < 0 ? QString() : rest.mid(next);
            if (step.key.isEmpty())
                throw ParseError(QStringLiteral("failed to parse json path (%1)").arg(input));
            f.path.append(step);
        }
    }
    if (!isName(f.column))
        throw ParseError(QStringLiteral("failed to parse select parameter (%1)").arg(input));
    return f;
}

QList<SelectItem> parseSelect(const QString &raw)
{
    QList<SelectItem> items;
    const QString text = stripSpaces(raw);
    if (text.isEmpty())
        return items;
    for (const QString &part : splitTop(text, QLatin1Char(','))) {
        if (part.isEmpty())
            throw ParseError(QStringLiteral("failed to parse select parameter (%1)").arg(raw));
        SelectItem item;
        if (part == QLatin1String("*")) {
            item.kind = SelectItem::Kind::Star;
            items.append(item);
            continue;
        }
        const int open = part.indexOf(QLatin1Char('('));
        if (open >= 0 && !part.startsWith(QLatin1Char('"'))) {
            if (!part.endsWith(QLatin1Char(')')))
                throw ParseError(QStringLiteral("failed to parse select parameter (%1)").arg(raw));
            item.kind = SelectItem::Kind::Embed;
            QString head = part.left(open);
            const int colon = aliasColon(head);
            if (colon > 0) {
                item.alias = unquote(head.left(colon));
                head = head.mid(colon + 1);
            }
            const QStringList bits = head.split(QLatin1Char('!'));
            item.relation = unquote(bits[0]);
            for (int i = 1; i < bits.size(); ++i) {
                if (bits[i] == QLatin1String("inner"))
                    item.inner = true;
                else if (bits[i] == QLatin1String("left"))
                    item.inner = false;
                else if (item.hint.isEmpty())
                    item.hint = unquote(bits[i]);
                else
                    throw ParseError(QStringLiteral("failed to parse select parameter (%1)").arg(raw));
            }
            if (item.relation.isEmpty())
                throw ParseError(QStringLiteral("failed to parse select parameter (%1)").arg(raw));
            item.children = parseSelect(part.mid(open + 1, part.size() - open - 2));
            items.append(item);
            continue;
        }
        item.field = parseField(part);
        items.append(item);
    }
    return items;
}

Filter parseFilter(const Field &field, const QString &value)
{
    Filter f;
    f.field = field;
    QString rest = value;
    if (rest.startsWith(QLatin1String("not."))) {
        f.negate = true;
        rest = rest.mid(4);
    }
    const int dot = rest.indexOf(QLatin1Char('.'));
    if (dot <= 0)
        throw ParseError(QStringLiteral("failed to parse filter (%1)").arg(value));
    QString op = rest.left(dot);
    f.value = rest.mid(dot + 1);
    const int paren = op.indexOf(QLatin1Char('('));
    if (paren > 0) {
        if (!op.endsWith(QLatin1Char(')')))
            throw ParseError(QStringLiteral("failed to parse filter (%1)").arg(value));
        f.modifier = op.mid(paren + 1, op.size() - paren - 2);
        op = op.left(paren);
    }
    f.op = op;
    if (op == QLatin1String("in")) {
        if (!f.value.startsWith(QLatin1Char('(')) || !f.value.endsWith(QLatin1Char(')')))
            throw ParseError(QStringLiteral("failed to parse filter (%1)").arg(value));
        const QString inner = f.value.mid(1, f.value.size() - 2);
        if (!inner.isEmpty())
            for (const QString &item : splitTop(inner, QLatin1Char(',')))
                f.list.append(unquote(item));
    }
    return f;
}

namespace {

Condition parseLogicItem(const QString &item)
{
    Condition c;
    QString rest = item;
    bool negate = false;
    if (rest.startsWith(QLatin1String("not."))) {
        const QString after = rest.mid(4);
        if (after.startsWith(QLatin1String("or(")) || after.startsWith(QLatin1String("and("))) {
            negate = true;
            rest = after;
        }
    }
    for (const char *kw : {"or(", "and("}) {
        const QString k = QLatin1String(kw);
        if (rest.startsWith(k)) {
            c.logic = std::make_shared<Logic>(
                parseLogic(k == QLatin1String("or("), negate, rest.mid(k.size() - 1)));
            return c;
        }
    }
    // column.op.value, where a quoted column may hold dots
    int dot = -1;
    if (rest.startsWith(QLatin1Char('"'))) {
        const int close = rest.indexOf(QLatin1Char('"'), 1);
        dot = close < 0 ? -1 : rest.indexOf(QLatin1Char('.'), close);
    } else {
        dot = rest.indexOf(QLatin1Char('.'));
    }
    if (dot <= 0)
        throw ParseError(QStringLiteral("failed to parse logic tree (%1)").arg(item));
    Filter f = parseFilter(parseField(rest.left(dot)), rest.mid(dot + 1));
    if (f.op != QLatin1String("in"))
        f.value = unquote(f.value);
    c.filter = std::make_shared<Filter>(f);
    return c;
}

} // namespace

Logic parseLogic(bool isOr, bool negate, const QString &value)
{
    if (!value.startsWith(QLatin1Char('(')) || !value.endsWith(QLatin1Char(')')) || value.size() < 3)
        throw ParseError(QStringLiteral("failed to parse logic tree (%1)").arg(value));
    Logic l;
    l.isOr = isOr;
    l.negate = negate;
    for (const QString &item : splitTop(value.mid(1, value.size() - 2), QLatin1Char(','))) {
        if (item.isEmpty())
            throw ParseError(QStringLiteral("failed to parse logic tree (%1)").arg(value));
        l.items.append(parseLogicItem(item));
    }
    return l;
}

QList<OrderTerm> parseOrder(const QString &text)
{
    QList<OrderTerm> out;
    for (const QString &part : splitTop(stripSpaces(text), QLatin1Char(','))) {
        if (part.isEmpty())
            throw ParseError(QStringLiteral("failed to parse order (%1)").arg(text));
        QStringList bits;
        if (part.startsWith(QLatin1Char('"'))) {
            const int close = part.indexOf(QLatin1Char('"'), 1);
            if (close < 0)
                throw ParseError(QStringLiteral("failed to parse order (%1)").arg(text));
            bits.append(part.left(close + 1));
            const QString tail = part.mid(close + 1);
            if (!tail.isEmpty()) {
                if (!tail.startsWith(QLatin1Char('.')))
                    throw ParseError(QStringLiteral("failed to parse order (%1)").arg(text));
                bits.append(tail.mid(1).split(QLatin1Char('.')));
            }
        } else {
            bits = part.split(QLatin1Char('.'));
        }
        OrderTerm t;
        t.field = parseField(bits[0]);
        for (int i = 1; i < bits.size(); ++i) {
            if (bits[i] == QLatin1String("asc"))
                t.desc = false;
            else if (bits[i] == QLatin1String("desc"))
                t.desc = true;
            else if (bits[i] == QLatin1String("nullsfirst"))
                t.nulls = 1;
            else if (bits[i] == QLatin1String("nullslast"))
                t.nulls = 2;
            else
                throw ParseError(QStringLiteral("failed to parse order (%1)").arg(text));
        }
        out.append(t);
    }
    return out;
}

QStringList parseColumnList(const QString &text)
{
    QStringList out;
    for (const QString &c : splitTop(stripSpaces(text), QLatin1Char(','))) {
        if (c.isEmpty())
            throw ParseError(QStringLiteral("failed to parse columns parameter (%1)").arg(text));
        out.append(unquote(c));
    }
    return out;
}

} // namespace backend::rest

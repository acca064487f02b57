/*
 * Turns the text of select, filter, logic, order and column-list parameters into plain structures,
 * and throws ParseError where the text does not fit the grammar. Names, casts and most operators
 * pass through as text, since nothing here looks at a schema. Flat lists are cut by splitTop,
 * while select and logic trees go through a reader object that moves one position forward through
 * the text and recurses at each opening bracket. Both routes end in the same parts: parseField for
 * a column with its alias, cast and JSON path, and readOperator and readInList for the right-hand
 * side of a condition. Quotes stay in the text while it is being cut and come off last, so that
 * separators inside a quoted name do not split it.
 */
#include "gateway/rest_parser.h"

namespace backend::rest {

namespace {

const QChar kQuote = QLatin1Char('"');

// Takes off the outer quotes and resolves backslash escapes, so "a\"b" in quotes becomes a"b. Text
// without both quotes, a lone quote included, comes back unchanged.
QString unquote(const QString &s)
{
    if (s.size() >= 2 && s.startsWith(kQuote) && s.endsWith(kQuote)) {
        QString out;
        for (int i = 1; i < s.size() - 1; ++i) {
            // The bound leaves out the closing quote, so a backslash right before it is kept as a
            // character.
            if (s[i] == QLatin1Char('\\') && i + 1 < s.size() - 1)
                ++i;
            out.append(s[i]);
        }
        return out;
    }
    return s;
}

// Splits a flat list at top-level separators, honouring double quotes and brackets.
QStringList splitTop(const QString &s, QChar sep)
{
    // With ',' as separator, a,(b,c),d gives a / (b,c) / d. Pieces keep their quotes and
    // backslashes, so callers unquote them afterwards. Empty text gives one empty piece, not an
    // empty list, and each caller has to deal with that.
    QStringList out;
    QString cur;
    int depth = 0;
    bool quoted = false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (quoted) {
            cur.append(c);
            // The escaped character is copied together with its backslash, so an escaped quote
            // does not end the quoted stretch.
            if (c == QLatin1Char('\\') && i + 1 < s.size())
                cur.append(s[++i]);
            else if (c == kQuote)
                quoted = false;
            continue;
        }
        if (c == kQuote)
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
    // Checked only at the end: an open quote or bracket would have swallowed later separators, and
    // the pieces would be wrong without any sign of it.
    if (quoted || depth != 0)
        throw ParseError(QStringLiteral("unbalanced quotes or parentheses"), s);
    out.append(cur);
    return out;
}

// Drops white space outside double quotes, so "a, b" reads like "a,b" while a quoted name keeps
// its spaces. It must run before the text is cut, while the quotes are still there.
QString stripSpaces(const QString &s)
{
    QString out;
    bool quoted = false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == kQuote && (i == 0 || s[i - 1] != QLatin1Char('\\')))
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
    // The first colon outside quotes decides: n:price::text gives 1, while price::text gives -1
    // because its first colon opens a cast.
    bool quoted = false;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == kQuote)
            quoted = !quoted;
        if (quoted || s[i] != QLatin1Char(':'))
            continue;
        if (i + 1 < s.size() && s[i + 1] == QLatin1Char(':'))
            return -1;
        return i;
    }
    return -1;
}

// Returns the error for the caller to throw. Both readers test the depth before they recurse, so
// kMaxNesting also bounds how deep the call stack can grow on a request.
ParseError tooDeep(const char *what)
{
    return ParseError(QStringLiteral("failed to parse %1").arg(QLatin1String(what)),
                      QStringLiteral("More than %1 nested levels").arg(kMaxNesting));
}

// Position just past the double-quoted text starting at `at`, or -1 when it never ends.
int skipQuoted(const QString &s, int at)
{
    // Stepping over the character after a backslash keeps an escaped quote from ending the text.
    // The result may equal the size of the text, so callers test the position before they read on.
    for (int i = at + 1; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('\\'))
            ++i;
        else if (s[i] == kQuote)
            return i + 1;
    }
    return -1;
}

// [not.]op[(modifier)] into the filter.
void readOperator(Filter *f, QString op, const QString &whole)
{
    // For fts(english), the bracket is at 3 and the modifier is the 7 characters between the
    // brackets, leaving fts as the operator.
    const int paren = op.indexOf(QLatin1Char('('));
    if (paren > 0) {
        if (!op.endsWith(QLatin1Char(')')))
            throw ParseError(QStringLiteral("failed to parse filter (%1)").arg(whole));
        f->modifier = op.mid(paren + 1, op.size() - paren - 2);
        // The modifier has to come off before the checks below, so that match(any) is compared as
        // plain match and refused too.
        op = op.left(paren);
    }
    if (op.isEmpty())
        throw ParseError(QStringLiteral("failed to parse filter (%1)").arg(whole));
    // A regular expression can cost any time on a value of a few bytes ((.*){1,255} held a
    // connection until the statement timeout); the app never sends one.
    if (op == QLatin1String("match") || op == QLatin1String("imatch"))
        throw ParseError(
            QStringLiteral("failed to parse filter (%1)").arg(whole),
            QStringLiteral("The operators match and imatch are not accepted: the cost of a regular "
                           "expression has no bound. Use like or ilike."));
    f->op = op;
}

// Fills the list from the bracketed text in f->value, which must be set before the call and is
// left as it is. `whole` only serves the error message.
void readInList(Filter *f, const QString &whole)
{
    if (!f->value.startsWith(QLatin1Char('(')) || !f->value.endsWith(QLatin1Char(')')))
        throw ParseError(QStringLiteral("failed to parse filter (%1)").arg(whole));
    const QString inner = f->value.mid(1, f->value.size() - 2);
    // in.() is accepted and leaves the list empty. Without this test splitTop would return one
    // empty piece, and the list would hold an empty string.
    if (!inner.isEmpty())
        for (const QString &item : splitTop(inner, QLatin1Char(',')))
            f->list.append(unquote(item));
}

// select=a,b:c::text,rel!hint(d,e(f)): one pass, each embed read where it opens.
class SelectReader
{
public:
    // Both strings are held by reference and must outlive the reader. Positions refer to m_text,
    // which has its spaces stripped, while errors quote m_raw as the client sent it.
    SelectReader(const QString &text, const QString &raw) : m_text(text), m_raw(raw) {}

    QList<SelectItem> read()
    {
        QList<SelectItem> items = list(0, false);
        if (m_pos != m_text.size())
            throw failed();
        return items;
    }

private:
    ParseError failed() const
    {
        return ParseError(QStringLiteral("failed to parse select parameter (%1)").arg(m_raw));
    }

    // Reads items up to the end of the text at the top level, or up to and including the matching
    // ')' when nested. A nested list that meets the end of the text fails, and so does a ')' at
    // the top level.
    QList<SelectItem> list(int depth, bool nested)
    {
        QList<SelectItem> items;
        if (nested && m_pos < m_text.size() && m_text[m_pos] == QLatin1Char(')')) {
            ++m_pos; // rel() reads as rel(*)
            return items;
        }
        for (;;) {
            // A trailing comma fails here, because item() finds no text before the end or the
            // bracket.
            items.append(item(depth));
            if (m_pos >= m_text.size()) {
                if (nested)
                    throw failed();
                return items;
            }
            const QChar c = m_text[m_pos++];
            if (c == QLatin1Char(','))
                continue;
            if (c == QLatin1Char(')') && nested)
                return items;
            throw failed();
        }
    }

    // Reads up to a ',' or bracket outside quotes and then decides by what stopped it: '(' makes
    // the text an embed head, anything else a star or a field. The stopping ',' or ')' is left for
    // list().
    SelectItem item(int depth)
    {
        const int start = m_pos;
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos];
            if (c == kQuote) {
                m_pos = skipQuoted(m_text, m_pos);
                if (m_pos < 0)
                    throw failed();
                continue;
            }
            if (c == QLatin1Char(',') || c == QLatin1Char('(') || c == QLatin1Char(')'))
                break;
            ++m_pos;
        }
        const QString head = m_text.mid(start, m_pos - start);
        if (head.isEmpty())
            throw failed();
        SelectItem item;
        if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('(')) {
            // Tested before the children are read, so the recursion stops at the limit and not
            // after it.
            if (depth + 1 > kMaxNesting)
                throw tooDeep("select parameter");
            ++m_pos;
            readEmbedHead(&item, head);
            item.children = list(depth + 1, true);
            return item;
        }
        // Compared with the quotes still on, so a quoted "*" is read as a column name.
        if (head == QLatin1String("*")) {
            item.kind = SelectItem::Kind::Star;
            return item;
        }
        item.field = parseField(head);
        return item;
    }

    // Reads alias:relation!hint!inner. From who:users!author_id!inner come alias who, relation
    // users, hint author_id and an inner join. The words inner and left may stand before or after
    // the hint, the last of them wins, and a second hint is an error.
    void readEmbedHead(SelectItem *item, QString head) const
    {
        item->kind = SelectItem::Kind::Embed;
        const int colon = aliasColon(head);
        if (colon > 0) {
            item->alias = unquote(head.left(colon));
            head = head.mid(colon + 1);
        }
        const QStringList bits = head.split(QLatin1Char('!'));
        item->relation = unquote(bits[0]);
        for (int i = 1; i < bits.size(); ++i) {
            if (bits[i] == QLatin1String("inner"))
                item->inner = true;
            else if (bits[i] == QLatin1String("left"))
                item->inner = false;
            else if (item->hint.isEmpty())
                item->hint = unquote(bits[i]);
            else
                throw failed();
        }
        if (item->relation.isEmpty())
            throw failed();
    }

    const QString &m_text;
    const QString &m_raw;
    int m_pos = 0;
};

// or=(a.eq.1,and(b.gt.2,c.like.x_(*)),d.in.(1,2)): one pass, each group read where it opens.
class LogicReader
{
public:
    // Spaces are not stripped here, unlike in select and order, because they may belong to a
    // filter value.
    explicit LogicReader(const QString &text) : m_text(text) {}

    // The caller has already taken the outer or/and and any negation from elsewhere, so the text
    // starts at the bracket. That bracket counts as level 1, and text after its closing bracket is
    // an error.
    Logic read(bool isOr, bool negate)
    {
        if (!at(QLatin1String("(")))
            throw failed();
        Logic l = group(isOr, negate, 1);
        if (m_pos != m_text.size())
            throw failed();
        return l;
    }

private:
    ParseError failed() const
    {
        return ParseError(QStringLiteral("failed to parse logic tree (%1)").arg(m_text));
    }

    bool at(QLatin1String word) const { return QStringView(m_text).mid(m_pos).startsWith(word); }

    // At the group's '('.
    Logic group(bool isOr, bool negate, int depth)
    {
        ++m_pos;
        Logic l;
        l.isOr = isOr;
        l.negate = negate;
        for (;;) {
            l.items.append(item(depth));
            if (m_pos >= m_text.size())
                throw failed();
            const QChar c = m_text[m_pos++];
            if (c == QLatin1Char(','))
                continue;
            if (c == QLatin1Char(')'))
                return l;
            throw failed();
        }
    }

    // Sets exactly one of the two pointers: logic for a nested group, filter for a plain
    // condition.
    Condition item(int depth)
    {
        Condition c;
        // Each word includes its '(', so a column that happens to be called or, as in or.eq.1,
        // still reads as a filter.
        for (const auto &[word, isOr, negate] : {std::tuple{QLatin1String("not.or("), true, true},
                                                 std::tuple{QLatin1String("not.and("), false, true},
                                                 std::tuple{QLatin1String("or("), true, false},
                                                 std::tuple{QLatin1String("and("), false, false}}) {
            if (!at(word))
                continue;
            if (depth + 1 > kMaxNesting)
                throw tooDeep("logic tree");
            // Stops on the '(' because group() steps over it itself: not.or( has 7 characters and
            // the position moves by 6.
            m_pos += int(word.size()) - 1;
            c.logic = std::make_shared<Logic>(group(isOr, negate, depth + 1));
            return c;
        }
        c.filter = std::make_shared<Filter>(filter());
        return c;
    }

    // Up to the next '.' outside quotes; the '.' is taken.
    QString upToDot()
    {
        const int start = m_pos;
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos];
            if (c == kQuote) {
                m_pos = skipQuoted(m_text, m_pos);
                if (m_pos < 0)
                    throw failed();
                continue;
            }
            // A ')' does not stop the scan, since an operator such as fts(english) ends with one
            // before its dot.
            if (c == QLatin1Char('.'))
                return m_text.mid(start, m_pos++ - start);
            // A comma before the dot means the condition is incomplete. Reading on would take the
            // dot of the next condition.
            if (c == QLatin1Char(','))
                break;
            ++m_pos;
        }
        throw failed();
    }

    // Reads field, optional not., operator and value in that order. For a.not.eq.1 the field is a,
    // negate is set, the operator is eq and the value 1. How the value ends depends on the
    // operator and on its first character.
    Filter filter()
    {
        const int start = m_pos;
        Filter f;
        f.field = parseField(upToDot());
        if (at(QLatin1String("not."))) {
            f.negate = true;
            m_pos += 4;
        }
        const QString op = upToDot();
        readOperator(&f, op, m_text);
        const int valueStart = m_pos;
        if (f.op == QLatin1String("in")) {
            if (!at(QLatin1String("(")))
                throw failed();
            // Quoted items are skipped whole, so a ')' inside one does not close the list.
            while (m_pos < m_text.size() && m_text[m_pos] != QLatin1Char(')')) {
                if (m_text[m_pos] == kQuote) {
                    m_pos = skipQuoted(m_text, m_pos);
                    if (m_pos < 0)
                        throw failed();
                } else {
                    ++m_pos;
                }
            }
            if (m_pos >= m_text.size())
                throw failed();
            // The increment takes in the closing bracket, which readInList requires: d.in.(1,2)
            // gives the value (1,2).
            f.value = m_text.mid(valueStart, ++m_pos - valueStart);
            readInList(&f, m_text.mid(start, m_pos - start));
        } else if (at(QLatin1String("\""))) {
            // Quotes let a value hold commas and brackets. They come off here, so the filter
            // carries the bare text.
            m_pos = skipQuoted(m_text, m_pos);
            if (m_pos < 0)
                throw failed();
            f.value = unquote(m_text.mid(valueStart, m_pos - valueStart));
        } else if (at(QLatin1String("{"))) {
            // An array literal such as {a,b} is taken up to its brace, so that its commas do not
            // end the condition.
            const int close = m_text.indexOf(QLatin1Char('}'), m_pos);
            if (close < 0)
                throw failed();
            m_pos = close + 1;
            f.value = m_text.mid(valueStart, m_pos - valueStart);
        } else {
            while (m_pos < m_text.size() && m_text[m_pos] != QLatin1Char(',') &&
                   m_text[m_pos] != QLatin1Char(')'))
                ++m_pos;
            f.value = m_text.mid(valueStart, m_pos - valueStart);
        }
        return f;
    }

    const QString &m_text;
    int m_pos = 0;
};

} // namespace

// The alias wins, then the last step of the JSON path, then the column: data->a->>b gives b, and
// x:data->a gives x.
QString Field::key() const
{
    if (!alias.isEmpty())
        return alias;
    if (!path.isEmpty())
        return path.last().key;
    return column;
}

// Peels the text from the outside in: alias in front, cast at the end, then column and JSON path.
// n:data->a->>b::text gives alias n, cast text, column data and the steps a (JSON) and b (as
// text).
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
    // A quote after the '::' means it lies inside a quoted name or key, where it is not a cast.
    if (cast > 0 && !text.mid(cast).contains(kQuote)) {
        f.cast = text.mid(cast + 2);
        text = text.left(cast);
        if (f.cast.isEmpty())
            throw ParseError(QStringLiteral("failed to parse select parameter (%1)").arg(input));
    }
    // For a quoted column the search starts at its closing quote, so an arrow inside the name is
    // not taken for a path.
    const int arrow = text.startsWith(kQuote) ? text.indexOf(QLatin1String("->"), text.indexOf(kQuote, 1))
                                              : text.indexOf(QLatin1String("->"));
    f.column = unquote(arrow < 0 ? text : text.left(arrow));
    if (arrow >= 0) {
        QString rest = text.mid(arrow);
        while (!rest.isEmpty()) {
            JsonStep step;
            // Tested before ->, which is a prefix of it. The other way round, ->>b would give a
            // JSON step with the key >b.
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
            // The rest keeps its leading arrow, which tells the next round whether that step is
            // JSON or text.
            rest = next < 0 ? QString() : rest.mid(next);
            if (step.key.isEmpty())
                throw ParseError(QStringLiteral("failed to parse json path (%1)").arg(input));
            f.path.append(step);
        }
    }
    if (f.column.isEmpty())
        throw ParseError(QStringLiteral("failed to parse select parameter (%1)").arg(input));
    return f;
}

// An empty or blank parameter gives an empty list and no error, so a caller can treat it like a
// missing select.
QList<SelectItem> parseSelect(const QString &raw)
{
    const QString text = stripSpaces(raw);
    if (text.isEmpty())
        return {};
    return SelectReader(text, raw).read();
}

// Reads the value side of a column filter, where the field is already parsed. From not.eq.1.5 come
// negate, the operator eq and the value 1.5: only the first dot after not. separates. Apart from
// in lists, the value is kept as sent, quotes included.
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
    // Covers both a missing dot and one at the very start, which would leave no operator.
    if (dot <= 0)
        throw ParseError(QStringLiteral("failed to parse filter (%1)").arg(value));
    readOperator(&f, rest.left(dot), value);
    f.value = rest.mid(dot + 1);
    if (f.op == QLatin1String("in"))
        readInList(&f, value);
    return f;
}

// Each call needs its own reader, because the position starts at 0 and only moves forward.
Logic parseLogic(bool isOr, bool negate, const QString &value)
{
    return LogicReader(value).read(isOr, negate);
}

// Each term is a field followed by dot-separated words, as in a.desc.nullslast. Words may come in
// either order and a later one overrides an earlier one of its kind. Empty text is an error, since
// splitTop still returns one empty piece.
QList<OrderTerm> parseOrder(const QString &text)
{
    QList<OrderTerm> out;
    for (const QString &part : splitTop(stripSpaces(text), QLatin1Char(','))) {
        if (part.isEmpty())
            throw ParseError(QStringLiteral("failed to parse order (%1)").arg(text));
        QStringList bits;
        // A quoted name may contain dots, so it is set aside before the split: "a.b".desc gives
        // the name "a.b" and the word desc.
        if (part.startsWith(kQuote)) {
            const int close = part.indexOf(kQuote, 1);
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
        // The first piece goes through parseField with its quotes on, so a JSON path such as
        // data->>a can be sorted by as well.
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

// Names come back unquoted, in the order given and with duplicates kept. An empty entry, as left
// by a trailing comma or an empty parameter, is an error.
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

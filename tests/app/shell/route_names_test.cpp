// Route names are written once, in core/navigation/route_names.h, and the route table registers
// each of them; the sources open, compare and store routes by those names, never by a text of
// their own (read from the sources, so a new text that names a route is caught).
#include "core/navigation/route_names.h"
#include "routes/app_pages.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

const QString kSource = QStringLiteral(KORVANI_SOURCE_DIR);
const QString kNamesFile = QStringLiteral("app/core/navigation/route_names.h");

// Files that still write route names as texts; they take the names when their own work lands.
const QSet<QString> kPending = {};

QString read(const QString &relative)
{
    QFile file(QDir(kSource).filePath(relative));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The string literals of a C++ source, comments left out.
QStringList literalsOf(const QString &code)
{
    QStringList literals;
    const qsizetype size = code.size();
    const auto at = [&](qsizetype i) { return i >= 0 && i < size ? code.at(i).unicode() : char16_t(0); };
    const auto isHex = [](char16_t c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = at(i);
        if (c == u'/' && at(i + 1) == u'/') {
            i = code.indexOf(u'\n', i);
        } else if (c == u'/' && at(i + 1) == u'*') {
            i = code.indexOf(u"*/", i + 2);
            if (i >= 0)
                ++i;
        } else if (c == u'\'' && isHex(at(i - 1)) && isHex(at(i + 1))) {
            // A digit separator, as in 60'000.
        } else if (c == u'\'') {
            // A character literal, such as '"'.
            i = code.indexOf(u'\'', i + (at(i + 1) == u'\\' ? 3 : 2));
        } else if (c == u'"') {
            const qsizetype start = i + 1;
            for (i = start; i < size && at(i) != u'"'; ++i) {
                if (at(i) == u'\\')
                    ++i;
            }
            literals.append(code.mid(start, i - start));
        }
        if (i < 0)
            break;
    }
    return literals;
}

QSet<QString> registered()
{
    QSet<QString> names;
    for (const AppRoute &route : AppPages::routes())
        names.insert(route.name);
    return names;
}

TEST(RouteNames, EveryNameIsWrittenOnceAndRegistered)
{
    const QString text = read(kNamesFile);
    ASSERT_FALSE(text.isEmpty());
    static const QRegularExpression definition(
        QString::fromLatin1(R"re(inline constexpr QLatin1StringView (\w+)\{"([^"]+)"\};)re"));
    QSet<QString> identifiers;
    QSet<QString> names;
    for (const QRegularExpressionMatch &m : definition.globalMatch(text)) {
        EXPECT_FALSE(identifiers.contains(m.captured(1))) << m.captured(1).toStdString();
        EXPECT_FALSE(names.contains(m.captured(2))) << "written twice: " << m.captured(2).toStdString();
        identifiers.insert(m.captured(1));
        names.insert(m.captured(2));
    }
    EXPECT_EQ(names, registered()) << "the table registers every name, and only those";
    EXPECT_EQ(names.size(), AppPages::routes().size()) << "one route per name";
    // The names as the code reads them.
    EXPECT_EQ(QString(Routes::shopDashboard), QStringLiteral("/shop/dashboard"));
    EXPECT_NE(AppPages::route(Routes::customerJoinPreview), nullptr);
}

TEST(RouteNames, TheSourcesNameRoutesOnlyThroughTheNames)
{
    const QSet<QString> names = registered();
    // A text that reads like a route: its first part is one of the routes'.
    QSet<QString> firsts;
    for (const QString &name : names)
        firsts.insert(name.section(u'/', 1, 1));
    QStringList unnamed;
    QStringList unknown;
    QSet<QString> pendingSeen;
    int scanned = 0;
    QDirIterator files(QDir(kSource).filePath(QStringLiteral("app")),
                       {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = QDir(kSource).relativeFilePath(files.next());
        if (path == kNamesFile)
            continue;
        ++scanned;
        for (const QString &literal : literalsOf(read(path))) {
            if (!literal.startsWith(u'/') || !firsts.contains(literal.section(u'/', 1, 1)))
                continue;
            if (!names.contains(literal))
                unknown.append(path + u' ' + literal);
            else if (kPending.contains(path))
                pendingSeen.insert(path);
            else
                unnamed.append(path + u' ' + literal);
        }
    }
    EXPECT_GT(scanned, 500) << "the sources were found";
    EXPECT_EQ(unknown.join(u'\n').toStdString(), "") << "texts that name no route of the table";
    EXPECT_EQ(unnamed.join(u'\n').toStdString(), "") << "write Routes:: names instead";
    // A file that took the names leaves the list.
    EXPECT_EQ(QStringList((kPending - pendingSeen).values()).join(u'\n').toStdString(), "");
}

} // namespace

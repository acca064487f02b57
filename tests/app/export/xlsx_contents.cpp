/*
 * Turns a workbook's bytes into rows of strings by writing them to a temporary folder, unpacking
 * them there and reading the XML parts in turn. The relationships and the shared strings are read
 * before the sheets, because a sheet is found through the former and its cells point into the
 * latter. A step that fails throws std::runtime_error, so a caller gets whole contents or none.
 */
#include "xlsx_contents.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <stdexcept>

namespace exporttest {

namespace {

using namespace Qt::StringLiterals;

// Unpacks the whole archive once: one `unzip` run per workbook.
void unpack(const QString &archive, const QString &folder)
{
    QProcess unzip;
    // -o overwrites without stopping to ask; -d creates the folder, which does not exist yet.
    unzip.start(u"unzip"_s, {u"-q"_s, u"-o"_s, archive, u"-d"_s, folder});
    // waitForFinished is also false when unzip could not be started. The exit code means something
    // only after a normal exit, hence the order.
    if (!unzip.waitForFinished(10000) || unzip.exitStatus() != QProcess::NormalExit || unzip.exitCode() != 0)
        throw std::runtime_error("unzip could not unpack the workbook");
}

QByteArray part(const QString &folder, const QString &name)
{
    QFile file(folder + u'/' + name);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the workbook has no " + name.toStdString());
    return file.readAll();
}

// atEnd() also turns true on a parse error, so the reading loops end quietly on broken XML. This
// must follow each of them, or a cut-off part would pass as a short one.
void check(const QXmlStreamReader &xml, const QString &part)
{
    if (xml.hasError())
        throw std::runtime_error(part.toStdString() + ": " + xml.errorString().toStdString());
}

// The position in the list is the index the cells use, so an item without text is still added as
// "". Runs are joined: "Ab" and "c" in one item give "Abc". Text inside rPh is left out.
QStringList sharedStrings(const QByteArray &bytes)
{
    QStringList strings;
    QXmlStreamReader xml(bytes);
    QString current;
    bool inItem = false;
    bool inPhonetic = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == "si"_L1) {
                inItem = true;
                current.clear();
            } else if (xml.name() == "rPh"_L1) {
                inPhonetic = true;
            } else if (xml.name() == "t"_L1 && inItem && !inPhonetic) {
                current += xml.readElementText();
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == "si"_L1) {
                strings.append(current);
                inItem = false;
            } else if (xml.name() == "rPh"_L1) {
                inPhonetic = false;
            }
        }
    }
    check(xml, u"sharedStrings"_s);
    return strings;
}

// Zero-based column of a reference such as "AB12".
int columnOf(const QString &ref)
{
    int column = 0;
    for (const QChar ch : ref) {
        if (!ch.isLetter())
            break;
        // Letters are digits from 1 to 26 with no zero: in "AB12" A gives 1, B gives 1 * 26 + 2 =
        // 28, and the result is 27. Without letters it is -1.
        column = column * 26 + (ch.toUpper().unicode() - 'A' + 1);
    }
    return column - 1;
}

int rowOf(const QString &ref)
{
    qsizetype i = 0;
    while (i < ref.size() && ref.at(i).isLetter())
        ++i;
    // "AB12" gives 11; without digits toInt is 0 and the result -1.
    return ref.mid(i).toInt() - 1;
}

// A sheet may leave out empty cells, so those present are gathered in sorted maps and spread into
// a full rectangle at the end. A cell is settled at its closing tag, when its formula, value and
// inline text have been seen.
QList<QStringList> readSheet(const QString &name, const QByteArray &bytes, const QStringList &shared,
                             QStringList &nonText)
{
    QMap<int, QMap<int, QString>> cells;
    QXmlStreamReader xml(bytes);
    QString ref, type, value, inlineText;
    bool hasFormula = false;
    bool inCell = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == "c"_L1) {
                inCell = true;
                ref = xml.attributes().value("r"_L1).toString();
                type = xml.attributes().value("t"_L1).toString();
                value.clear();
                inlineText.clear();
                hasFormula = false;
            } else if (inCell && xml.name() == "f"_L1) {
                hasFormula = true;
            } else if (inCell && xml.name() == "v"_L1) {
                value = xml.readElementText();
            } else if (inCell && xml.name() == "t"_L1) {
                inlineText += xml.readElementText();
            }
        } else if (xml.isEndElement() && xml.name() == "c"_L1) {
            inCell = false;
            QString text;
            // This comes on top of the type check: a formula with a cached string, type "str", is
            // listed twice.
            if (hasFormula)
                nonText.append(name + u'!' + ref + u": formula"_s);
            if (type == "s"_L1) {
                bool ok = false;
                const int index = value.toInt(&ok);
                if (!ok || index < 0 || index >= shared.size())
                    throw std::runtime_error("a shared-string index out of range in " + name.toStdString());
                text = shared.at(index);
            } else if (type == "inlineStr"_L1) {
                text = inlineText;
            } else {
                // A cell without a type attribute, as numbers often are, is listed as type "" and
                // keeps its raw value as text.
                nonText.append(name + u'!' + ref + u": type \""_s + type + u"\""_s);
                text = value;
            }
            cells[rowOf(ref)][columnOf(ref)] = text;
        }
    }
    check(xml, name);

    // The last keys set the size, not the number of cells: with only B1 and D3 filled, the width
    // is 4, the height 3, and row 2 is four empty strings.
    int width = 0;
    for (const auto &row : cells)
        width = std::max(width, row.isEmpty() ? 0 : row.lastKey() + 1);
    const int height = cells.isEmpty() ? 0 : cells.lastKey() + 1;
    QList<QStringList> rows;
    for (int r = 0; r < height; ++r) {
        QStringList row;
        for (int c = 0; c < width; ++c)
            row.append(cells.value(r).value(c));
        rows.append(row);
    }
    return rows;
}

} // namespace

XlsxContents readXlsx(const QByteArray &bytes)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        throw std::runtime_error("no temporary folder");
    const QString archive = folder.filePath(u"read.xlsx"_s);
    QFile file(archive);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("the workbook could not be written for reading");
    // Writes are buffered; closing flushes them before unzip opens the file.
    file.close();
    const QString parts = folder.filePath(u"parts"_s);
    unpack(archive, parts);

    // Relationship id -> part, then the sheets in workbook order.
    QHash<QString, QString> targets;
    QXmlStreamReader rels(part(parts, u"xl/_rels/workbook.xml.rels"_s));
    while (!rels.atEnd()) {
        rels.readNext();
        if (rels.isStartElement() && rels.name() == "Relationship"_L1)
            targets.insert(rels.attributes().value("Id"_L1).toString(),
                           rels.attributes().value("Target"_L1).toString());
    }
    check(rels, u"workbook.xml.rels"_s);

    const QStringList shared = sharedStrings(part(parts, u"xl/sharedStrings.xml"_s));

    XlsxContents contents;
    QXmlStreamReader workbook(part(parts, u"xl/workbook.xml"_s));
    while (!workbook.atEnd()) {
        workbook.readNext();
        if (!workbook.isStartElement() || workbook.name() != "sheet"_L1)
            continue;
        const QString name = workbook.attributes().value("name"_L1).toString();
        QString id;
        for (const QXmlStreamAttribute &attribute : workbook.attributes()) {
            // name() comes without the prefix, so the namespaced relationship id matches and
            // "sheetId" does not.
            if (attribute.name() == "id"_L1)
                id = attribute.value().toString();
        }
        QString target = targets.value(id);
        if (target.isEmpty())
            throw std::runtime_error("a sheet without its part: " + name.toStdString());
        // A leading slash counts from the archive root, anything else from xl/:
        // "/xl/worksheets/sheet1.xml" and "worksheets/sheet1.xml" end up the same.
        target = target.startsWith(u'/') ? target.mid(1) : u"xl/"_s + target;
        contents.sheetNames.append(name);
        contents.rows.insert(name, readSheet(name, part(parts, target), shared, contents.nonTextCells));
    }
    check(workbook, u"workbook.xml"_s);
    return contents;
}

} // namespace exporttest

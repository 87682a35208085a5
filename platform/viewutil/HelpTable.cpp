/*
 * Parses the help table into topics, kept in line order, and a map from help number to page.
 * Construction opens the page of each line to find its title, while pageText reads the file anew
 * at each call. A file that cannot be opened reads as empty text, so a missing table gives no
 * topics and an empty contents page.
 */
#include "platform/viewutil/HelpTable.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace {
QString readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}
} // namespace

const HelpTable& HelpTable::cv()
{
    static const HelpTable table(readAll(QStringLiteral(":/help/CV.table")), QStringLiteral(":/help/"));
    return table;
}

HelpTable::HelpTable(const QString& tableText, const QString& folder) : folder_(folder)
{
    static const QRegularExpression titleTag(QStringLiteral("<title>([^<]*)</title>"),
                                             QRegularExpression::CaseInsensitiveOption);
    for (QString line : tableText.split(QLatin1Char('\n'))) {
        // Text from the first # on is dropped: "a.html 12 x 13 # note" gives page a.html with
        // numbers 12 and 13, the word x being skipped below.
        line = line.section(QLatin1Char('#'), 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        const QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        Topic topic;
        topic.page = words.front();
        for (qsizetype i = 1; i < words.size(); ++i) {
            bool ok = false;
            const int number = words[i].toInt(&ok);
            if (!ok)
                continue;
            topic.numbers.push_back(number);
            // emplace keeps the first entry, so a number named on two lines answers with the
            // earlier page.
            pages_.emplace(number, topic.page);
        }
        const QRegularExpressionMatch m = titleTag.match(pageText(topic.page));
        // A page that is missing or has no title tag is listed under its file name.
        topic.title = m.hasMatch() ? m.captured(1).trimmed() : topic.page;
        topics_.push_back(std::move(topic));
    }
}

QString HelpTable::pageOf(int number) const
{
    const auto it = pages_.find(number);
    return it == pages_.end() ? QString() : it->second;
}

QString HelpTable::contentsPage() const { return topics_.empty() ? QString() : topics_.front().page; }

QString HelpTable::pageText(const QString& page) const { return readAll(folder_ + page); }

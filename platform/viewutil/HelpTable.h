#pragma once
// HelpTable: the help table of the program, shipped with it ("CV", resources/help).
// Each line names a topic page and the help numbers it answers; the lines' order is
// the order of the help window's contents. A help number no line names answers the
// contents page.

#include <QString>

#include <map>
#include <vector>

class HelpTable
{
public:
    struct Topic
    {
        QString page;  // file name inside the help folder, e.g. "edit-input-signals.html"
        QString title; // the page's <title>
        std::vector<int> numbers;
    };

    // The program's table, read once from the shipped help folder.
    static const HelpTable& cv();
    // A table from its text and the folder its pages are in (tests).
    HelpTable(const QString& tableText, const QString& folder);

    // The folder URL the pages are read from ("qrc:/help/").
    const QString& folder() const { return folder_; }
    // The topic page of `number`; empty when the table has none.
    QString pageOf(int number) const;
    // The contents page (the first line of the table).
    QString contentsPage() const;
    const std::vector<Topic>& topics() const { return topics_; }
    // The page's text as the help window shows it (HTML), empty when it is not there.
    QString pageText(const QString& page) const;

private:
    QString folder_;
    std::vector<Topic> topics_;
    std::map<int, QString> pages_;
};

#pragma once
// The labels of a table's title row: a string-table text at fractions of the row.

#include "platform/viewutil/StrTextBox.h"

#include <initializer_list>

struct ColumnTitle
{
    int textId;
    double x, y, width, height;
};

inline void makeColumnTitles(QWidget* row, std::initializer_list<ColumnTitle> titles)
{
    for (const ColumnTitle& t : titles)
        new StrTextBox(t.textId, VFrame::fractions(t.x, t.y, t.width, t.height), row);
}

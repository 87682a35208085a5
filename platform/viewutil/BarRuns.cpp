#include "platform/viewutil/BarRuns.h"

#include <algorithm>

void BarRuns::coverage(int x, std::size_t from, std::size_t to)
{
    now_.clear();
    for (std::size_t i = from; i < to; ++i) {
        const QRect& b = bars_[i];
        if (b.right() < x)
            continue;
        // A handful of bars stand over a column: insertion in order of their tops.
        Span s{b.top(), b.bottom()};
        auto at = now_.end();
        while (at != now_.begin() && (at - 1)->top > s.top)
            --at;
        now_.insert(at, s);
    }
    // Spans that overlap or touch are one.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < now_.size(); ++i) {
        if (kept > 0 && now_[i].top <= now_[kept - 1].bottom + 1)
            now_[kept - 1].bottom = std::max(now_[kept - 1].bottom, now_[i].bottom);
        else
            now_[kept++] = now_[i];
    }
    now_.resize(kept);
}

template <typename Each>
void BarRuns::difference(const std::vector<Span>& a, const std::vector<Span>& b, Each each)
{
    std::size_t j = 0;
    for (const Span& s : a) {
        int row = s.top;
        while (j < b.size() && b[j].bottom < row)
            ++j;
        // A span of b may reach past this one into the next: it is looked at again.
        for (std::size_t k = j; k < b.size() && b[k].top <= s.bottom; ++k) {
            if (b[k].top > row)
                each(row, b[k].top - 1);
            row = std::max(row, b[k].bottom + 1);
        }
        if (row <= s.bottom)
            each(row, s.bottom);
    }
}

const std::vector<QRect>& BarRuns::of(const std::vector<QRect>& bars, const QRect& clip)
{
    runs_.clear();
    ended_.clear();
    bars_.clear();
    for (const QRect& b : bars) {
        const QRect r = b.intersected(clip);
        if (!r.isEmpty())
            bars_.push_back(r);
    }
    if (bars_.empty())
        return runs_;
    auto byLeft = [](const QRect& l, const QRect& r) { return l.left() < r.left(); };
    if (!std::is_sorted(bars_.begin(), bars_.end(), byLeft))
        std::stable_sort(bars_.begin(), bars_.end(), byLeft);

    const int top = clip.top();
    startOf_.assign(static_cast<std::size_t>(clip.height()), 0);
    was_.clear();
    const std::size_t n = bars_.size();
    std::size_t from = 0, to = 0;
    int x = bars_.front().left();
    for (;;) {
        // The bars over column x lie among [from, to): each begins at or before x, and
        // those before `from` ended before it.
        while (to < n && bars_[to].left() <= x)
            ++to;
        while (from < to && bars_[from].right() < x)
            ++from;
        coverage(x, from, to);
        // Rows covered in the column before and not in this one end their runs there;
        // rows covered here and not before begin theirs.
        difference(was_, now_, [&](int first, int last) {
            for (int y = first; y <= last; ++y)
                ended_.emplace_back(QPoint(startOf_[static_cast<std::size_t>(y - top)], y), QPoint(x - 1, y));
        });
        difference(now_, was_, [&](int first, int last) {
            for (int y = first; y <= last; ++y)
                startOf_[static_cast<std::size_t>(y - top)] = x;
        });
        std::swap(was_, now_);
        if (from == n)
            break;
        ++x;
        // Past the bars held with nothing covered: on to the next bar's column.
        if (from == to && was_.empty())
            x = std::max(x, bars_[to].left());
    }

    // By row, keeping each row's runs in the order they ended: left to right.
    perRow_.assign(static_cast<std::size_t>(clip.height()) + 1, 0);
    for (const QRect& r : ended_)
        ++perRow_[static_cast<std::size_t>(r.top() - top) + 1];
    for (std::size_t i = 1; i < perRow_.size(); ++i)
        perRow_[i] += perRow_[i - 1];
    runs_.resize(ended_.size());
    for (const QRect& r : ended_)
        runs_[static_cast<std::size_t>(perRow_[static_cast<std::size_t>(r.top() - top)]++)] = r;
    return runs_;
}

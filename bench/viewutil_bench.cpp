// Window layer: building and showing a window of 40 controls bound to parameters,
// refreshing them all after a change, and drawing a toolbar picture.
#include "platform/parameters/GenList.h"
#include "platform/parameters/Number.h"
#include "platform/parameters/OneOfList.h"
#include "platform/parameters/Range.h"
#include "platform/parameters/TextParm.h"
#include "platform/parameters/TwoState.h"
#include "platform/viewutil/CheckBoxView.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/CtrlContainer.h"
#include "platform/viewutil/NumberScrollBar.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/PictureBook.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "platform/viewutil/XYViewer.h"
#include "platform/parameters/XYData.h"

#include <QImage>
#include <QPainter>

#include <cmath>

#include <QApplication>
#include <QPixmapCache>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Model
{
    Model()
    {
        for (int i = 0; i < 5; ++i)
            items.addItem(Text::fromUtf8("Item " + std::to_string(i)), nullptr);
        for (auto& c : choices)
            c.setList(&items);
        for (auto& n : numbers)
            n.setup(1.0f, range);
    }
    Range range{0.0f, 100.0f};
    GenList items;
    TextParm texts[8];
    OneOfList choices[8];
    Number numbers[8];
    TwoState states[8];
};

// Five rows of eight controls: label, edit line, choice, value box, unit box,
// scroll bar, check box, and a second edit line: 40 bound or labelling controls.
std::unique_ptr<OrderedView> buildWindow(Model& m)
{
    auto window = std::make_unique<OrderedView>(nullptr, VFrame(10, 10, 400, 300));
    for (int i = 0; i < 5; ++i) {
        auto* g = new CtrlGroupBox(Text::fromUtf8("Group " + std::to_string(i)), VFrame::fromSize(360, 40),
                                   window.get());
        const int k = i % 8;
        new StrTextBox(Text(u"Value:"), VFrame::fractions(0.01, 0.3, 0.12, 0.3), g);
        new VfyEditLineView(&m.texts[k], VFrame::fractions(0.14, 0.3, 0.12, 0.3), g);
        new ChoiceBox(&m.choices[k], VFrame::fractions(0.27, 0.3, 0.12, 0.3), g);
        new TextBxView(&m.numbers[k], 0, VFrame::fractions(0.40, 0.3, 0.12, 0.3), g);
        new TextBxView(&m.numbers[k], 1, VFrame::fractions(0.53, 0.3, 0.12, 0.3), g);
        new NumberScrollBar(&m.numbers[k], VFrame::fractions(0.66, 0.3, 0.12, 0.3), g);
        new CheckBoxView(&m.states[k], Text(u"On"), VFrame::fractions(0.79, 0.3, 0.1, 0.3), g);
        new VfyEditLineView(&m.numbers[k], VFrame::fractions(0.90, 0.3, 0.09, 0.3), g);
        window->insertControlAt(g, i, 0);
    }
    return window;
}

void BM_BuildAndShowWindowOf40BoundControls(benchmark::State& state)
{
    Model m;
    for (auto _ : state) {
        auto window = buildWindow(m);
        window->setMaxSize();
        window->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.get());
    }
}
BENCHMARK(BM_BuildAndShowWindowOf40BoundControls)->Unit(benchmark::kMillisecond);

void BM_ValueChangeRefreshesBoundControls(benchmark::State& state)
{
    Model m;
    auto window = buildWindow(m);
    window->show();
    float v = 0;
    for (auto _ : state) {
        // Each number is shown by four controls of a row.
        m.numbers[0].setValue(v);
        v = v > 90 ? 0 : v + 1;
    }
}
BENCHMARK(BM_ValueChangeRefreshesBoundControls)->Unit(benchmark::kMicrosecond);

void BM_DrawToolbarPicture(benchmark::State& state)
{
    for (auto _ : state) {
        QPixmapCache::clear();
        benchmark::DoNotOptimize(PictureBook::pixmap(QStringLiteral("METER"), 1, 24));
    }
}
BENCHMARK(BM_DrawToolbarPicture)->Unit(benchmark::kMicrosecond);

// A graph of 8 series of n points each (series 0 the X series, the others drawn
// against it and against their point numbers), 800 x 500.
struct Graph8
{
    const int n;
    Range x{0.0f, 1.0f};
    Range y{-1.0f, 1.0f};
    std::vector<std::unique_ptr<XYData>> series;
    XYViewer viewer{VFrame(0, 0, 800, 500, VFrame::Pixels), nullptr};
    QImage image{800, 500, QImage::Format_ARGB32_Premultiplied};

    explicit Graph8(int points) : n(points)
    {
        x.setLimits(0.0f, static_cast<float>(n));
        viewer.showXYData(1);
        viewer.showBottomAxis(1);
        viewer.showLeftAxis(1);
        viewer.showRightAxis(1);
        std::vector<float> v(static_cast<size_t>(n));
        for (int s = 0; s < 8; ++s) {
            auto d = std::make_unique<XYData>(x, y);
            for (int i = 0; i < n; ++i)
                v[static_cast<size_t>(i)] = s == 0 ? -1.0f + 2.0f * i / n : wave(s, i);
            d->append(v.data(), n);
            viewer.addXYData(s, d.get());
            series.push_back(std::move(d));
        }
    }
    static float wave(int s, long i) { return static_cast<float>(std::sin(0.001 * i * (s + 1)) * 0.9); }
    void draw()
    {
        QPainter p(&image);
        viewer.paintGraph(p, image.rect());
    }
};

// Redraws the graph of 8 x 100,000 points offscreen with nothing new.
void BM_XYViewerRedraw8x100k(benchmark::State& state)
{
    Graph8 graph(100000);
    for (auto _ : state)
        graph.draw();
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                             benchmark::Counter::kIsRate);
}
BENCHMARK(BM_XYViewerRedraw8x100k)->Unit(benchmark::kMillisecond);

// The graph of 8 series of n points, each frame drawn after a block of 1,000 new
// points arrived in every series but the X series (the scope's case: every data update
// is drawn once). Reported: frames per second, and the points each frame read to
// reduce its traces again.
void BM_XYViewerNewDataAndRedraw(benchmark::State& state)
{
    const int block = 1000;
    Graph8 graph(static_cast<int>(state.range(0)));
    std::vector<float> v(static_cast<size_t>(block));
    long frame = 0;
    for (auto _ : state) {
        ++frame;
        // Series 0 stays (the times of the points, as the scope's time axis); the
        // others move on along their waves.
        for (int s = 1; s < 8; ++s) {
            for (int i = 0; i < block; ++i)
                v[static_cast<size_t>(i)] = Graph8::wave(s, graph.n + frame * block + i);
            graph.series[static_cast<size_t>(s)]->append(v.data(), block);
        }
        graph.draw();
    }
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                             benchmark::Counter::kIsRate);
    state.counters["reductions_per_frame"] =
        static_cast<double>(graph.viewer.reductionCount()) / static_cast<double>(std::max<long>(1, frame));
    state.SetLabel("8 x " + std::to_string(graph.n) + " points, 1,000 new a series a frame");
}
BENCHMARK(BM_XYViewerNewDataAndRedraw)->Arg(100000)->Arg(300000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

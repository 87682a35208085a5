#pragma once
// ScopeView: the graph of one scope in the scope display: the Y1 and Y2 channels
// drawn against the X channel in an XYViewer, with one range slider per channel
// that has a series (X below the graph, Y1 left, Y2 right). It follows the scope
// (defined or not, deleted, its colours, its data updates) and its channels (signal
// and points buffer changes): series i is always channel i's points buffer. New
// points cost one viewer refresh per data update of the scope.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

#include <QColor>

#include <array>

class CvScope;
class MStatus;
class Parameter;
class SRangeSlider;
class ScopeChannel;
class VPrinter;
class XYViewer;

class ScopeView : public CtrlContainer
{
    CV_CLASS(ScopeView)
public:
    static constexpr int kMinWidth = 230;
    static constexpr int kMinHeight = 200;

    ScopeView();
    ScopeView(CvScope* scope, const VFrame& frame, QWidget* parent, int style = 0);
    ~ScopeView() override;

    // Follows `scope` (also the scope's setup-change callback).
    int setScope(Parameter& scope, MStatus* status);
    int channelSetupChanged(Parameter& channel, MStatus* status);
    int pointsChanged(ScopeChannel& channel, MStatus* status);
    int colorsChanged(int);
    int refreshOn(int on);
    int dataUpdated(int);
    bool print(VPrinter* printer);

    void setContainerFont(const VFont* font) override;
    QSize sizeHint() const override { return QSize(kMinWidth, kMinHeight); }
    QSize minimumSizeHint() const override { return QSize(kMinWidth, kMinHeight); }

    CvScope* getScope() const { return scope_; }
    XYViewer* viewer() const { return viewer_; }
    SRangeSlider* slider(int channel) const
    {
        return channel >= 0 && channel < 3 ? sliders_[static_cast<size_t>(channel)] : nullptr;
    }
    QColor background() const { return background_; }

    // The colour of an entry of the scope's colour table (the 17 standard colours,
    // "Black" to "White").
    static QColor standardColor(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layout();
    void makeGraph();
    void deleteGraph();
    void deleteSlider(int channel);
    void connectChannels();
    void disconnectChannels();
    void disconnectScope();
    QColor scopeColor(int which) const;

    ObjectRef<CvScope> scope_;
    XYViewer* viewer_ = nullptr;
    std::array<SRangeSlider*, 3> sliders_{};
    QColor background_;
};

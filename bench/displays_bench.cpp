
namespace {

// A scope with three channels on three inputs, sampling 1024 points per trace; each
// iteration runs one single sweep and moves its points into the channels' buffers.
void BM_ScopeAcquisitionThreeChannels(benchmark::State& state)
{
    PaneStation s;
    System* system = s.system.get();
    auto* scope = cvCast<CvScope>(system->scopeList->getItemAt(0));
    MStatus status;
    for (int c = 0; c < 3; ++c) {
        auto* slot = cvCast<SystemInputSignal>(system->inputHardwareList->getItemAt(2 + c));
        slot->getTypeList().setSelectedName(Text::resource(3000 + SystemInputSignal::TypeDC), &status);
        InputSignal* in = slot->getHeldSignal();
        in->setDefined(1);
        scope->channelAt(c)->signalList.setSelectedObject(in, &status);
    }
    scope->refreshTimeNumber.setValue(30.0f, &status);
    scope->traceTimeNumber.setValue(8.0f, &status);
    long points = 0;
    for (auto _ : state) {
        scope->setState(CvScope::Running, &status);
        scope->drpDoneCB(276 + scope->scopeNumber);
        points += 3L * scope->pointCount;
    }
    state.SetItemsProcessed(points);
    state.SetLabel(std::to_string(scope->pointCount) + " points x 3 channels");
}
BENCHMARK(BM_ScopeAcquisitionThreeChannels);

} // namespace

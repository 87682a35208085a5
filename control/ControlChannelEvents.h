#pragma once
// The controller events a control channel listens to: ControlChannel.cpp connects
// them, ControlChannelPod.cpp tells a feedback interlock.

// Controller event ids of a channel n: feedback interlocks n + 50 and n + 54, its pod
// key n + 34; pod key 25 (release) is event 18.
constexpr int kFeedbackEventA = 50;
constexpr int kFeedbackEventB = 54;
constexpr int kPodKeyEvent = 34;
constexpr int kPodReleaseEvent = 18;

#pragma once
// Whether an attached game controller could be a pedal set of other USB ids: its report
// descriptor declares the settings report as the supported set's does. Found from what the
// listing read of the descriptor; nothing is sent to the controller.
#include <algorithm>

#include "pedalset/FeatureReport.h"
#include "platform/HidDevice.h"

namespace zentrove {

inline bool declaresSettingsReport(const HidDeviceInfo& controller) {
    const DeclaredReport settings{feature::kReportId, static_cast<std::uint16_t>(feature::kReportSize)};
    return std::find(controller.featureReports.begin(), controller.featureReports.end(), settings) !=
           controller.featureReports.end();
}

}  // namespace zentrove

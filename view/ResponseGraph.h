#pragma once
// The response of one pedal axis: the position after its dead zones, stretched over the full
// scale and multiplied by the gain.
#include <cstdint>

namespace zentrove {

// live, begin: 0..M; end: 0..M or -1 for none. Dead zones that leave no travel between them
// give 0 up to the beginning and M past it.
std::int32_t responseOutput(std::int32_t live, std::int32_t begin, std::int32_t end, float gain, std::int32_t M);

// The least travel of the brake, in whole percent of its full scale M, at which its output
// reaches M, with the beginning dead zone and the gain its graph is drawn with.
int fullBrakingPercent(std::int32_t begin, float gain, std::int32_t M);

}  // namespace zentrove

/*
 * Reads and writes a block's multi-byte fields in place. Offsets are not checked, so a field has
 * to lie wholly inside the 49 bytes.
 */
#include "pedalset/CalibrationBlock.h"

#include "pedalset/Bytes.h"

namespace zentrove {

float CalibrationBlock::f32(std::size_t offset) const { return bytes::leFloat(&bytes[offset]); }
std::uint16_t CalibrationBlock::u16(std::size_t offset) const { return bytes::le16(&bytes[offset]); }
void CalibrationBlock::setF32(std::size_t offset, float v) { bytes::putLeFloat(&bytes[offset], v); }
void CalibrationBlock::setU16(std::size_t offset, std::uint16_t v) { bytes::putLe16(&bytes[offset], v); }

}  // namespace zentrove

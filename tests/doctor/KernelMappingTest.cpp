// The model of the kernel's HID input mapping over recorded and synthetic descriptors.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "doctor/KernelMapping.h"
#include "support/EmulatedHidraw.h"

namespace zentrove {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An application collection of `application` (Generic Desktop usage) around `body`.
Bytes application(std::uint8_t usage, std::initializer_list<std::uint8_t> body) {
    // The Generic Desktop page chosen here stays in force inside the body, so a bare 0x09 0x30
    // there means X. A body that wants simulation or vendor usages has to switch the page itself,
    // with 0x05 0x02 for example. The closing 0xC0 is added after the body, so a body must not end
    // the collection on its own.
    Bytes d = {0x05, 0x01, 0x09, usage, 0xA1, 0x01};
    for (std::uint8_t b : body) d.push_back(b);
    d.push_back(0xC0);
    return d;
}

// What one mapped axis must report. Entries are compared by position, so they stand in the order
// in which the mapping lists its axes.
struct Axis {
    int code;
    std::int32_t minimum, maximum, fuzz, flat;
};

// A dropped usage is written in full, with the usage page in the upper 16 bits and the usage id in
// the lower: 0x000200C6 is usage 0xC6 of page 0x02.
struct Case {
    const char* name;
    Bytes descriptor;
    std::vector<Axis> axes;
    std::vector<std::uint32_t> dropped;
};

// Checks whole mappings rather than single axes: the lengths of both lists must match too, so an
// extra axis or an unexpected dropped usage fails the case.
TEST(KernelMapping, AxesRangesFuzzFlatAndDroppedUsages) {
    using namespace input;
    // For joysticks and game pads the expected fuzz is the range shifted right by 8 and the flat
    // the range shifted right by 4: 0..1023 gives 3 and 63, 0..65535 gives 255 and 4095, and
    // -127..127, a range of 254, gives 0 and 15. Range, size and count are global items that
    // outlast a field, while usages are used up by it. That is why a second field may repeat only
    // its usage, or change only the maximum.
    const Case cases[] = {
        {"X Y Z, 8 bits, joystick",
         application(0x04, {0x09, 0x30, 0x09, 0x31, 0x09, 0x32, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x03, 0x81, 0x02}),
         {{ABS_X, 0, 255, 0, 15}, {ABS_Y, 0, 255, 0, 15}, {ABS_Z, 0, 255, 0, 15}}, {}},
        {"Rx Ry Rz, 16 bits unsigned (2-byte maximum read unsigned)",
         application(0x04, {0x09, 0x33, 0x09, 0x34, 0x09, 0x35, 0x15, 0x00, 0x26, 0xFF, 0xFF, 0x75, 0x10, 0x95, 0x03, 0x81, 0x02}),
         {{ABS_RX, 0, 65535, 255, 4095}, {ABS_RY, 0, 65535, 255, 4095}, {ABS_RZ, 0, 65535, 255, 4095}}, {}},
        {"simulation gas, brake, clutch, 10 bits: the clutch is dropped",
         application(0x04, {0x05, 0x02, 0x09, 0xC4, 0x09, 0xC5, 0x09, 0xC6, 0x15, 0x00, 0x26, 0xFF, 0x03, 0x75, 0x10, 0x95, 0x03,
                            0x81, 0x02}),
         {{ABS_GAS, 0, 1023, 3, 63}, {ABS_BRAKE, 0, 1023, 3, 63}}, {0x000200C6}},
        {"multi-axis controller: no fuzz, no flat",
         application(0x08, {0x09, 0x30, 0x09, 0x31, 0x09, 0x32, 0x15, 0x00, 0x26, 0xFF, 0x03, 0x75, 0x10, 0x95, 0x03, 0x81, 0x02}),
         {{ABS_X, 0, 1023, 0, 0}, {ABS_Y, 0, 1023, 0, 0}, {ABS_Z, 0, 1023, 0, 0}}, {}},
        {"game pad, signed 16 bits",
         application(0x05, {0x09, 0x30, 0x16, 0x00, 0x80, 0x26, 0xFF, 0x7F, 0x75, 0x10, 0x95, 0x01, 0x81, 0x02}),
         {{ABS_X, -32768, 32767, 255, 4095}}, {}},
        {"negative minimum, one byte each",
         application(0x04, {0x09, 0x32, 0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02}), {{ABS_Z, -127, 127, 0, 15}}, {}},
        {"a second gas field finds its code taken",
         application(0x04, {0x05, 0x02, 0x09, 0xC4, 0x15, 0x00, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0x09, 0xC4, 0x81,
                            0x02}),
         {{ABS_GAS, 0, 127, 0, 7}}, {0x000200C4}},
        {"a second X replaces the first (X to Rz keep their codes)",
         application(0x04, {0x09, 0x30, 0x15, 0x00, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0x09, 0x30, 0x26, 0xFF, 0x00,
                            0x81, 0x02}),
         {{ABS_X, 0, 255, 0, 15}}, {}},
        {"constant padding and usage-less fields are skipped",
         application(0x04, {0x75, 0x08, 0x95, 0x02, 0x81, 0x03, 0x81, 0x02, 0x05, 0x02, 0x09, 0xC5, 0x15, 0x00, 0x25, 0x7F,
                            0x95, 0x01, 0x81, 0x02}),
         {{ABS_BRAKE, 0, 127, 0, 7}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KernelMapping m = predictKernelMapping(c.descriptor);
        // Stops the test with the model's own reason, since the axes below mean nothing without an
        // input device.
        ASSERT_TRUE(m.inputDevice) << m.noDevice;
        // Must be fatal: the loop below indexes both lists with the same counter.
        ASSERT_EQ(m.axes.size(), c.axes.size());
        for (std::size_t i = 0; i < c.axes.size(); ++i) {
            EXPECT_EQ(m.axes[i].code, c.axes[i].code);
            EXPECT_EQ(m.axes[i].minimum, c.axes[i].minimum);
            EXPECT_EQ(m.axes[i].maximum, c.axes[i].maximum);
            EXPECT_EQ(m.axes[i].fuzz, c.axes[i].fuzz);
            EXPECT_EQ(m.axes[i].flat, c.axes[i].flat);
            EXPECT_TRUE(m.caps.abs.test(static_cast<std::size_t>(c.axes[i].code)));
        }
        ASSERT_EQ(m.dropped.size(), c.dropped.size());
        for (std::size_t i = 0; i < c.dropped.size(); ++i) EXPECT_EQ(m.dropped[i].usage, c.dropped[i]);
        EXPECT_TRUE(m.caps.ev.test(input::EV_ABS));
        // None of the cases declares a button, so a key capability here would mean that an axis or
        // a dropped usage was taken for one.
        EXPECT_FALSE(m.caps.ev.test(input::EV_KEY));
    }
}

// Where each axis' value lies in its report: padding and usage-less fields move what follows,
// each report id counts its own bits, an array's usages lie nowhere.
TEST(KernelMapping, WhereTheValuesLie) {
    using namespace input;
    // Report 1 starts with two constant bytes and two bytes without usages, 32 bits in all, so the
    // 10-bit brake lies at bit 32. Report 2 counts from 0 again: Y at 0, Z at 16. It also has to
    // return to the Generic Desktop page, because the brake left the simulation page in force. Rz
    // comes last in an array field (0x81 0x00), so it gets an axis but no place.
    const KernelMapping m = predictKernelMapping(application(
        0x04, {0x85, 0x01, 0x75, 0x08, 0x95, 0x02, 0x81, 0x03, 0x81, 0x02, 0x05, 0x02, 0x09, 0xC5, 0x15, 0x00, 0x26, 0xFF, 0x03,
               0x75, 0x0A, 0x95, 0x01, 0x81, 0x02, 0x85, 0x02, 0x05, 0x01, 0x09, 0x31, 0x09, 0x32, 0x75, 0x10, 0x95, 0x02, 0x81, 0x02,
               0x09, 0x35, 0x75, 0x08, 0x95, 0x01, 0x81, 0x00}));
    ASSERT_TRUE(m.inputDevice) << m.noDevice;
    // A width of 0 bits stands for an axis without a place in the report; its bit is then not
    // compared.
    struct Place {
        int code;
        std::uint32_t reportId, bit, bits;
    };
    // The first element names its type so that the compiler can deduce the list's type; the others
    // follow it.
    for (const Place& p : {Place{ABS_BRAKE, 1, 32, 10}, {ABS_Y, 2, 0, 16}, {ABS_Z, 2, 16, 16}, {ABS_RZ, 2, 0, 0}}) {
        SCOPED_TRACE(absName(p.code));
        const MappedAxis* a = m.axis(p.code);
        // Fatal, because the lines below dereference the pointer.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->reportId, p.reportId);
        EXPECT_EQ(a->bits, p.bits);
        if (p.bits != 0) {
            EXPECT_EQ(a->bit, p.bit);
        }
    }
    // The emulated set's pedals, numbered or not: gas, clutch and brake at bytes 8, 10 and 12
    // of the report as the program reads it, the id byte first.
    for (bool numbered : {true, false}) {
        const KernelMapping set = predictKernelMapping(test::pedalSetDescriptor(numbered));
        ASSERT_EQ(set.axes.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(set.axes[i].reportId, numbered ? 1u : 0u);
            // Bits are counted after the id byte, so both forms give the same positions: 56, 72
            // and 88, which are bytes 7, 9 and 11, or 8, 10 and 12 once the id byte is counted.
            EXPECT_EQ(set.axes[i].bit, (7 + 2 * i) * 8);
            EXPECT_EQ(set.axes[i].bits, 16u);
        }
    }
}

TEST(KernelMapping, DescriptorsWithoutAnInputDevice) {
    // -1 as minimum makes the 2-byte maximum 0xFFFF read signed: -1 < -1 is no range, but -1..-1
    // is; -1 with maximum 0xFFFE (-2) is refused by the HID core.
    const Bytes refused = application(0x04, {0x09, 0x30, 0x15, 0xFF, 0x26, 0xFE, 0xFF, 0x75, 0x10, 0x95, 0x01, 0x81, 0x02});
    // The reason is checked and not just the failure, so that a descriptor refused as invalid is
    // told apart from a valid one that yields no device.
    EXPECT_NE(predictKernelMapping(refused).noDevice.find("refuses"), std::string::npos);
    // A joystick of vendor usages only, which the driver leaves alone.
    const KernelMapping vendor = predictKernelMapping(
        application(0x04, {0x06, 0x00, 0xFF, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x3F, 0x09, 0x01, 0x81, 0x02}));
    EXPECT_FALSE(vendor.inputDevice);
    EXPECT_NE(vendor.noDevice.find("no usage"), std::string::npos);
    EXPECT_FALSE(predictKernelMapping(test::vendorInterfaceDescriptor()).inputDevice);
    EXPECT_FALSE(predictKernelMapping(Bytes{0x05, 0x01, 0x09, 0x04, 0xA1, 0x01}).inputDevice);  // unclosed
}

TEST(KernelMapping, RecordedJoystickAndMouse) {
    using namespace input;
    // A force-feedback joystick: X, Y, Rz and a throttle slider of 0..255, a hat, 7 buttons.
    const KernelMapping stick = predictKernelMapping(test::recordedDescriptor("046D_C283_0004_0001"));
    ASSERT_TRUE(stick.inputDevice);
    std::vector<int> codes;
    for (const MappedAxis& a : stick.axes) codes.push_back(a.code);
    // The single hat yields two axes, HAT0X and HAT0Y, so the list is longer than the number of
    // controls on the stick.
    EXPECT_EQ(codes, (std::vector<int>{ABS_X, ABS_Y, ABS_RZ, ABS_THROTTLE, ABS_HAT0X, ABS_HAT0Y}));
    // The emulated set's pedals, numbered or not.
    for (bool numbered : {true, false}) {
        const KernelMapping set = predictKernelMapping(test::pedalSetDescriptor(numbered));
        ASSERT_EQ(set.axes.size(), 3u);
        EXPECT_EQ(set.axes[2].code, ABS_Z);
        EXPECT_EQ(set.axes[2].maximum, 65535);
    }
    // The throttle's range of 255 shifted right by 4 gives 15. The hat's axes get no flat although
    // the application is a joystick.
    EXPECT_EQ(stick.axis(ABS_THROTTLE)->flat, 15);
    EXPECT_EQ(stick.axis(ABS_HAT0X)->flat, 0);
    for (int b = 0; b < 7; ++b) EXPECT_TRUE(stick.caps.key.test(static_cast<std::size_t>(BTN_JOYSTICK + b)));
    // Seven buttons take the codes BTN_JOYSTICK to BTN_JOYSTICK + 6; the next code must stay
    // clear, which catches a count that runs one too far.
    EXPECT_FALSE(stick.caps.key.test(static_cast<std::size_t>(BTN_JOYSTICK + 7)));
    EXPECT_TRUE(classifyLikeUdev(stick.caps).joystick);
    EXPECT_TRUE(joydevBinds(stick.caps));
    // A mouse: relative X and Y, mouse buttons; no absolute axis.
    const KernelMapping mouse = predictKernelMapping(test::recordedDescriptor("046D_C077_0002_0001"));
    ASSERT_TRUE(mouse.inputDevice);
    EXPECT_TRUE(mouse.axes.empty());
    EXPECT_TRUE(mouse.caps.rel.test(REL_X) && mouse.caps.rel.test(REL_Y));
    EXPECT_EQ(classifyLikeUdev(mouse.caps).otherKind, "mouse");
    // The same capabilities feed both judgements: the mouse has neither an absolute axis nor
    // joystick buttons, so joydev must leave it alone.
    EXPECT_FALSE(joydevBinds(mouse.caps));
    // Vendor interfaces make no input device.
    EXPECT_FALSE(predictKernelMapping(test::recordedDescriptor("046D_C534_0001_FF00")).inputDevice);
}

}  // namespace
}  // namespace zentrove

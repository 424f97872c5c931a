// Text from outside as it is printed: nothing that a terminal takes as a control reaches it.
#include <gtest/gtest.h>

#include <string>

#include "platform/Printable.h"

namespace zentrove {
namespace {

TEST(Printable, ControlsAndWhatIsNotUtf8BecomeQuestionMarks) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"Pedal set 19-38", "Pedal set 19-38"},
        {"a\x1b[2Jb\r\n\t", "a?[2Jb???"},                 // C0, an escape sequence among them
        {"del\x7f", "del?"},
        {"csi\xc2\x9b" "31m", "csi?31m"},                  // U+009B, the one-character CSI
        {"c1 \xc2\x80 \xc2\x9f", "c1 ? ?"},                // the C1 range's ends
        {"raw\xfe\xff", "raw??"},                          // bytes UTF-8 never has
        {"\x9b" "2J", "?2J"},                              // a lone continuation byte
        {"over\xc0\xaf", "over??"},                        // an overlong '/'
        {"sur\xed\xa0\x80", "sur???"},                     // a UTF-16 surrogate
        {"cut\xe2\x82", "cut??"},                          // a sequence cut short
        {"p\xc3\xa9" "dale \xe2\x82\xac \xf0\x9f\x9a\x97", "p\xc3\xa9" "dale \xe2\x82\xac \xf0\x9f\x9a\x97"},  // kept
        {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},                  // U+00A0, the first after C1
    };
    for (const auto& c : cases) EXPECT_EQ(printable(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace zentrove

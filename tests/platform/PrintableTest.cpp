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
        // What turns a line's direction around or breaks it (U+202E, U+202A, U+2066, U+2069,
        // U+200E, U+200F, U+061C, U+2028, U+2029); U+202F, U+2065 and U+200D beside them kept.
        {"abc\xe2\x80\xaetxt.exe", "abc?txt.exe"},
        {"\xe2\x80\xaa\xe2\x81\xa6\xe2\x81\xa9\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "??????"},
        {"a\xe2\x80\xa8" "b\xe2\x80\xa9" "c", "a?b?c"},
        {"\xe2\x80\xaf\xe2\x81\xa5\xe2\x80\x8d", "\xe2\x80\xaf\xe2\x81\xa5\xe2\x80\x8d"},  // U+202F, U+2065, U+200D
    };
    for (const auto& c : cases) EXPECT_EQ(printable(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace zentrove

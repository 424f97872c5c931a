#pragma once
// The program's texts for people, in the user's language. The English text is the key and the
// default: a text that the chosen language's catalog does not translate is shown as written.
// The catalogs are gettext's, compiled from po/ into the program; only the chosen one is read.
//
// A text with values marks them %1 .. %9; a translation may put them in any order, and a '%'
// not followed by a digit is itself. tr() both marks a text for xgettext and looks it up, so it
// takes the literal; trNoop() marks a literal that is looked up later, by tr() of its pointer.
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zentrove {

// Every text returned lives as long as the program.
const char* tr(const char* english);
// With a context, for a short text that means different things in different places.
const char* trc(const char* context, const char* english);
// The form for `n` of a text with a plural, by the language's plural rule, %1 left in it; trn()
// below fills it.
const char* pluralForm(const char* singular, const char* plural, long long n);
constexpr const char* trNoop(const char* english) { return english; }

// `text` with %1, %2, ... replaced by values[0], values[1], ...; one beyond them stays as it is.
std::string fill(std::string_view text, const std::string* values, std::size_t count);

namespace detail {
inline std::string valueText(std::string_view s) { return std::string(s); }
inline std::string valueText(const char* s) { return s; }
template <class N, std::enable_if_t<std::is_arithmetic_v<N>, int> = 0>
std::string valueText(N n) { return std::to_string(n); }
}  // namespace detail

// A text with values: tr("Settings of %1 written to %2", serial, path).
template <class First, class... Rest>
std::string tr(const char* english, const First& first, const Rest&... rest) {
    const std::string values[] = {detail::valueText(first), detail::valueText(rest)...};
    return fill(tr(english), values, 1 + sizeof...(Rest));
}
// A text with a plural and values, `n` being %1: trn("%1 backup", "%1 backups", n, ...).
template <class... Rest>
std::string trn(const char* singular, const char* plural, long long n, const Rest&... rest) {
    const std::string values[] = {std::to_string(n), detail::valueText(rest)...};
    return fill(pluralForm(singular, plural, n), values, 1 + sizeof...(Rest));
}

// The languages that have a catalog ("de", "pt_BR", ...).
const std::vector<std::string>& catalogLanguages();
// The language in use: one of those, or "" for English.
std::string languageInUse();
// Takes the first of the user's preferences, in the system's spelling ("de_AT.UTF-8", "pt-BR",
// "zh_Hans_CN"), that has a catalog; English where none has ("C", "en_GB", nothing).
void chooseLanguage(const std::vector<std::string>& preferences);

// The user's languages as the system gives them, most wanted first (platform/<system>/).
std::vector<std::string> systemLanguages();

// What chooseLanguage() takes from `preferences` among `available` catalogs: "" for English.
std::string pickLanguage(const std::vector<std::string>& preferences, const std::vector<std::string>& available);
// Which plural form the language uses for `n`, as its catalog's Plural-Forms says.
int pluralIndex(std::string_view language, long long n);

}  // namespace zentrove

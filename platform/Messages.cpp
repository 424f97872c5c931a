/*
 * Looks texts up in an embedded gettext catalog and falls back to the English argument.
 * chooseLanguage() maps the user's preferences to a catalog name, builds that Catalog on first use
 * and publishes its pointer in inUse. tr(), trc() and pluralForm() load the pointer without a
 * lock, so they can run while another thread changes the language. Until chooseLanguage() has run,
 * the pointer is null and texts come out in English.
 */
#include "platform/Messages.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace zentrove {
namespace catalogs {
// Written by the build from po/: each language's compiled catalog (.mo), sorted by name.
struct Embedded {
    const char* language;
    const std::uint8_t* data;
    std::size_t size;
};
extern const Embedded kAll[];
extern const std::size_t kCount;
}  // namespace catalogs

namespace {

// A compiled catalog read in place: the keys and translations point into its bytes.
class Catalog {
public:
    // A bad size or magic leaves the index empty. A bad entry ends the loop but keeps the entries
    // before it, so the remaining texts show in English.
    Catalog(std::string language, const std::uint8_t* data, std::size_t size) : language_(std::move(language)) {
        const auto word = [&](std::size_t at, bool swap) -> std::uint32_t {
            std::uint32_t w;
            // Copied out because a word may lie at an unaligned address.
            std::memcpy(&w, data + at, 4);
            return swap ? __builtin_bswap32(w) : w;
        };
        if (size < 28) return;
        const std::uint32_t magic = word(0, false);
        // The magic as it reads when the catalog has the other byte order; later words are then
        // swapped.
        const bool swap = magic == 0xde120495u;
        if (!swap && magic != 0x950412deu) return;
        const std::uint32_t count = word(8, swap), originals = word(12, swap), translations = word(16, swap);
        const auto string = [&](std::uint32_t table, std::uint32_t i, std::string_view& out) {
            const std::size_t at = std::size_t{table} + std::size_t{i} * 8;
            if (at + 8 > size) return false;
            const std::uint32_t length = word(at, swap), offset = word(at + 4, swap);
            // The terminating NUL must lie inside the data too, since find() hands out pointers
            // that are read as C strings.
            if (std::size_t{offset} + length >= size || data[offset + length] != 0) return false;
            out = {reinterpret_cast<const char*>(data + offset), length};
            return true;
        };
        for (std::uint32_t i = 0; i < count; ++i) {
            std::string_view key, text;
            if (!string(originals, i, key) || !string(translations, i, text)) return;
            key = key.substr(0, key.find('\0'));  // a plural's key is its singular
            // gettext keeps the catalog's header under the empty key; it is no text to show.
            if (!key.empty()) texts_.emplace(key, text);
        }
    }

    const std::string& language() const { return language_; }

    // The translation's `form`th form (a text without plural has one), or null.
    const char* find(std::string_view key, int form) const {
        const auto it = texts_.find(key);
        if (it == texts_.end()) return nullptr;
        std::string_view forms = it->second;
        // Forms are separated by a NUL: of "a", "b" and "c", form 2 drops the first two and leaves
        // "c".
        for (int i = 0; i < form; ++i) {
            const std::size_t end = forms.find('\0');
            if (end == std::string_view::npos) return nullptr;
            forms.remove_prefix(end + 1);
        }
        // An empty form counts as untranslated, so the caller shows English.
        return forms.empty() ? nullptr : forms.data();
    }

private:
    std::string language_;
    std::unordered_map<std::string_view, std::string_view> texts_;
};

std::mutex& catalogsMutex() {
    static std::mutex m;
    return m;
}
// Catalogs once read stay, so that the texts handed out stay valid when the language changes.
std::map<std::string, std::unique_ptr<Catalog>>& readCatalogs() {
    // A reader may still be using a Catalog it loaded from inUse without the mutex, so entries
    // must not be erased or replaced.
    static std::map<std::string, std::unique_ptr<Catalog>> read;
    return read;
}
// Null means English. Release on store and acquire on load let a thread that sees the pointer also
// see the finished index.
std::atomic<const Catalog*> inUse{nullptr};

// "de_AT.UTF-8@euro" -> {"de", "AT", ""}; "zh-Hans-CN" -> {"zh", "CN", "Hans"}.
struct Locale {
    std::string language, region, script;
};
// Only the language is lowercased; script and region keep their case, and catalogFor() compares
// them exactly.
Locale parsed(std::string_view name) {
    name = name.substr(0, name.find_first_of(".@"));
    Locale l;
    std::size_t part = 0;
    while (!name.empty()) {
        const std::size_t end = name.find_first_of("_-");
        std::string piece(name.substr(0, end));
        for (char& c : piece)
            if (c >= 'A' && c <= 'Z' && part == 0) c = static_cast<char>(c - 'A' + 'a');
        if (part == 0) l.language = piece;
        else if (piece.size() == 4) l.script = piece;
        else if (l.region.empty()) l.region = piece;
        ++part;
        name = end == std::string_view::npos ? std::string_view{} : name.substr(end + 1);
    }
    return l;
}

// The catalog for a preference: "" for English, null for a language without one.
const char* catalogFor(const Locale& l, const std::vector<std::string>& available) {
    // The empty string ends the search in pickLanguage(): "en_GB" before "de" gives English even
    // with a "de" catalog.
    if (l.language == "c" || l.language == "posix" || l.language == "en") return "";
    // The region is ignored apart from Chinese: "de_AT" looks for "de", and "pt_PT" takes "pt_BR".
    std::string wanted = l.language;
    if (l.language == "pt") wanted = "pt_BR";
    if (l.language == "zh") {
        const bool traditional = l.script == "Hant" || (l.script.empty() && (l.region == "TW" || l.region == "HK" || l.region == "MO"));
        // Null rather than the simplified catalog lets the next preference be tried: "zh_TW", then
        // "fr", gives "fr" if available.
        if (traditional) return nullptr;
        wanted = "zh_CN";
    }
    for (const std::string& language : available)
        if (language == wanted) return language.c_str();
    return nullptr;
}

}  // namespace

const std::vector<std::string>& catalogLanguages() {
    static const std::vector<std::string> languages = [] {
        std::vector<std::string> all;
        for (std::size_t i = 0; i < catalogs::kCount; ++i) all.emplace_back(catalogs::kAll[i].language);
        return all;
    }();
    return languages;
}

std::string pickLanguage(const std::vector<std::string>& preferences, const std::vector<std::string>& available) {
    for (const std::string& preference : preferences)
        if (!preference.empty())
            if (const char* c = catalogFor(parsed(preference), available)) return c;
    return {};
}

int pluralIndex(std::string_view language, long long n) {
    if (n < 0) n = -n;
    // Russian 21 gives 0, 22 gives 1 and 12 gives 2, because 10 to 19 take the last form. Polish
    // keeps form 0 for exactly 1, so there 21 gives 2.
    const auto slavic = [n](bool russian) {
        const long long ones = n % 10, tens = n % 100;
        if (russian ? ones == 1 && tens != 11 : n == 1) return 0;
        return ones >= 2 && ones <= 4 && (tens < 10 || tens >= 20) ? 1 : 2;
    };
    if (language == "ja" || language == "zh_CN") return 0;
    if (language == "fr" || language == "pt_BR") return n > 1 ? 1 : 0;
    if (language == "pl") return slavic(false);
    if (language == "ru") return slavic(true);
    return n != 1 ? 1 : 0;
}

void chooseLanguage(const std::vector<std::string>& preferences) {
    const std::string chosen = pickLanguage(preferences, catalogLanguages());
    std::lock_guard lock(catalogsMutex());
    const Catalog* catalog = nullptr;
    for (std::size_t i = 0; i < catalogs::kCount && !chosen.empty(); ++i) {
        const catalogs::Embedded& e = catalogs::kAll[i];
        if (chosen != e.language) continue;
        auto& slot = readCatalogs()[chosen];
        if (!slot) slot = std::make_unique<Catalog>(chosen, e.data, e.size);
        catalog = slot.get();
    }
    inUse.store(catalog, std::memory_order_release);
}

std::string languageInUse() {
    const Catalog* c = inUse.load(std::memory_order_acquire);
    return c != nullptr ? c->language() : std::string();
}

const char* tr(const char* english) {
    const Catalog* c = inUse.load(std::memory_order_acquire);
    const char* t = c != nullptr ? c->find(english, 0) : nullptr;
    return t != nullptr ? t : english;
}

const char* trc(const char* context, const char* english) {
    const Catalog* c = inUse.load(std::memory_order_acquire);
    if (c == nullptr) return english;
    // gettext joins context and text with the byte 4. The key is a temporary, but the result
    // points into the catalog's bytes and outlives it.
    const std::string key = std::string(context) + '\x04' + english;
    const char* t = c->find(key, 0);
    return t != nullptr ? t : english;
}

const char* pluralForm(const char* singular, const char* plural, long long n) {
    const Catalog* c = inUse.load(std::memory_order_acquire);
    const char* t = c != nullptr ? c->find(singular, pluralIndex(c->language(), n)) : nullptr;
    // Without a catalog or the needed form, the English rule decides: 1 takes the singular, 0 and
    // 5 the plural.
    return t != nullptr ? t : pluralIndex("", n) == 0 ? singular : plural;
}

std::string fill(std::string_view text, const std::string* values, std::size_t count) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const auto n = static_cast<std::size_t>(text[i + 1] - '1');
            if (n < count) {
                // One digit is read, so "%12" is the first value followed by "2". Values are not
                // scanned again: a "%2" inside one stays.
                out += values[n];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace zentrove

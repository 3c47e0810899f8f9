/*
 * Compares segments by locale and, while an order is being built, tests whether distinct digits
 * ever compare equal under it. Both constructors end in that test, which goes through compare()
 * and so measures whichever comparison the object will use. The locale path folds both strings to
 * lower case before collating them.
 */
#include "engine/text/TextOrder.h"

#include <string>

namespace tarvex {

namespace {

// Folds into a stack buffer for the short strings segments are; longer ones
// go to the heap.
class Folded {
 public:
  Folded(std::string_view s, const std::ctype<char>& ctype) : size_(s.size()) {
    char* out = s.size() <= sizeof small_ ? small_ : (large_.resize(s.size()), large_.data());
    for (std::size_t i = 0; i < s.size(); ++i) out[i] = ctype.tolower(s[i]);
    data_ = out;
  }
  const char* begin() const { return data_; }
  const char* end() const { return data_ + size_; }

 private:
  char small_[64];
  std::string large_;
  // Points into small_ or large_ of this same object, so a copied Folded would still refer to the
  // original.
  const char* data_;
  std::size_t size_;
};

}  // namespace

TextOrder::TextOrder(const std::locale& locale)
    : locale_(locale),
      ctype_(&std::use_facet<std::ctype<char>>(locale_)),
      collate_(&std::use_facet<std::collate<char>>(locale_)),
      name_(locale_.name()) {
  checkDigits();
}

TextOrder::TextOrder(SystemCompare systemCompare, std::uint32_t locale, std::string name)
    : locale_(std::locale::classic()),
      ctype_(&std::use_facet<std::ctype<char>>(locale_)),
      collate_(&std::use_facet<std::collate<char>>(locale_)),
      systemCompare_(systemCompare),
      systemLocale_(locale),
      name_(std::move(name)) {
  checkDigits();
}

void TextOrder::checkDigits() {
  bool faithful = true;
  for (char a = '0'; a <= '9' && faithful; ++a) {
    const std::string_view sa(&a, 1);
    // If '2' compared equal to the empty string, "12" and "1" could compare equal though their
    // bytes differ.
    if (compare(sa, {}) == 0) faithful = false;
    for (char b = '0'; b <= '9' && faithful; ++b) {
      if (a != b && compare(sa, std::string_view(&b, 1)) == 0) faithful = false;
    }
  }
  digitsCompareByBytes_ = faithful;
}

int TextOrder::compareByLocale(std::string_view a, std::string_view b) const {
  const Folded fa(a, *ctype_);
  const Folded fb(b, *ctype_);
  return collate_->compare(fa.begin(), fa.end(), fb.begin(), fb.end());
}

}  // namespace tarvex

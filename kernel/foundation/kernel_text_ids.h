#pragma once
// Ids of the kernel's texts that layers below the resource manager show:
// the reasons of XML parse errors, the prompts of dialog data exchange and
// the titles of the component notices.
// They follow the kernel's 77 texts of the resource file (0..76).

namespace Kelo::kernel_text_id {

enum : unsigned {
  // Why a document did not parse; {0} and {1} are element or entity names.
  xmlDocumentEmpty = 77,
  xmlStartTagExpected = 78,
  xmlStartTagNotClosed = 79,
  xmlElementNotClosed = 80,
  xmlEndTagMismatch = 81,
  xmlExtraContent = 82,
  xmlInvalidCharacter = 83,
  xmlUndefinedEntity = 84,
  xmlNotWellFormed = 85,
  // A dialog field refusing what was typed; {0} and {1} are limits.
  enterInteger = 86,
  enterNumber = 87,
  enterIntegerBetween = 88,
  enterNumberBetween = 89,
  enterNoMoreChars = 90,
  // Titles of the component notices the credits list, built-in rows 1 to 9.
  licenseTitle1 = 91,
  licenseTitle9 = 99,
};

// Every kernel text id is below this.
inline constexpr unsigned count = 100;

}  // namespace Kelo::kernel_text_id

// Value text forms checked against independent readers: the C library's wide
// formatted scan for the multi-number forms, and float narrowing.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <string>

#include "kernel/xml/xml_document.h"
#include "kernel/xml/xml_value_forms.h"

namespace xml_conformance_test {

using namespace Kelo;
using Kelo::xml::textNodeValue;

namespace {

textNodeValue from_text(const std::u16string& text) {
  dom::document doc = dom::document::create();
  dom::node e = doc.create_element(u"v");
  e.append_child(doc.create_text(text.c_str()));
  return textNodeValue(e);
}

std::u16string widen(const char* ascii) { return std::u16string(ascii, ascii + std::strlen(ascii)); }

// "%lf , %lf" as the C library reads it.
TEST(XmlValueConformance, PointsReadAsTheWideScanReadsThem) {
  const char* cases[] = {
      "35.5 ,139.25",   // blanks before the comma
      "  -1e3,\t+2.5",  // white space before each number, explicit signs
      "1.5,2.5 tail",   // text after the last number is ignored
      "1,2,3",          //
      "inf,-inf",       //
      "1e999,1",        // overflow reads as infinity
      "1e-999,1",       // underflow reads as zero
      "+-1,2",          // one sign only
      "0x1p4,-0X.8",    // hexadecimal forms
      "-.5e-2,.5",      //
      "1 2",            // the comma must be there
      "1,",             //
      ",1",             //
      "x,1",            //
      "",               //
  };
  for (const char* text : cases) {
    std::wstring wide(text, text + std::strlen(text));
    double ex = 0, ey = 0;
    const bool expected_ok = std::swscanf(wide.c_str(), L"%lf , %lf", &ex, &ey) == 2;
    point_2<double> got{-7, -7};
    const bool ok = from_text(widen(text)).getPoint2d(got);
    EXPECT_EQ(ok, expected_ok) << text;
    if (ok && expected_ok) {
      EXPECT_EQ(got.x, ex) << text;
      EXPECT_EQ(got.y, ey) << text;
    }
  }
}

// A float is narrowed first and then checked, so a text just above the
// largest float that rounds down to it is accepted.
TEST(XmlValueConformance, FloatsAreNarrowedBeforeTheRangeCheck) {
  struct Case {
    const char* text;
    bool ok;
    float value;
  } const cases[] = {
      {"3.40282356e38", true, FLT_MAX},   // above FLT_MAX, below the halfway point
      {"-3.40282356e38", true, -FLT_MAX}, //
      {"3.4028236e38", false, 0},          // rounds to infinity
      {"1e39", false, 0},                  //
      {"inf", false, 0},                   //
      {"nan", false, 0},                   //
      {" 1.5 ", true, 1.5f},               //
  };
  for (const auto& c : cases) {
    float v = 42;
    EXPECT_EQ(from_text(widen(c.text)).getFloat(v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : 42.0f) << c.text;  // untouched on failure
  }
}

}  // namespace

}  // namespace xml_conformance_test

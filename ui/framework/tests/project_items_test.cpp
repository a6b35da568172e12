// Project items, collections and managers: names, visibility and validity,
// reading with comments and fixed objects, saving transparent managers.
#include <gtest/gtest.h>

#include "kernel/xml/xml_document.h"
#include "ui/framework/tests/project_test_model.h"

namespace project_test {

namespace project_items_test {
namespace {

struct NameCase {
  std::vector<const char16_t*> names;
  const char16_t* base;
  const char16_t* unique;        // UniqueName(base)
  const char16_t* simple;        // SimpleUniqueName(base)
};

TEST(ProjectItemNames, UniqueAndSimpleUniqueNames) {
  const NameCase cases[] = {
      {{}, u"B", u"B1", u"B"},
      {{u"B", u"B1", u"B7", u"Bx"}, u"B", u"B8", u"B(2)"},
      {{u"B1", u"B3"}, u"B", u"B4", u"B"},
      {{u"B", u"B(2)", u"B(5)"}, u"B", u"B1", u"B(6)"},
      {{u"B", u"B(2)x", u"B(a)"}, u"B", u"B1", u"B(2)"},
      {{u"B", u"B(3)"}, u"B", u"B1", u"B(4)"},
      {{u"B", u"B12a", u"B 3"}, u"B", u"B4", u"B(2)"},
      {{u"B", u"B-2", u"B(x3)"}, u"B", u"B1", u"B(2)"},
  };
  for (const NameCase& c : cases) {
    ModuleHost host;
    TestProject project(host.module, u"P");
    for (const char16_t* n : c.names) project.AddLeaf(n);
    SCOPED_TRACE(u8(c.unique));
    EXPECT_EQ(u8(project.children.UniqueName(c.base)), u8(c.unique));
    EXPECT_EQ(u8(project.children.SimpleUniqueName(c.base)), u8(c.simple));
  }
}

TEST(ProjectItemNames, MaskSelectsTheConsideredItems) {
  ModuleHost host;
  TestProject project(host.module, u"P");
  project.AddLeaf(u"A");
  Leaf* imported = project.AddLeaf(u"A(2)");
  imported->ModifyMiscFlags(0, PROJECT_ITEM_IMPORTED);
  EXPECT_EQ(u8(project.children.SimpleUniqueName(u"A", PROJECT_ITEM_IMPORTED, 0)), "A(2)");
  EXPECT_EQ(u8(project.children.SimpleUniqueName(u"A")), "A(3)");
}

TEST(ProjectItemNames, RenameValidationLooksAtTheSameCollectionOnly) {
  ModuleHost host;
  TestProject project(host.module, u"P");
  Leaf* a = project.AddLeaf(u"a");
  project.AddLeaf(u"b");
  Folder* f = project.AddFolder(u"f");
  project.AddLeaf(u"c", &f->leaves);
  struct Case {
    const char16_t* text;
    bool ok;
  } cases[] = {{u"b", false}, {u"a", false}, {u"c", true}, {u"", false}, {u"new", true}};
  for (const Case& c : cases) {
    // The name value is the item's own protected member: reach it through the map.
    const auto* row = a->GetPropertyMap().entries;
    CKeloPropertyValue* name = a->ValueOf(row[0]);
    CKeloPropertyExchangeEdit px(*name, nullptr, c.text);
    EXPECT_EQ(a->OnPropValidate(px), c.ok) << u8(c.text);
  }
  CKeloPropertyExchangeEdit nullText(*a->ValueOf(a->GetPropertyMap().entries[0]), nullptr, nullptr);
  EXPECT_FALSE(a->OnPropValidate(nullText));
}

TEST(ProjectItemNames, ProjectNameMustBeAFileName) {
  ModuleHost host;
  TestProject project(host.module, u"P");
  CKeloPropertyValue* name = project.ValueOf(project.GetPropertyMap().entries[0]);
  struct Case {
    const char16_t* text;
    bool ok;
  } cases[] = {{u" .flood plan. ", true}, {u" . ", false}, {u"a/b", false}, {u"river", true}};
  for (const Case& c : cases) {
    CKeloPropertyExchangeEdit px(*name, nullptr, c.text);
    EXPECT_EQ(project.OnPropValidate(px), c.ok) << u8(c.text);
  }
}

TEST(ProjectItemStates, VisibilityHooksAndPropagation) {
  ModuleHost host;
  TestProject project(host.module, u"P");
  Folder* f = project.AddFolder(u"f");
  Leaf* a = project.AddLeaf(u"a", &f->leaves);
  project.SetModified(false);

  EXPECT_TRUE(a->SetVisible(false));
  EXPECT_TRUE(a->SetVisible(false));
  EXPECT_EQ(a->visibleChanging, 1);
  EXPECT_EQ(a->visibleChanged, 1);
  EXPECT_FALSE(project.IsModified());

  a->refuseVisible = true;
  EXPECT_FALSE(a->SetVisible(true));
  EXPECT_FALSE(a->IsVisible());
  a->refuseVisible = false;

  EXPECT_TRUE(f->SetVisible(false));
  EXPECT_FALSE(f->IsVisible());
  a->SetVisible(true);
  EXPECT_TRUE(f->SetVisible(true));
  EXPECT_TRUE(a->IsVisible());
  EXPECT_TRUE(f->SetVisible(false));
  EXPECT_FALSE(a->IsVisible());
}

TEST(ProjectItemStates, ValidityMarksModifiedOnlyOnChange) {
  ModuleHost host;
  TestProject project(host.module, u"P");
  Leaf* a = project.AddLeaf(u"a");
  project.SetModified(false);
  EXPECT_TRUE(a->SetValid(true, true));
  EXPECT_EQ(a->validChanging, 1);
  EXPECT_EQ(a->validChanged, 1);
  EXPECT_FALSE(project.IsModified());
  EXPECT_TRUE(a->SetValid(true, false));
  EXPECT_EQ(a->validChanging, 1);
  EXPECT_TRUE(a->SetValid(false, false));
  EXPECT_TRUE(project.IsModified());
  EXPECT_FALSE(a->IsValid());
  EXPECT_EQ(a->OverlayImageIndex(), project.GetDisabledOverlayImage());
}

class Shortcut : public CKeloProjectShortcutItemImpl {
 public:
  using CKeloProjectShortcutItemImpl::CKeloProjectShortcutItemImpl;
  const char16_t* TagName() const override { return u"Shortcut"; }
};

TEST(ProjectItemStates, ShortcutActsOnItsParent) {
  ModuleHost host;
  TestProject project(host.module, u"P");
  Folder* f = project.AddFolder(u"f");
  Leaf* target = project.AddLeaf(u"target");
  intrusive_ptr<CKeloProjectItemImpl> shortcut(new Shortcut(f, target));
  f->leaves.AddObject(nullptr, shortcut, true, false);
  auto* s = static_cast<CKeloProjectShortcutItemImpl*>(shortcut.get());
  EXPECT_EQ(u8(s->Name()), "target");
  EXPECT_FALSE(s->HasVisibleState());
  f->SetVisible(false);
  EXPECT_FALSE(s->IsVisible());
  EXPECT_TRUE(s->SetVisible(true));
  EXPECT_TRUE(f->IsVisible());
  target->Rename(u"renamed");
  s->UpdateName(project.children.Find(u"f").get());
  EXPECT_EQ(u8(s->Name()), "target");
  s->UpdateName(nullptr);
  EXPECT_EQ(u8(s->Name()), "renamed");
}

TEST(ProjectItemStates, FadedStylesAndPseudoBounds) {
  shape_line_style line{1, 2, {10, 20, 30, 255}};
  EXPECT_EQ(CKeloProjectItemImpl::GetActualStyle(line, false).color.alpha, 63);
  EXPECT_EQ(CKeloProjectItemImpl::GetActualStyle(line, true).color.alpha, 255);
  shape_fill_style fill{1, 2, {10, 20, 30, 3}};
  EXPECT_EQ(CKeloProjectItemImpl::GetActualStyle(fill, false).color.alpha, 0);
  EXPECT_EQ(CKeloProjectItemImpl::GetActualStyle(fill, false).color.red, 10);

  latlon_range r = CKeloProjectItemImpl::PseudoBounds(latlon(0.6, 2.4));
  const double arcsec = 3.14159265358979323846 / 180 / 3600;
  EXPECT_NEAR(r.height(), 30 * arcsec, 1e-12);
  EXPECT_NEAR(r.width(), 30 * arcsec, 1e-12);
  EXPECT_NEAR(r.center().lat, 0.6, 1e-12);
}

TEST(ProjectItemStates, RemoveAllSkipsItemsThatDenyDeletion) {
  ModuleHost host;
  TestProject project(host.module, u"P");
  project.AddFolder(u"f");
  project.AddLeaf(u"a");
  project.AddLeaf(u"b");
  project.children.RemoveAllObjects(nullptr, true, true);
  ASSERT_EQ(project.children.size(), 1u);
  EXPECT_EQ(u8(project.children.front().item->Name()), "f");
}

// Reading: comments and text between items, unknown tags, fixed objects.
class FixedLeaf : public Leaf {
 public:
  using Leaf::Leaf;
  const char16_t* TagName() const override { return u"Settings"; }
  bool failLoad = false;
  int loads = 0;
  bool Load(const dom::node& element) override {
    ++loads;
    return !failLoad && Leaf::Load(element);
  }
};

class SettingsLoader : public IKeloProjectItemLoader {
 public:
  int asked = 0;
  intrusive_ptr<CKeloProjectItemImpl> Load(CKeloProjectItemImpl* parent, const dom::node& element,
                                           const CKeloString& tag) override {
    ++asked;
    if (tag != u"Settings" && tag != u"Leaf") return nullptr;
    intrusive_ptr<CKeloProjectItemImpl> item(new Leaf(parent, u""));
    item->Load(element);
    return item;
  }
};

dom::node ParseRoot(dom::document& doc, const std::string& xml) {
  doc = dom::document::create();
  EXPECT_TRUE(doc.load_memory(xml.data(), xml.size()));
  return doc.root_element();
}

TEST(ProjectItemReading, CommentsAndUnknownElementsArePassedOver) {
  ModuleHost host;
  TestProject project(host.module, u"P");
  dom::document doc;
  dom::node root = ParseRoot(doc,
                             "<TestProject><!-- first --><Leaf name='a'/>text<Unknown name='u'/>"
                             "<!-- between --><Folder name='f'><!--x--><Leaf name='c'/></Folder><Leaf name='b'/>"
                             "</TestProject>");
  project.children.Load(root);
  std::vector<std::string> names;
  for (auto& d : project.children) names.push_back(u8(d.item->Name()));
  EXPECT_EQ(names, (std::vector<std::string>{"a", "f", "b"}));
  auto* f = static_cast<Folder*>(project.children.Find(u"f").get());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->leaves.size(), 1u);
}

TEST(ProjectItemReading, FixedObjectIsMatchedByTagAndFallsBackToTheLoader) {
  ModuleHost host;
  TestProject project(host.module, u"P");
  SettingsLoader loader;
  CKeloProjectItemCollection c(&project, &loader);
  intrusive_ptr<CKeloProjectItemImpl> fixed(new FixedLeaf(&project, u"fixed"));
  c.AddFixedObject(fixed);
  dom::document doc;
  dom::node root = ParseRoot(doc, "<R><Settings value='v1'/><Leaf name='x'/></R>");
  c.Load(root);
  EXPECT_EQ(u8(*static_cast<FixedLeaf*>(fixed.get())->m_value), "v1");
  EXPECT_EQ(loader.asked, 1);
  EXPECT_EQ(c.size(), 2u);

  static_cast<FixedLeaf*>(fixed.get())->failLoad = true;
  c.Load(root);
  EXPECT_EQ(loader.asked, 3);  // the failed fixed element went to the loader too
  EXPECT_EQ(c.size(), 4u);
}

TEST(ProjectItemReading, TransparentManagerWritesIntoItsParent) {
  class Transparent : public Folder {
   public:
    using Folder::Folder;
    bool IsXmlTransparent() const override { return true; }
  };
  ModuleHost host;
  TestProject project(host.module, u"P");
  intrusive_ptr<CKeloProjectItemImpl> t(new Transparent(&project, u"t"));
  project.children.AddObject(nullptr, t, true, false);
  auto* folder = static_cast<Transparent*>(t.get());
  intrusive_ptr<CKeloProjectItemImpl> fixed(new FixedLeaf(folder, u"inner"));
  folder->leaves.AddFixedObject(fixed);

  dom::document doc = xml::createDocument(u"UTF-8");
  dom::node fragment = doc.create_fragment();
  project.Save(doc, fragment);
  doc.as_node().append_child(fragment);
  std::string text = doc.to_indented_utf8();
  EXPECT_NE(text.find("<TestProject name=\"P\">"), std::string::npos) << text;
  EXPECT_EQ(text.find("<Folder"), std::string::npos) << text;
  EXPECT_NE(text.find("<Settings name=\"inner\""), std::string::npos) << text;
  EXPECT_EQ(project.FindLoadableItem(u"Settings"), nullptr);
  EXPECT_EQ(folder->FindLoadableItem(u"Settings"), fixed.get());
}

TEST(ProjectNames, SequenceCountsFromTheBaseText) {
  CKeloProjectSequence seq;
  CKeloString base = keloview_resources().getString(keloview_text::projectDefaultName);
  EXPECT_EQ(u8(seq.GenerateName()), u8(base));
  EXPECT_EQ(u8(seq.GenerateName()), u8(base) + "(2)");
  EXPECT_EQ(u8(seq.GenerateName()), u8(base) + "(3)");
}

}  // namespace
}  // namespace project_items_test

}  // namespace project_test

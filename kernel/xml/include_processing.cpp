// Include expansion over the DOM layer.
#include "kernel/xml/include_processing.h"

#include <string>

#include "kernel/foundation/message_box.h"
#include "kernel/xml/resource_mgr.h"
#include "kernel/xml/xml_document.h"

namespace Kelo::xml {

namespace {

CKeloString text_with(unsigned id, const CKeloString& a) {
  const char16_t* args[] = {a.GetString()};
  return kernel_format(id, args, 1);
}

CKeloString text_with(unsigned id, const CKeloString& a, const CKeloString& b) {
  const char16_t* args[] = {a.GetString(), b.GetString()};
  return kernel_format(id, args, 2);
}

// A missing attribute and an empty one both give an empty string, so callers cannot tell them
// apart.
CKeloString attribute_text(const dom::node& element, const char16_t* name) {
  dom::node a = element.attributes().get_named_item(name);
  CKeloString value;
  if (a) a.value(value);
  return value;
}

// A copy of source made by target's document, so that it can be inserted
// there; every node copied counts against the run's budget.
dom::node deep_copy(CInclusion::CContext& context, const dom::document& target, const dom::node& source) {
  context.CountCopied(1);
  switch (source.type()) {
    case dom::node_element: {
      dom::node copy = target.create_element(source.name());
      copyAttributes(target, source, copy);
      for (dom::node child = source.first_child(); child; child = child.next_sibling()) {
        dom::node c = deep_copy(context, target, child);
        if (c) copy.append_child(c);
      }
      return copy;
    }
    // A CDATA section is copied as an ordinary text node with the same value.
    case dom::node_text:
    case dom::node_cdata: {
      CKeloString value;
      source.value(value);
      return target.create_text(value);
    }
    case dom::node_comment: {
      CKeloString value;
      source.value(value);
      return target.create_comment(value);
    }
    default:
      // Other node types give a null node, which the loop above leaves out, though it has already
      // been counted.
      return dom::node();
  }
}

}  // namespace

// ---- CContext ----

void CInclusion::CContext::CountCopied(uint64_t nodes) {
  m_copied += nodes;
  // The total runs over the whole context, not one include: node 100000 still passes and node
  // 100001 throws. ProcessIncludeNode catches the error and turns it into the context's message.
  if (m_copied > max_copied_nodes)
    throw dom::dom_error(dom::code::out_of_memory,
                         "include expansion copies more than " + std::to_string(max_copied_nodes) + " nodes");
}

dom::document CInclusion::CContext::Add(const pathname& path, const dom::document& doc) {
  m_documents[path] = doc;
  return doc;
}

// A failed load stores nothing but the message, so a later include of the same file tries to load
// it again.
dom::document CInclusion::CContext::EnsureDocument(const pathname& path) {
  auto it = m_documents.find(path);
  if (it != m_documents.end()) return it->second;
  CConfiguration conf;
  LoadErrorInfo error;
  if (!conf.loadDocument(path, &error, false, false, nullptr)) {
    m_message = error.getMessage();
    return dom::document();
  }
  return Add(path, conf.document());
}

bool CInclusion::CContext::IsProcessing(const CInclusion* inclusion, const dom::node& node) const {
  for (const CInclusion* p = inclusion; p; p = p->GetNext())
    if (p->IsProcessing(node)) return true;
  return false;
}

// The chain is a stack linked through m_next: the constructor keeps the head returned here and the
// destructor hands it back to Pop. Inclusions of one context must therefore be destroyed in
// reverse order of creation, as nested locals are.
CInclusion* CInclusion::CContext::Push(CInclusion* inclusion) {
  CInclusion* previous = m_head;
  m_head = inclusion;
  return previous;
}

void CInclusion::CContext::Pop(CInclusion* previous) { m_head = previous; }

// ---- CInclusion ----

CInclusion::CInclusion(CContext& context, const dom::document& doc, const pathname& path)
    : m_document(&doc), m_path(path), m_context(&context), m_next(context.Push(this)) {
  Init();
}

// Only pointers to the context and the configuration's document are kept, so both must outlive
// this object.
CInclusion::CInclusion(CContext& context, const CConfiguration& conf)
    : m_document(&conf.document()), m_path(conf.fileName()), m_context(&context), m_next(context.Push(this)) {
  Init();
}

CInclusion::~CInclusion() { m_context->Pop(m_next); }

void CInclusion::Init() {
  if (!m_path.empty()) {
    pathname full = m_path.get_full_pathname();
    // The full path serves as the key in the context's map, so that an include naming this file
    // finds this document instead of loading a second one.
    if (!full.empty()) m_path = full;
  }
  m_context->Add(m_path, *m_document);
  pathname folder = m_path.dirname();
  if (!folder.empty()) folder.append_sepchar_gracefully(u'/');
  m_baseFolder = folder.string();
}

bool CInclusion::IsProcessing(const dom::node& node) const {
  if (!m_current) return false;
  // A node counts as being processed when it, or an element around it, is the include now being
  // expanded.
  for (dom::node n = node; n; n = n.parent())
    if (n == m_current) return true;
  return false;
}

dom::node CInclusion::Process() {
  if (!*m_document) throw dom::dom_error(dom::code::invalid_pointer, "CInclusion::Process: no document");
  return Process(m_document->root_element());
}

dom::node CInclusion::Process(const char16_t* xpath) {
  if (!*m_document) throw dom::dom_error(dom::code::invalid_pointer, "CInclusion::Process: no document");
  const CKeloString expression(xpath);
  dom::node found;
  try {
    found = m_document->as_node().select_single(expression);
  } catch (const dom::dom_error&) {
    // A malformed expression, one that matches nothing and one that matches something other than
    // an element each get a message of their own.
    m_context->SetMessage(text_with(25, expression));
    return dom::node();
  }
  if (!found) {
    m_context->SetMessage(text_with(26, expression));
    return dom::node();
  }
  if (found.type() != dom::node_element) {
    m_context->SetMessage(text_with(27, expression));
    return dom::node();
  }
  return Process(found);
}

dom::node CInclusion::Process(dom::node node) {
  if (!node) throw dom::dom_error(dom::code::invalid_pointer, "CInclusion::Process: no node");
  // A start node that is itself an include is replaced first, and the search below then runs
  // inside its copy.
  if (node.name() == u"include") {
    const dom::node include = node;
    if (!ProcessIncludeNode(node, include)) return dom::node();
  }
  // Expansion changes the document in place. Content is expanded in its own document before it is
  // copied, so a second include of the same element finds it already expanded.
  const dom::node_list includes = node.select_nodes(u".//include");
  for (const dom::node& include : includes.nodes()) {
    dom::node target = node;
    if (!ProcessIncludeNode(target, include)) return dom::node();
  }
  return node;
}

bool CInclusion::ProcessIncludeNode(dom::node& node, const dom::node& include) {
  // Catches loops. If a includes b and b includes a, the innermost inclusion meets the first
  // include of a again, which the outermost one still holds as m_current. This relies on
  // EnsureDocument returning the registered document, so that both are the same node.
  if (m_context->IsProcessing(this, include)) {
    m_context->SetMessage(text_with(28, m_path.string(), getXPathFromNode(include)));
    return false;
  }
  try {
    dom::node parent = include.parent();
    // With no parent there is nothing to replace the include in, so it is left as it stands.
    if (!parent) return true;
    m_current = include;
    pathname href(trimmed_text_value(attribute_text(include, u"href")));
    CKeloString pointer = trimmed_text_value(attribute_text(include, u"pointer"));

    dom::node selected;
    if (!href.empty()) {
      // An href without a pointer takes the root element of the file.
      if (pointer.IsEmpty()) pointer = u"/*";
      // The href is combined with the folder of the document that holds the include, then made a
      // full path to match the keys that Init registers.
      pathname file = href.combine(pathname(m_baseFolder));
      pathname full = file.get_full_pathname();
      if (!full.empty()) file = full;
      dom::document doc = m_context->EnsureDocument(file);
      if (!doc) return false;
      CInclusion inner(*m_context, doc, file);
      selected = inner.Process(pointer.GetString());
    } else if (pointer.IsEmpty()) {
      m_context->SetMessage(text_with(29, m_path.string(), getXPathFromNode(include)));
      return false;
    } else {
      // The outer m_current stays set meanwhile, so a pointer that selects an element around this
      // include is reported as a loop.
      CInclusion inner(*m_context, *m_document, m_path);
      selected = inner.Process(pointer.GetString());
    }
    if (!selected) return false;

    const dom::document owner = include.owner();
    dom::node copy = deep_copy(*m_context, owner ? owner : *m_document, selected);
    parent.replace_child(copy, include);
    // The include has left the tree, so a caller that started from it must go on with the copy.
    if (node == include) node = copy;
    return true;
  } catch (const dom::dom_error& e) {
    m_context->SetMessage(e.text());
    return false;
  }
}

}  // namespace Kelo::xml

#pragma once
// Kelo::xml::CInclusion: expands "include" elements of a loaded document. Each
// include element is replaced by a deep copy of the element its "pointer"
// selects, in the file its "href" names or in the same document; included
// content is expanded in turn, and a chain of includes that leads back into
// itself is reported instead of followed.
#include <cstdint>
#include <map>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/kelobase_export.h"
#include "kernel/xml/configuration.h"

namespace Kelo::xml {

class KELOBASE_API CInclusion {
 public:
  // What one expansion run shares: the documents loaded so far (each file is
  // loaded once per run), the chain of inclusions in progress, the last error.
  class KELOBASE_API CContext {
   public:
    CContext() = default;
    CContext(const CContext&) = default;
    CContext& operator=(const CContext&) = default;
    ~CContext() = default;

    dom::document Add(const pathname& path, const dom::document& doc);
    dom::document EnsureDocument(const pathname& path);
    bool IsProcessing(const CInclusion* inclusion, const dom::node& node) const;
    CInclusion* Push(CInclusion* inclusion);
    void Pop(CInclusion* previous);
    const CKeloString& GetMessage() const { return m_message; }
    void SetMessage(const CKeloString& message) { m_message = message; }
    // Counts the nodes one copy adds; throws a dom_error once the run has
    // copied more than max_copied_nodes (some hundred times the largest
    // configuration shipped), so that includes nested two by two cannot
    // double the document at every level without end.
    void CountCopied(uint64_t nodes);
    static constexpr uint64_t max_copied_nodes = 100000;

   private:
    struct path_less {
      bool operator()(const pathname& a, const pathname& b) const {
        return pathname::compare(a.c_str(), b.c_str()) < 0;
      }
    };
    std::map<pathname, dom::document, path_less> m_documents;
    CInclusion* m_head = nullptr;
    CKeloString m_message;
    uint64_t m_copied = 0;
  };

  CInclusion(CContext& context, const dom::document& doc, const pathname& path);
  CInclusion(CContext& context, const CConfiguration& conf);
  ~CInclusion();
  CInclusion(const CInclusion&) = delete;
  CInclusion& operator=(const CInclusion&) = delete;

  // Each returns the expanded node, or a null node with the reason in the
  // context's message.
  dom::node Process();
  dom::node Process(const char16_t* xpath);
  dom::node Process(dom::node node);

  bool IsProcessing(const dom::node& node) const;
  CInclusion* GetNext() const { return m_next; }

 private:
  void Init();
  bool ProcessIncludeNode(dom::node& node, const dom::node& include);

  const dom::document* m_document;
  pathname m_path;
  CKeloString m_baseFolder;
  CContext* m_context;
  CInclusion* m_next;
  dom::node m_current;
};

}  // namespace Kelo::xml

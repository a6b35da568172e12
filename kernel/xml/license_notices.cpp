// The component notices a program lists in its configuration.
#include "kernel/foundation/process_utils.h"
#include "kernel/foundation/syslog.h"
#include "kernel/xml/configuration.h"

namespace Kelo {

// Returns false only when the selection gives no list. An element whose reading throws a dom_error
// is logged and skipped, the rest are still added, and the result stays true.
bool AddLicenseData(const xml::CConfiguration& conf) {
    dom::node_list list = conf.selectNodes(u"licenses", u"license");
    if (!list) return false;
    for (const dom::node& element : list.nodes()) {
        try {
            LicenseData entry;
            dom::node brief = element.attributes().get_named_item(u"brief");
            CKeloString title;
            // A license without a brief attribute is still added, with an empty title.
            if (brief) brief.value(title);
            entry.title = title.Trim();
            entry.text = element.text().Trim();
            add_license_notice(entry);
        } catch (const dom::dom_error& e) {
            KeloSysLog(syslog_error, u"AddLicenseData: %s\n", e.text().GetString());
        }
    }
    return true;
}

}  // namespace Kelo
